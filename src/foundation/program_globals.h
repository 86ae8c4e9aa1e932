#pragma once

#include <atomic>

namespace ZADRIX
{

// Written by the transport follower at the start of every audio block and read
// without a lock by renderers, converters and length texts; a value from the
// previous block is as good as the current one. 0 until the host has played.
inline std::atomic<double> SampleRate{0.0};
inline std::atomic<double> SamplesPerBeat{0.0}; // samples per quarter note at the host's tempo

// The developer switch of the hidden debug table; nothing the user reaches turns it on.
inline bool ZADRIX_Debug = false;

static_assert(std::atomic<double>::is_always_lock_free, "the audio thread writes these without a lock");

} // namespace ZADRIX
