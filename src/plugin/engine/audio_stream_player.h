#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "plugin/engine/audio_streams.h"

namespace ZADRIX
{

// Reads one channel buffer sample by sample. A restart fades the old tail out; a new buffer is
// crossfaded in at the place the old one had reached. Everything but construction runs on the
// audio thread and allocates nothing.
class AudioStreamPlayer
{
  public:
    static constexpr int kFadeCapacity = 96000; // the longest fade a player can be built for
    static constexpr int kIdlePosition = INT_MAX;

    // fadeCapacity: samples each fade buffer holds (1 to kFadeCapacity), the longest fade the
    // owner asks for; a longer fade is cut to it.
    explicit AudioStreamPlayer(int fadeCapacity = kFadeCapacity);
    int FadeCapacity() const noexcept { return Capacity; }

    double GetSample() noexcept;
    // The next count samples, exactly as count calls of GetSample give them.
    void GetSamples(double* out, int count) noexcept;
    // When the next samples come straight from the buffer (playing on, nothing to start or fade):
    // how many of the next count do (0 when none), the buffer from there and the factor each is
    // multiplied by (1 / Gain) to give GetSample's value. SkipStraight(m) then moves on as m calls
    // of GetSample would.
    int StraightSpan(int count, const double*& samples, double& factor) noexcept;
    void SkipStraight(int m) noexcept;
    void StartPlay(int fadeLength) noexcept;
    // Silent at once and idle until the next start: nothing sounds on, no fade, no start pending.
    void Stop() noexcept;
    // A new buffer while nothing is left to hear (the old one has ended or reached its silent
    // tail, or nothing started) is a plain switch: the player stays silent until its next start.
    // A fade, once begun, plays out whatever the new buffer's length.
    void MakeFade(AudioData* newBuffer, double newGain, int fadeLength, bool noFadeIn) noexcept;
    // MakeFade in two halves, for a buffer that becomes readable only after the old one is
    // given up: PrepareFade reads only the current buffer, CompleteFade only the new one.
    void PrepareFade(int fadeLength, bool newBufferFollows = true) noexcept;
    void CompleteFade(AudioData* newBuffer, double newGain, bool noFadeIn) noexcept;
    bool IsPlaying() const noexcept;
    // Whether anything is left to hear without a new start: a fade plays, or the position has not
    // reached the buffer's silent tail.
    bool Audible() const noexcept { return !NothingLeftToHear(); }
    // What the k-th GetSample from now would return if nothing restarted the player; 0 where
    // a pending restart would begin. Changes nothing.
    double PeekAhead(int k) const noexcept;
    // What the k-th GetSample after a start would return. Changes nothing.
    double PeekFromStart(int k) const noexcept;

    AudioData* Buffer = nullptr;
    int DefaultFadeLength = 1000;
    bool Loop = false;
    double LastSample = 0.0;
    // The precomputed fade being played, and the previous fade kept while a new one is computed
    // over it: FadeCapacity() samples each, never cleared, since every fade writes what it plays.
    std::unique_ptr<double[]> FadeBuffer;
    std::unique_ptr<double[]> FadeCopy;
    int Position = kIdlePosition; // next sample of Buffer; past the end means idle
    int FadeIndex = 0;
    int FadeLength = 0;
    bool Fading = false;
    bool StartRequested = false;
    bool RestartPending = false;
    double Gain = 1.0; // every sample read from Buffer is divided by it

  private:
    bool PositionInside(const AudioData* data, long long position) const noexcept;
    double ReadScaled(const AudioData* data, long long position, double factor) const noexcept;
    int KeepOldFade() noexcept;
    bool NothingLeftToHear() const noexcept;

    int Capacity;
    int PreparedLength = 0; // 0: the prepared change is a plain switch, nothing to crossfade
    // 1 / Gain, kept while Gain stays (NaN never matches, so it is worked out as ever).
    double GainForInverse = 1.0;
    double InverseOfGain = 1.0;
    bool InverseValid = false;
    double Inverse() noexcept;
};

} // namespace ZADRIX
