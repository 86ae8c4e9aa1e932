#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "plugin/engine/audio_stream_player.h"
#include "plugin/engine/audio_streamer.h"
#include "plugin/engine/audio_streams.h"

namespace ZADRIX
{
namespace
{

AudioData Ramp(int n, double start = 1.0)
{
    AudioData d;
    for (int i = 0; i < n; ++i)
        d.Samples.push_back(start + i);
    return d;
}

AudioData Constant(int n, double v)
{
    AudioData d;
    d.Samples.assign(static_cast<std::size_t>(n), v);
    return d;
}

// n samples of a sine of the given period, starting at 0.
AudioData Sine(int n, double amplitude, double period)
{
    AudioData d;
    for (int i = 0; i < n; ++i)
        d.Samples.push_back(amplitude * std::sin(2.0 * std::numbers::pi * i / period));
    return d;
}

double LargestStep(const std::vector<double>& v)
{
    double step = 0.0;
    for (std::size_t i = 1; i < v.size(); ++i)
        step = std::max(step, std::abs(v[i] - v[i - 1]));
    return step;
}

std::vector<double> Take(AudioStreamPlayer& p, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(p.GetSample());
    return out;
}

TEST(AudioStreams, NewRackAndResize)
{
    AudioStreams s;
    ASSERT_EQ(s.Slots.size(), 1u);
    EXPECT_EQ(s.Slots[0]->Samples.size(), 10u);
    s.ResizeRack(3, true);
    ASSERT_EQ(s.Slots.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.Slots[i], s.Rack[i].get());
        EXPECT_TRUE(s.Slots[i]->Samples.empty());
    }
    s.Slots[1]->PeakIndex = 7;
    s.Slots[1]->SilentFrom = 3;
    s.ResizeStreams(5, false);
    EXPECT_EQ(s.Slots[2]->Samples, std::vector<double>(5, 0.0));
    EXPECT_EQ(s.Slots[1]->PeakIndex, 0);
    EXPECT_EQ(s.Slots[1]->SilentFrom, AudioData::kAudibleToTheEnd) << "new samples, no silence known";
    s.Slots[1]->SilentFrom = 3;
    s.Slots[1]->Clear();
    EXPECT_EQ(s.Slots[1]->SilentFrom, AudioData::kAudibleToTheEnd);
}

// A render is silent from the first index after which both channels stay 100 dB or more below its
// peak; both channels get that index.
TEST(AudioStreams, ASilentTailStartsWhereBothChannelsStayBelowTheLevel)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* what;
        std::vector<double> left, right;
        double peak;
        int silentFrom;
    } cases[] = {
        {"sound to the end", {1.0, 0.5, 0.25}, {0.0, 0.0, 0.1}, 1.0, 3},
        {"zeros after the sound", {1.0, 0.5, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0}, 1.0, 2},
        {"the later channel decides", {1.0, 0.0, 0.0, 0.0}, {1.0, 0.5, 0.2, 0.0}, 1.0, 3},
        {"at the level is silence, above it sound",
         {2.0, 2e-5, -2e-5, 1e-5},
         {2.0, 0.0, 2.1e-5, 0.0},
         2.0,
         3},
        {"a silent gap inside the sound is sound",
         {1.0, 0.0, 0.0, 0.5, 0.0},
         {1.0, 0.0, 0.0, 0.0, 0.0},
         1.0,
         4},
        {"all silent", {0.0, 1e-9}, {0.0, 0.0}, 1.0, 0},
        {"a silent render holds only zeros", {0.0, 1e-300}, {0.0, 0.0}, 0.0, 2},
        {"NaN is sound", {1.0, nan, 0.0}, {1.0, 0.0, 0.0}, 1.0, 2},
        {"channels of different lengths", {1.0, 0.5}, {1.0, 0.0, 0.0, 0.5, 0.0}, 1.0, 4},
        {"empty", {}, {}, 1.0, 0},
    };
    for (const Case& c : cases)
    {
        AudioData left, right;
        left.Samples = c.left;
        right.Samples = c.right;
        MarkSilentTail(left, right, c.peak);
        EXPECT_EQ(left.SilentFrom, c.silentFrom) << c.what;
        EXPECT_EQ(right.SilentFrom, c.silentFrom) << c.what;
    }
}

