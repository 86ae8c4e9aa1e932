#include "plugin/engine/audio_stream_player.h"

#include <algorithm>

namespace ZADRIX
{

namespace
{
double InverseGain(double gain) noexcept
{
    return gain == 0.0 ? 1.0 : 1.0 / gain;
}
} // namespace

// Left uninitialised: a fade writes every value it will play before it plays it.
AudioStreamPlayer::AudioStreamPlayer(int fadeCapacity) : Capacity(std::clamp(fadeCapacity, 1, kFadeCapacity))
{
    FadeBuffer.reset(new double[static_cast<std::size_t>(Capacity)]);
    FadeCopy.reset(new double[static_cast<std::size_t>(Capacity)]);
}

bool AudioStreamPlayer::PositionInside(const AudioData* data, long long position) const noexcept
{
    return data && position >= 0 && position < static_cast<long long>(data->Samples.size());
}

double AudioStreamPlayer::ReadScaled(const AudioData* data, long long position, double factor) const noexcept
{
    return PositionInside(data, position) ? data->Samples[static_cast<std::size_t>(position)] * factor : 0.0;
}

double AudioStreamPlayer::Inverse() noexcept
{
    if (Gain != GainForInverse || !InverseValid)
    {
        InverseOfGain = InverseGain(Gain);
        GainForInverse = Gain;
        InverseValid = true;
    }
    return InverseOfGain;
}

bool AudioStreamPlayer::IsPlaying() const noexcept
{
    return PositionInside(Buffer, Position) || Fading;
}

double AudioStreamPlayer::PeekAhead(int k) const noexcept
{
    if (!Buffer || StartRequested || k < 0) return 0.0;
    const double inverse = InverseGain(Gain);
    if (Fading)
    {
        const long long index = static_cast<long long>(FadeIndex) + k;
        if (index < FadeLength) return FadeBuffer[static_cast<std::size_t>(index)];
        if (RestartPending) return 0.0;
    }
    return ReadScaled(Buffer, static_cast<long long>(Position) + k, inverse);
}

double AudioStreamPlayer::PeekFromStart(int k) const noexcept
{
    return Buffer && k >= 0 ? ReadScaled(Buffer, k, InverseGain(Gain)) : 0.0;
}

double AudioStreamPlayer::GetSample() noexcept
{
    if (!Buffer) return 0.0;
    if (!Loop && !StartRequested && !RestartPending && !Fading)
    {
        // Playing on (or idle past the end) with nothing to start or fade: the same value
        // as the full walk below, in a few steps.
        double result = 0.0;
        if (PositionInside(Buffer, Position))
            result = Buffer->Samples[static_cast<std::size_t>(Position)] * Inverse();
        if (Position < kIdlePosition) ++Position;
        LastSample = result;
        return result;
    }
    if (Loop && !PositionInside(Buffer, Position)) Position = 0;
    if (StartRequested && !RestartPending)
    {
        Position = 0;
        StartRequested = false;
    }

    // A fade plays out even where the position has passed the end of the buffer it switched to
    // (a shorter one): it holds the old sound fading out, which must not be cut.
    double result = 0.0;
    bool haveResult = false;
    if (Fading)
    {
        if (FadeIndex < FadeLength)
        {
            result = FadeBuffer[static_cast<std::size_t>(FadeIndex++)];
            haveResult = true;
        }
        else
            Fading = false;
    }
    if (!haveResult)
    {
        if (RestartPending)
        {
            RestartPending = false;
            Position = 0;
        }
        result = ReadScaled(Buffer, Position, Inverse());
    }

    // Saturates instead of wrapping: an idle player sits at the largest position for good.
    if (Position < kIdlePosition) ++Position;
    LastSample = result;
    return result;
}

void AudioStreamPlayer::GetSamples(double* out, int count) noexcept
{
    int k = 0;
    while (k < count)
    {
        if (!Buffer)
        {
            std::fill(out + k, out + count, 0.0);
            return;
        }
        if (Loop || StartRequested || RestartPending || Fading || Position < 0)
        {
            out[k++] = GetSample();
            continue;
        }
        // Playing on, or idle past the end: a stretch of the buffer, then silence.
        const int rest = count - k;
        const long long size = static_cast<long long>(Buffer->Samples.size());
        if (Position >= 0 && Position < size)
        {
            const int m = static_cast<int>(std::min<long long>(rest, size - Position));
            const double inverse = Inverse();
            const double* __restrict from = Buffer->Samples.data() + Position;
            double* __restrict to = out + k;
            for (int j = 0; j < m; ++j)
                to[j] = from[j] * inverse;
            k += m;
            Position += m;
            LastSample = out[k - 1];
            continue;
        }
        std::fill(out + k, out + count, 0.0);
        Position =
            static_cast<int>(std::min<long long>(static_cast<long long>(Position) + rest, kIdlePosition));
        LastSample = 0.0;
        return;
    }
}

int AudioStreamPlayer::StraightSpan(int count, const double*& samples, double& factor) noexcept
{
    if (!Buffer || Loop || StartRequested || RestartPending || Fading || count <= 0) return 0;
    const long long size = static_cast<long long>(Buffer->Samples.size());
    if (Position < 0 || Position >= size) return 0;
    samples = Buffer->Samples.data() + Position;
    factor = Inverse();
    return static_cast<int>(std::min<long long>(count, size - Position));
}

void AudioStreamPlayer::SkipStraight(int m) noexcept
{
    if (m <= 0) return;
    LastSample = Buffer->Samples[static_cast<std::size_t>(Position + m - 1)] * Inverse();
    Position += m;
}

// Keeps the running fade's remaining values for the fade that replaces it; returns how many
// remain. Only the old fade's own values count: past its length the old part continues from
// the signal underneath, never from leftovers of an even older fade.
int AudioStreamPlayer::KeepOldFade() noexcept
{
    if (!Fading) return 0;
    const int remaining = std::max(FadeLength - FadeIndex, 0);
    std::copy_n(FadeBuffer.get() + FadeIndex, remaining, FadeCopy.get());
    return remaining;
}

void AudioStreamPlayer::StartPlay(int fadeLength) noexcept
{
    if (fadeLength <= 0 || !IsPlaying())
    {
        StartRequested = true;
        return;
    }
    RestartPending = true;
    const int remaining = KeepOldFade();
    const int length = std::min(fadeLength, Capacity);
    const double step = 1.0 / length;
    const double g = InverseGain(Gain);
    for (int i = 0; i < length; ++i)
    {
        const double v = i < remaining ? FadeCopy[static_cast<std::size_t>(i)]
                                       : ReadScaled(Buffer, static_cast<long long>(Position) + i, g);
        FadeBuffer[static_cast<std::size_t>(i)] = (1.0 - i * step) * v;
    }
    FadeLength = length;
    FadeIndex = 0;
    Fading = true;
}

void AudioStreamPlayer::Stop() noexcept
{
    Position = kIdlePosition;
    Fading = false;
    StartRequested = false;
    RestartPending = false;
    LastSample = 0.0;
}

void AudioStreamPlayer::MakeFade(AudioData* newBuffer, double newGain, int fadeLength, bool noFadeIn) noexcept
{
    PrepareFade(fadeLength, newBuffer != nullptr);
    CompleteFade(newBuffer, newGain, noFadeIn);
}

// No fade runs, and the position has passed the buffer's end or the index from which it stays
// silent: whatever is left of the old sound, nobody hears.
bool AudioStreamPlayer::NothingLeftToHear() const noexcept
{
    return !Fading && (!PositionInside(Buffer, Position) || Position >= Buffer->SilentFrom);
}

void AudioStreamPlayer::PrepareFade(int fadeLength, bool newBufferFollows) noexcept
{
    if (newBufferFollows && NothingLeftToHear())
    {
        PreparedLength = 0;
        return;
    }
    const int remaining = KeepOldFade();
    const int length = std::min(fadeLength <= 0 ? DefaultFadeLength : fadeLength, Capacity);
    const double h = 1.0 / length;
    const double f = InverseGain(Gain);
    for (int j = 0; j < length; ++j)
    {
        const long long at = static_cast<long long>(Position) + j;
        const double oldPart =
            j < remaining ? FadeCopy[static_cast<std::size_t>(j)] : ReadScaled(Buffer, at, f);
        FadeBuffer[static_cast<std::size_t>(j)] = (1.0 - j * h) * oldPart;
    }
    PreparedLength = length;
}

void AudioStreamPlayer::CompleteFade(AudioData* newBuffer, double newGain, bool noFadeIn) noexcept
{
    if (newGain == 0.0) newGain = 1.0;
    if (PreparedLength == 0)
    {
        if (newBuffer)
        {
            // The old sound had ended or has only silence left, but the position runs on until the
            // next start: a longer new sound would set in there, in its middle and at full level.
            // It waits for the next start instead, as a one-shot sound starts only at its beginning.
            Position = kIdlePosition;
            Buffer = newBuffer;
            Gain = newGain;
        }
        return;
    }
    const int length = PreparedLength;
    const double h = 1.0 / length;
    const double g = InverseGain(newGain);
    for (int j = 0; j < length; ++j)
    {
        const double ramp = noFadeIn ? 1.0 : j * h;
        FadeBuffer[static_cast<std::size_t>(j)] +=
            ReadScaled(newBuffer, static_cast<long long>(Position) + j, g) * ramp;
    }
    if (newBuffer)
    {
        Buffer = newBuffer;
        Gain = newGain;
    }
    FadeLength = length;
    FadeIndex = 0;
    Fading = true;
    PreparedLength = 0;
}

} // namespace ZADRIX
