// Proof that code on the audio thread allocates nothing: a test program that
// links allocation_counter.cpp has global allocation functions that count
// their calls, from any thread, while counting is on, and the bytes held.
#pragma once

namespace ZADRIX::test
{

// Resets the count to 0 and counts from now.
void StartCountingAllocations() noexcept;
// Stops counting and returns the count since the last start.
long StopCountingAllocations() noexcept;
// The count since the last start, while counting goes on.
long AllocationsSoFar() noexcept;
// While counting, the allocation of that number (from 1 after the start) fails as when memory
// runs out: the throwing forms of operator new throw std::bad_alloc, the others return null.
// 0: none fails.
void FailAllocationNumber(long number) noexcept;
// The bytes that operator new has given out and delete not taken back, from any thread, since the
// program started (the usable sizes of the blocks): the difference between two moments is what was
// built in between and is still held.
long long LiveHeapBytes() noexcept;
// The most LiveHeapBytes has been since the last ResetPeakHeapBytes (which starts it at the bytes
// held then): what a stretch of work held at its height, however much it gave back before its end.
long long PeakHeapBytes() noexcept;
void ResetPeakHeapBytes() noexcept;

} // namespace ZADRIX::test