TEST(AudioStreamPlayer, PlaysBufferDividedByGainThenSilence)
{
    struct Case
    {
        double gain, divisor;
    } cases[] = {{1.0, 1.0}, {2.0, 2.0}, {0.0, 1.0}};
    for (const auto& c : cases)
    {
        AudioData data = Ramp(5);
        AudioStreamPlayer p;
        p.Buffer = &data;
        p.Gain = c.gain;
        EXPECT_EQ(p.GetSample(), 0.0) << "idle player is silent";
        p.StartPlay(100); // idle: starts at once without a fade
        EXPECT_TRUE(p.StartRequested);
        const auto out = Take(p, 8);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(out[i], (1.0 + i) / c.divisor);
        for (int i = 5; i < 8; ++i)
            EXPECT_EQ(out[i], 0.0);
        EXPECT_FALSE(p.IsPlaying());
    }
}

TEST(AudioStreamPlayer, IdlePositionNeverWraps)
{
    AudioData data = Ramp(3);
    AudioStreamPlayer p;
    p.Buffer = &data;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.GetSample(), 0.0);
    EXPECT_EQ(p.Position, AudioStreamPlayer::kIdlePosition);
}

TEST(AudioStreamPlayer, RestartFadesOldTailOutOver100Samples)
{
    AudioData data = Constant(1000, 1.0);
    data.Samples[0] = 0.5;
    AudioStreamPlayer p;
    p.Buffer = &data;
    p.StartRequested = true;
    Take(p, 300);
    p.StartPlay(100);
    const auto out = Take(p, 102);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(out[i], 1.0 - i / 100.0, 1e-12) << i;
    EXPECT_NEAR(out[99], 0.01, 1e-12);
    EXPECT_EQ(out[100], 0.5) << "restarts at sample 0 after the fade";
    EXPECT_EQ(out[101], 1.0);
}

TEST(AudioStreamPlayer, NewBufferWhileIdleSwitchesWithoutFade)
{
    AudioData a = Constant(10, 1.0), b = Constant(10, 3.0);
    AudioStreamPlayer p;
    p.Buffer = &a;
    p.MakeFade(&b, 2.0, 1000, false);
    EXPECT_EQ(p.Buffer, &b);
    EXPECT_EQ(p.Gain, 2.0);
    EXPECT_FALSE(p.Fading);
}

// The old sound has ended while its position runs on (a note held past the kick's end), and a
// longer one arrives: it does not set in at that position, in its middle at full level. The player
// stays silent until its next start, which plays the new sound from its beginning; no step on the
// way is larger than the new sound's own largest. The same whether the switch comes in one call or
// in the playback step's two halves, and at any position the old sound has run past.
TEST(AudioStreamPlayer, ALongerBufferAfterTheOldOneEndedWaitsForTheNextStart)
{
    AudioData oldKick = Sine(300, 0.9, 300), newKick = Sine(4000, 0.8, 400);
    const double ownStep = LargestStep(newKick.Samples);
    struct Case
    {
        int playedBeforeSwitch;
        bool halves;
    } cases[] = {{300, false}, {301, true}, {500, false}, {500, true}, {2500, true}};
    for (const Case& c : cases)
    {
        AudioStreamPlayer p(1000);
        p.Buffer = &oldKick;
        p.StartRequested = true;
        std::vector<double> out = Take(p, c.playedBeforeSwitch);
        ASSERT_FALSE(p.IsPlaying());
        if (c.halves)
        {
            p.PrepareFade(1000);
            p.CompleteFade(&newKick, 1.0, false);
        }
        else
            p.MakeFade(&newKick, 1.0, 1000, false);
        EXPECT_EQ(p.Buffer, &newKick);
        const std::vector<double> after = Take(p, 2000);
        out.insert(out.end(), after.begin(), after.end());
        const std::vector<double> fromOldEnd(out.begin() + 300, out.end());
        EXPECT_LE(LargestStep(fromOldEnd), ownStep) << c.playedBeforeSwitch;
        EXPECT_FALSE(p.IsPlaying()) << c.playedBeforeSwitch;

        p.StartPlay(100);
        const std::vector<double> started = Take(p, 50);
        EXPECT_EQ(started, std::vector<double>(newKick.Samples.begin(), newKick.Samples.begin() + 50))
            << c.playedBeforeSwitch << ": the next start plays the new sound from its beginning";
    }
}

