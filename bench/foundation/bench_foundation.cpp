#include "foundation/number_text.h"
#include "foundation/rotate_buffer.h"
#include "foundation/storage.h"
#include "foundation/text_utils.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace ZADRIX;

// A state-like text: `fields` small numeric sections and one large opaque
// value standing in for the sample library's encoded audio.
std::string MakeStateText(int fields, size_t blobBytes)
{
    std::string body;
    for (int i = 0; i < fields; ++i)
        body += MakeStorageString("Device", MakeStorageString("Gain", NumToString(i * 0.001, 16, true)) +
                                                MakeStorageString("Name", "Osc " + std::to_string(i)));
    body += MakeStorageString("Sample", std::string(blobBytes, 'Q'));
    return MakeStorageString("State", body);
}

void BM_ParseState(benchmark::State& state)
{
    const std::string text =
        MakeStateText(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state)
    {
        StorageProcessor::StorageItem root(text, "");
        benchmark::DoNotOptimize(root.children.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseState)->Args({1000, 0})->Args({1000, 10 << 20})->Unit(benchmark::kMicrosecond);

// Malformed texts that cost a matching scan per tag when matching is not
// linear: unclosed openings against stray closings of another name, empty
// names half of which never close, stray closings after many closed elements,
// and stray openings before many elements of their name.
enum class Shape
{
    OpenThenStrayClose, // "<a>"... then "</b>"...
    EmptyNames,         // "<></><>"...
    StrayClosings,      // "<a></a>"... then "</a>"...
    StrayOpenings,      // "<a>"... then "<a></a>"...
};

std::string Repeat(const std::string& unit, size_t bytes)
{
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes)
        s += unit;
    return s;
}

std::string MakeAdversarialText(Shape shape, size_t bytes)
{
    switch (shape)
    {
    case Shape::OpenThenStrayClose:
        return Repeat("<a>", bytes * 3 / 7) + Repeat("</b>", bytes * 4 / 7);
    case Shape::EmptyNames:
        return Repeat("<></><>", bytes);
    case Shape::StrayClosings:
        return Repeat("<a></a>", bytes * 7 / 11) + Repeat("</a>", bytes * 4 / 11);
    case Shape::StrayOpenings:
        return Repeat("<a>", bytes * 3 / 10) + Repeat("<a></a>", bytes * 7 / 10);
    }
    return {};
}

// Args: shape, size in bytes.
void BM_ParseAdversarial(benchmark::State& state)
{
    const std::string text =
        MakeAdversarialText(static_cast<Shape>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state)
    {
        StorageProcessor::StorageItem root(text, "");
        benchmark::DoNotOptimize(root.children.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// 32 MB only where it is quick: in the sanitized debug build the tests run each
// benchmark once, and one pass there takes about a minute.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
const std::vector<int64_t> kTextSizes = {1 << 20, 32 << 20};
#else
const std::vector<int64_t> kTextSizes = {1 << 20};
#endif
BENCHMARK(BM_ParseAdversarial)
    ->ArgsProduct({{int(Shape::OpenThenStrayClose), int(Shape::EmptyNames), int(Shape::StrayClosings),
                    int(Shape::StrayOpenings)},
                   kTextSizes})
    ->ArgNames({"shape", "bytes"})
    ->Unit(benchmark::kMillisecond);

void BM_ReadFields(benchmark::State& state)
{
    const std::string text = MakeStateText(1000, 0);
    const StorageProcessor::StorageItem root(text, "");
    for (auto _ : state)
    {
        double sum = 0;
        for (const auto* device : root.GetAllSIWithTag("Device", nullptr))
            sum += device->GetValAsDouble(text, "Gain");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadFields)->Unit(benchmark::kMicrosecond);

void BM_NumToString(benchmark::State& state)
{
    double x = 0.123456789;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(NumToString(x, 16, true));
        x += 1.000001;
    }
}
BENCHMARK(BM_NumToString);

void BM_StringToDouble(benchmark::State& state)
{
    const std::string text = "1234.5678901234567";
    for (auto _ : state)
        benchmark::DoNotOptimize(StringToDouble(text));
}
BENCHMARK(BM_StringToDouble);

void BM_ToUTF8(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += state.range(0) ? "Gr\xC3\xBC\xC3\x9F"
                                 "e "
                               : "Kick 1 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(ToUTF8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ToUTF8)->Arg(0)->Arg(1);

// The state hand-over: copy a 1 MB text into the producer's slot, publish, take.
void BM_RotateBufferStateText(benchmark::State& state)
{
    RotateBuffer<std::string> buffer;
    const std::string text(1 << 20, 'x');
    for (auto _ : state)
    {
        buffer.WriteSlot() = text;
        buffer.Publish();
        benchmark::DoNotOptimize(buffer.ReadSlot().size());
    }
}
BENCHMARK(BM_RotateBufferStateText);

void BM_RotateBufferTakeNothingNew(benchmark::State& state)
{
    RotateBuffer<std::string> buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(&buffer.ReadSlot());
}
BENCHMARK(BM_RotateBufferTakeNothingNew);

} // namespace

BENCHMARK_MAIN();
