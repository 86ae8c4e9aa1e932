#include "framework/shell/iplug_structs.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace ZADRIX
{

namespace
{
// Below this a span of fresh memory is simply written.
constexpr size_t kPrefaultBytes = size_t{1} << 20;

// Fresh memory about to be written whole is faulted in with one call rather than one fault per
// page as the writes reach it: on a busy machine a fault costs microseconds, and a state of many
// megabytes is thousands of pages (a kernel without the call leaves the writes to fault).
void Prefault(uint8_t* begin, size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < kPrefaultBytes) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}
} // namespace

int IByteChunk::PutBytes(const void* data, int size)
{
    if (size <= 0) return Size();
    const int old = Size();
    ResizeForOverwrite(old + size);
    std::memcpy(mBlock->data + old, data, static_cast<size_t>(size));
    return Size();
}

int IByteChunk::PutStr(const std::string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    Put(&length);
    return PutBytes(text.data(), length);
}

int IByteChunk::GetBytes(void* out, int size, int pos) const
{
    if (pos < 0 || size < 0 || size > Size() - pos) return -1;
    if (size > 0) std::memcpy(out, GetData() + pos, static_cast<size_t>(size));
    return pos + size;
}

int IByteChunk::GetStr(std::string& text, int pos) const
{
    int32_t length = 0;
    const int start = Get(&length, pos);
    if (start < 0 || length < 0 || length > Size() - start) return -1;
    text.assign(reinterpret_cast<const char*>(GetData()) + start, static_cast<size_t>(length));
    return start + length;
}

uint8_t* IByteChunk::GetData()
{
    if (!mBlock) return nullptr;
    MakeRoom(mSize);
    return mBlock->data;
}

void IByteChunk::MakeRoom(size_t wanted)
{
    const bool own = mBlock && mBlock.use_count() == 1;
    const size_t capacity = mBlock ? mBlock->capacity : 0;
    if (own && wanted <= capacity) return;
    // At least doubling, so a chunk filled piece by piece copies each byte a bounded
    // number of times however large the state is.
    const size_t grown =
        wanted > capacity ? std::max((wanted + kGrowth - 1) / kGrowth * kGrowth, 2 * capacity) : capacity;
    if (grown == 0) return;
    if (own)
    {
        void* moved = std::realloc(mBlock->data, grown);
        if (!moved) throw std::bad_alloc();
        mBlock->data = static_cast<uint8_t*>(moved);
        mBlock->capacity = grown;
        return;
    }
    // Shared (or none yet): a block of our own, with a copy of what the chunk holds.
    auto block = std::make_shared<Block>();
    block->data = static_cast<uint8_t*>(std::malloc(grown));
    if (!block->data) throw std::bad_alloc();
    block->capacity = grown;
    if (mSize > 0) std::memcpy(block->data, mBlock->data, mSize);
    mBlock = std::move(block);
}

int IByteChunk::ResizeForOverwrite(int newSize)
{
    const size_t wanted = static_cast<size_t>(std::max(newSize, 0));
    MakeRoom(wanted);
    if (wanted > mSize) Prefault(mBlock->data + mSize, wanted - mSize);
    mSize = wanted;
    return Size();
}

int IByteChunk::Resize(int newSize)
{
    const size_t old = mSize;
    ResizeForOverwrite(newSize);
    if (mSize > old) std::memset(mBlock->data + old, 0, mSize - old);
    return Size();
}

void IByteChunk::Clear()
{
    if (mBlock && mBlock.use_count() > 1) mBlock.reset();
    mSize = 0;
}

std::shared_ptr<const uint8_t> IByteChunk::Share() const
{
    if (!mBlock) return nullptr;
    return std::shared_ptr<const uint8_t>(mBlock, mBlock->data);
}

} // namespace ZADRIX