// A new sound arrives while the old one plays only its silent tail (zeros, or values far below its
// peak, up to its buffer's end): there is nothing left to hear, so the player behaves as one past
// the old sound's end. It is silent from there until its next start, which plays the new sound from
// its beginning, rather than the new sound fading in at the position, in its middle. Before the
// silent tail the old sound is still heard, and the new one is crossfaded in at the position as
// ever: an edit is heard at once. A buffer whose silent tail nobody marked sounds to its end.
TEST(AudioStreamPlayer, ANewBufferInTheOldOnesSilentTailWaitsForTheNextStart)
{
    // 3000 samples of sound, fading out, then 1000 of tail.
    auto oldKick = [](double tail)
    {
        AudioData left = Sine(4000, 0.9, 300), right;
        for (int i = 0; i < 4000; ++i)
            left.Samples[i] = i < 3000 ? left.Samples[i] * (3000 - i) / 3000.0 : (i % 2 ? tail : -tail);
        right.Samples = left.Samples;
        MarkSilentTail(left, right, 0.9);
        return left;
    };
    AudioData newKick = Sine(8000, 0.8, 400);
    const double newStep = LargestStep(newKick.Samples);
    struct Case
    {
        const char* what;
        double tail;  // the old tail's level
        bool marked;  // the renderer marked where the old sound falls silent
        int switchAt; // samples played before the switch
        bool halves;
        bool waits; // the new sound waits for the next start
    } cases[] = {
        {"zeros", 0.0, true, 3200, true, true},
        {"zeros, one call", 0.0, true, 3999, false, true},
        {"right at the silence", 0.0, true, 3000, true, true},
        {"far below the peak", 1e-7, true, 3500, true, true},
        {"still sounding", 0.0, true, 2990, true, false},
        {"a tail loud enough to hear", 1e-3, true, 3500, true, false},
        {"not marked", 0.0, false, 3500, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioData old = oldKick(c.tail);
        if (!c.marked) old.SilentFrom = AudioData::kAudibleToTheEnd;
        AudioStreamPlayer p(1000);
        p.Buffer = &old;
        p.StartRequested = true;
        const std::vector<double> before = Take(p, c.switchAt);
        ASSERT_TRUE(p.IsPlaying());
        if (c.halves)
        {
            p.PrepareFade(1000);
            p.CompleteFade(&newKick, 1.0, false);
        }
        else
            p.MakeFade(&newKick, 1.0, 1000, false);
        EXPECT_EQ(p.Buffer, &newKick);
        std::vector<double> after = Take(p, 3000);
        if (c.waits)
        {
            EXPECT_EQ(after, std::vector<double>(after.size(), 0.0)) << "silent until the next start";
            EXPECT_FALSE(p.IsPlaying());
        }
        else
        {
            // Crossfaded at the position: after the fade, the new sound where the old one had got to.
            const auto at = newKick.Samples.begin() + c.switchAt + 1000;
            EXPECT_EQ(std::vector<double>(after.begin() + 1000, after.end()),
                      std::vector<double>(at, at + 2000));
            after.insert(after.begin(), before.back());
            EXPECT_LE(LargestStep(after), std::max(newStep, LargestStep(old.Samples)));
        }
        p.StartPlay(100);
        if (!c.waits) Take(p, 100); // the restart's fade over the sound still playing
        const std::vector<double> started = Take(p, 50);
        EXPECT_EQ(started, std::vector<double>(newKick.Samples.begin(), newKick.Samples.begin() + 50))
            << "the next start plays the new sound from its beginning";
    }
}

// A new sound shorter than the old one arrives while the old one sounds, with the position before
// the new sound's end, near it (the crossfade runs past it) or past it. The old sound fades out over
// the whole crossfade whatever the new length, never cut in one sample: no step is larger than the
// larger of the two sounds' own largest steps (from silence to silence). The player then ends, and
// its next start plays the new sound exactly from its beginning, with nothing of the old fade.
TEST(AudioStreamPlayer, ASwitchToAShorterBufferFadesTheOldOutAndTheNextStartIsClean)
{
    // A kick-like sine that decays to its end.
    auto kick = [](int n, double amplitude, double period)
    {
        AudioData d = Sine(n, amplitude, period);
        for (int i = 0; i < n; ++i)
            d.Samples[i] *= static_cast<double>(n - i) / n;
        return d;
    };
    auto ownStep = [](const AudioData& d)
    {
        std::vector<double> v = d.Samples;
        v.insert(v.begin(), 0.0);
        v.push_back(0.0);
        return LargestStep(v);
    };
    struct Case
    {
        int oldLength, newLength, switchAt;
    } cases[] = {
        {12000, 3000, 500},  {12000, 3000, 2500}, {12000, 3000, 2999}, {12000, 3000, 3000},
        {12000, 3000, 5000}, {12000, 800, 300},   {12000, 800, 6000},  {12000, 12000, 5000},
        {4000, 3000, 3500},  {4000, 12000, 3500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.oldLength << " -> " << c.newLength << " at " << c.switchAt);
        AudioData oldKick = kick(c.oldLength, 0.9, 350), newKick = kick(c.newLength, 0.8, 250);
        const double largest = std::max(ownStep(oldKick), ownStep(newKick));
        AudioStreamPlayer p(1000);
        p.Buffer = &oldKick;
        p.StartRequested = true;
        std::vector<double> out = Take(p, c.switchAt);
        p.PrepareFade(1000);
        p.CompleteFade(&newKick, 1.0, false);
        const std::vector<double> after = Take(p, std::max(c.oldLength, c.newLength) - c.switchAt + 1000);
        out.insert(out.end(), after.begin(), after.end());
        EXPECT_LE(LargestStep(out), largest);
        EXPECT_FALSE(p.IsPlaying()) << "ended";

        p.StartPlay(100);
        std::vector<double> expected = newKick.Samples;
        expected.resize(expected.size() + 10, 0.0);
        EXPECT_EQ(Take(p, c.newLength + 10), expected)
            << "the next start plays the new sound from its beginning";
    }
}

TEST(AudioStreamPlayer, CrossfadeKeepsPositionAndRampsBothSignals)
{
    AudioData a = Constant(5000, 1.0), b = Ramp(5000, 0.0); // b[k] = k
    AudioStreamPlayer p;
    p.Buffer = &a;
    p.StartRequested = true;
    Take(p, 200);
    p.MakeFade(&b, 1.0, 0, false);
    const auto out = Take(p, 1002);
    for (int j = 0; j < 1000; ++j)
    {
        const double oldPart = 1.0 - j / 1000.0, newPart = (200.0 + j) * (j / 1000.0);
        ASSERT_NEAR(out[j], oldPart + newPart, 1e-9) << j;
    }
    EXPECT_NEAR(1.0 - 999 / 1000.0, 0.001, 1e-12);
    EXPECT_EQ(out[1000], 1200.0) << "the new buffer continues from the advanced position";
    EXPECT_EQ(out[1001], 1201.0);
}

// A crossfade that interrupts a short fade takes the short fade's remaining values and then the
// signal underneath, never stale values an earlier, longer fade left in the buffer.
TEST(AudioStreamPlayer, InterruptedFadeReadsOnlyTheOldFadesValues)
{
    AudioData a = Constant(5000, 1.0), b = Constant(5000, 2.0), c = Constant(5000, 4.0);
    AudioStreamPlayer p;
    p.Buffer = &a;
    p.StartRequested = true;
    Take(p, 10);
    p.MakeFade(&b, 1.0, 1000, true); // leaves 1000 values in the fade buffer
    Take(p, 1000);
    p.StartPlay(100); // a 100-sample fade over them
    const auto firstTen = Take(p, 10);
    EXPECT_NEAR(firstTen[9], 2.0 * (1.0 - 9 / 100.0), 1e-12);
    p.MakeFade(&c, 1.0, 1000, true);
    const auto out = Take(p, 1000);
    for (int j = 0; j < 1000; ++j)
    {
        const double oldFade = j < 90 ? 2.0 * (1.0 - (10 + j) / 100.0) : 2.0; // then b underneath
        ASSERT_NEAR(out[j], (1.0 - j / 1000.0) * oldFade + 4.0, 1e-9) << j;
    }
}

// The kick's and the audition's players hold only the fades their owners ask for (1000 samples at
// most): over starts, render crossfades, fades cut short by other fades and buffers shorter than a
// fade, such a player gives exactly the samples of one that holds the longest fade; a fade longer
// than its buffers is cut to them.
TEST(AudioStreamPlayer, APlayerHoldingItsOwnersFadesPlaysThemAsAFullSizedOne)
{
    AudioData a = Ramp(3000), b = Ramp(500, -7.0), c = Constant(4000, 0.25), d = Ramp(40, 3.0);
    struct Step
    {
        std::function<void(AudioStreamPlayer&)> act;
        int samples;
    };
    const Step steps[] = {
        {[&](AudioStreamPlayer& p) { p.Buffer = &a, p.StartRequested = true; }, 700},
        {[&](AudioStreamPlayer& p) { p.MakeFade(&b, 2.0, 1000, false); }, 300},
        {[&](AudioStreamPlayer& p) { p.StartPlay(100); }, 60},
        {[&](AudioStreamPlayer& p) { p.MakeFade(&c, 0.5, 1000, false); }, 450},
        {[&](AudioStreamPlayer& p) { p.StartPlay(100); }, 150},
        {[&](AudioStreamPlayer& p) { p.MakeFade(&d, 1.0, 0, true); }, 1200},
        {[&](AudioStreamPlayer& p) { p.StartPlay(100); }, 20},
        {[&](AudioStreamPlayer& p) { p.MakeFade(&a, 1.0, 1000, false); }, 2500},
    };
    AudioStreamPlayer full, held(1000);
    EXPECT_EQ(held.FadeCapacity(), 1000);
    for (const Step& step : steps)
    {
        step.act(full);
        step.act(held);
        ASSERT_EQ(Take(held, step.samples), Take(full, step.samples)) << &step - steps;
    }

    AudioStreamPlayer cut(1000), asked(1000);
    for (AudioStreamPlayer* p : {&cut, &asked})
    {
        p->Buffer = &a;
        p->StartRequested = true;
        Take(*p, 10);
    }
    cut.MakeFade(&c, 1.0, 5000, false);
    asked.MakeFade(&c, 1.0, 1000, false);
    EXPECT_EQ(Take(cut, 1200), Take(asked, 1200));
}

std::int64_t FakeNowNs = 0;
std::int64_t FakeClock() noexcept
{
    return FakeNowNs;
}

TEST(AuditionPlayer, RepeatsOnlyAfterSignalEndedAndIntervalPassed)
{
    FakeNowNs = 1'000'000'000;
    AudioStreamer::Player player(FakeClock);
    player.WriterLeft().Samples.assign(10, 0.5);
    player.WriterRight().Samples.assign(10, -0.5);
    player.Publish();
    double l = 7.0, r = 7.0;
    player.AudioThread(l, r, false);
    EXPECT_EQ(l, 7.0) << "disabled: output untouched";

    player.Enabled = true;
    player.AutoRepeat = true;
    player.Gain = 2.0f;
    player.AudioThread(l, r, false);
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(r, -1.0);
    for (int i = 0; i < 20; ++i)
        player.AudioThread(l, r, false);
    EXPECT_EQ(l, 0.0) << "signal ended";
    FakeNowNs += 499'000'000;
    player.AudioThread(l, r, false);
    EXPECT_EQ(l, 0.0) << "499 ms after the start: no repeat yet";
    FakeNowNs += 1'000'000;
    player.AudioThread(l, r, false);
    EXPECT_EQ(l, 1.0) << "500 ms: repeated from the start";

    player.Hold = true;
    for (int i = 0; i < 20; ++i)
        player.AudioThread(l, r, false);
    FakeNowNs += 2'000'000'000;
    player.AudioThread(l, r, true);
    EXPECT_EQ(l, 0.0) << "held: no repeat";
}

} // namespace
} // namespace ZADRIX
