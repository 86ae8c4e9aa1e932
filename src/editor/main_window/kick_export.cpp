/*
 * Turns the main chain's rendered kick into a stereo 32-bit float WAV file. ExportKick reads the
 * hub's sample rate, then either waits for a render already running or renders synchronously. It
 * cuts both channels to the record length, fades the tail, and folds the output gain (and, with
 * the limiter on, the render's peak) into one factor. WriteKickWav builds the whole file in
 * memory, little-endian, writes it to a path that must not exist yet, and removes the file if
 * writing fails.
 */
#include "editor/main_window/kick_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/files.h"

namespace ZADRIX
{

namespace
{

// WriteKickWav clamps each scaled sample to plus or minus this value before turning it into a
// float.
constexpr double kOutputLimit = 1.2; // the audio path's clamp

// Appends v least significant byte first, as RIFF fields require; Put16 does the same with two
// bytes.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutText(std::vector<uint8_t>& out, const char* four)
{
    out.insert(out.end(), four, four + 4);
}

} // namespace

bool WriteKickWav(const std::string& path, const std::vector<double>& left, const std::vector<double>& right,
                  int length, double sampleRate, double factor)
{
    // A negative length counts as zero, and the shortest of the two channels and length sets the
    // frame count.
    const size_t n = std::min({left.size(), right.size(), static_cast<size_t>(std::max(length, 0))});
    // The negated comparison also rejects a NaN rate.
    if (n == 0 || !(sampleRate >= 1.0) || sampleRate > 4e6 || !std::isfinite(factor)) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(n * 2 * sizeof(float));
    std::vector<uint8_t> bytes;
    bytes.reserve(58 + dataBytes);
    PutText(bytes, "RIFF");
    // The RIFF size counts everything after its own field: the 58-byte header minus 8, plus the
    // data. So 1000 frames give 8000 data bytes, a size of 8050 and an 8058-byte file.
    Put32(bytes, 50 + dataBytes);
    PutText(bytes, "WAVE");
    PutText(bytes, "fmt ");
    // 18 bytes of format: the 16 standard ones plus the zero extension size written last.
    Put32(bytes, 18);
    Put16(bytes, 3); // IEEE float
    Put16(bytes, 2);
    const uint32_t rate = static_cast<uint32_t>(std::lround(sampleRate));
    Put32(bytes, rate);
    // Byte rate and block align follow from two channels of four bytes: at 48000 Hz that is 384000
    // bytes a second and 8 bytes a frame.
    Put32(bytes, rate * 2 * sizeof(float));
    Put16(bytes, 2 * sizeof(float));
    Put16(bytes, 32);
    Put16(bytes, 0);
    // Readers of float WAV files expect a fact chunk with the frame count.
    PutText(bytes, "fact");
    Put32(bytes, 4);
    Put32(bytes, static_cast<uint32_t>(n));
    PutText(bytes, "data");
    Put32(bytes, dataBytes);
    // Frames are interleaved, left sample then right sample; a non-finite product is written as
    // silence.
    for (size_t i = 0; i < n; ++i)
        for (const std::vector<double>* channel : {&left, &right})
        {
            double v = (*channel)[i] * factor;
            if (!std::isfinite(v)) v = 0.0;
            const float f = static_cast<float>(std::clamp(v, -kOutputLimit, kOutputLimit));
            uint32_t word = 0;
            static_assert(sizeof word == sizeof f);
            std::memcpy(&word, &f, sizeof f);
            Put32(bytes, word);
        }

    // Created exclusively and private, like every file of the temporary folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when a file already exists at path; that case returns false and
    // leaves the file alone.
    if (fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size())
    {
        // write may take fewer bytes than asked, so the loop resumes at the offset; zero or an
        // error ends it with the file short.
        const ssize_t k = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (k <= 0) break;
        written += static_cast<size_t>(k);
    }
    // close runs here only after a full write. After a short write the short-circuit skips it and
    // the descriptor is closed below, so it is closed once either way.
    const bool ok = written == bytes.size() && ::close(fd) == 0;
    if (!ok)
    {
        if (written != bytes.size()) ::close(fd);
        std::error_code ec;
        // A partly written or unclosable file is removed; the error code keeps remove from
        // throwing.
        std::filesystem::remove(path, ec);
    }
    return ok;
}

std::optional<std::string> ExportKick(DeviceManager& chain, bool limiter, double gainDb)
{
    double sampleRate = 0.0;
    if (!ReadHubSampleRate(chain.mHub, sampleRate)) return std::nullopt;
    Processor& render = chain.mProcessor;
    // A render under way is the newest kick: its result is waited for, not dropped.
    bool completed = false;
    if (render.mRendering)
    {
        render.WaitForRender();
        // Counts as done only if the finished render's result is still wanted and left samples in
        // the left buffer.
        completed = render.mResultWanted && !render.mEngine.mRenderL.empty();
    }
    else
        completed = render.RenderSynchronously();
    if (!completed) return std::nullopt;
    const std::vector<double>& L = render.mEngine.mRenderL;
    const std::vector<double>& R = render.mEngine.mRenderR;
    const int length = chain.mRecordLength;
    // Both copies stop at the record length or the buffer's end, whichever comes first, so the
    // fade and the file see the same frames.
    std::vector<double> left(L.begin(), L.begin() + std::min<size_t>(L.size(), std::max(length, 0)));
    std::vector<double> right(R.begin(), R.begin() + std::min<size_t>(R.size(), std::max(length, 0)));
    Processor::FadeTail(left, right, length, sampleRate);
    double peak = 0.0;
    // The peak is taken over the whole render buffers, before the cut and the fade, skipping
    // non-finite samples.
    for (const std::vector<double>* channel : {&L, &R})
        for (double v : *channel)
            if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
    // Decibels to a linear factor: -6 dB gives about 0.501. With the limiter on and a peak of 0.8,
    // the factor becomes about 0.627, so the peak lands at the gain's level; a near-silent render
    // keeps the plain gain.
    double factor = std::pow(10.0, gainDb / 20.0);
    if (limiter && peak > 1e-9) factor /= peak;
    try
    {
        // The catch below turns a filesystem error raised while the path is built or the file is
        // written into no result.
        const std::string path = (GetTemporaryFilePath() / kKickFileName).string();
        if (!WriteKickWav(path, left, right, length, sampleRate, factor)) return std::nullopt;
        return path;
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return std::nullopt;
    }
}

} // namespace ZADRIX
