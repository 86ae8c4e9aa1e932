// The recipes of the factory presets, in the table's order. Notes are MIDI numbers (C-1 = 0, A1 =
// 33 at 55 Hz, A4 = 69 at 440 Hz); times are milliseconds into the sound.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "devices/filter/filter_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "factory_presets/factory_builder.h"
#include "presets/factory_preset_table.h"

namespace ZADRIX::Factory
{

namespace
{

using WT = WaveTable;

// Points given in milliseconds of a sound of that length; the ends sit at 0 and 1.
std::vector<CurvePoint> Ms(double length, std::vector<CurvePoint> points)
{
    // Each time is divided by the sound's length and clamped to 0..1. With a length of 1400, a
    // point at 80 ms lands at about 0.057, and a point past the length lands at 1.
    for (CurvePoint& p : points)
        p.X = std::clamp(p.X / length, 0.0, 1.0);
    // Empty input comes back empty. Otherwise the first point is moved to 0 and the last to 1, so
    // the curve always covers the whole sound even when the last time given is short of the
    // length. A single point ends at 1, because it is both front and back.
    if (!points.empty())
    {
        points.front().X = 0.0;
        points.back().X = 1.0;
    }
    return points;
}

// A segment that drops (or rises) fast and then settles, like a pitch or a level that decays.
constexpr double kFast = 0.0, kSettle = 1.0;

// The amplitude of a kick: a rise over attack, full level until hold, then a decay that falls fast
// at first (curve 0) or late (curve 1) to silence at the end.
std::vector<CurvePoint> Decay(double length, double attack, double hold, double curve)
{
    // The decay's segment shape comes from curve by straight interpolation. Curve 0 gives 0.05 and
    // 0.95, close to kFast and kSettle; curve 1 gives 0.5 and 0.5; curve 0.45 gives about 0.25 and
    // 0.75.
    const double bxp = 0.05 + 0.45 * curve, byp = 0.95 - 0.45 * curve;
    // The shape sits on the hold point because a point's bxp and byp shape the segment after it,
    // from hold down to silence at the end. For example, Decay(420, 0, 40, 0.35) gives (0, 1),
    // (about 0.095, 1), (1, 0).
    if (attack <= 0.0) return Ms(length, {{0, 1}, {hold, 1, bxp, byp}, {length, 0}});
    // A positive attack adds a rise from silence at the start, so the gain reaches 1 at attack
    // milliseconds.
    return Ms(length, {{0, 0}, {attack, 1}, {hold, 1, bxp, byp}, {length, 0}});
}

// A steep low cut well under every fundamental, last in the chain: it takes out the offset that
// a lopsided first swing or a lopsided shaper leaves over a short sound. The equaliser filters the
// whole sound at once, so nothing of the cut falls outside it.
const Kit::Band kOffsetCut{6, 30, 0.707, 0, 4};

// The shape of the whole sound after its effects, which would otherwise hold a driven tail up to
// the end and cut it there.
void Out(Kit& k, double length, double hold, double curve)
{
    // Out adds its envelope with no parent, after whatever the recipe has added so far, so it has
    // to be called after the effects whose tail it is meant to shape.
    k.Envelope(nullptr, Decay(length, 0, hold, curve));
}

// A sine body whose pitch falls from top through mid (at t1) to end (at t2), where it stays.
PelvonarOscillator* SineBody(Kit& k, double length, double top, double mid, double end, double t1, double t2)
{
    // The pitch drops fast from top, eases into mid at t1 and reaches end at t2, then stays flat.
    // RumbleKick(…, 81, 33, …) gives 81, then 47 at 7 ms, then 33 at 60 ms.
    PelvonarOscillator* osc =
        k.Oscillator(Ms(length, {{0, top, kFast, kSettle}, {t1, mid, 0.15, 0.85}, {t2, end}, {length, end}}));
    // The body is a single sine wave at morph 0, so the morph value has no effect here.
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    return osc;
}

// A short burst of noise (a beater, a stick) high on the keyboard, shaped and filtered.
PelvonarOscillator* Click(Kit& k, double length, double ms, double highpassHz, double levelDb)
{
    // The noise plays at a fixed note of 100 across the whole sound, whatever the body does.
    PelvonarOscillator* click = k.Oscillator(Ms(length, {{0, 100}, {length, 100}}));
    // A fixed seed gives the same noise on every build, which keeps the bytes the same from one
    // build to the next.
    k.Waves(click, {{WT::SeededNoise, 0.0, 4242}}, 0.0);
    // The gain falls straight from 1 to 0 over ms and stays at 0 after that. A 9 ms click in a 340
    // ms sound ends at about 0.026 of the sound.
    k.Envelope(click, Ms(length, {{0, 1}, {ms, 0}, {length, 0}}));
    // This is a second-order high-pass at Q 0.707 with full mix, applied only to the click's own
    // output.
    k.Filter(click, PelvonarFilter::kHighPass, highpassHz, 0.707, 0.0, 2, 100.0);
    // The click is a generator, so Level takes decibels here.
    Kit::Level(click, levelDb);
    return click;
}

// The rumble of a techno kick: the same body again, into a room, driven and darkened, kept quiet
// while the kick hits and faded out by the end.
void Rumble(Kit& k, double length, const std::vector<CurvePoint>& pitch, double roomSize, double roomMs,
            double drive, double lowpassHz, double duckUntil, double levelDb)
{
    // The pitch curve arrives already scaled to fractions by the caller, so it is passed straight
    // through.
    PelvonarOscillator* osc = k.Oscillator(pitch);
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    // The rumble holds full gain for the first 12% of the sound and then drops fast. For a 900 ms
    // sound the hold ends at 108 ms.
    k.Envelope(osc, Decay(length, 0.0, 0.12 * length, 0.0));
    // The room, distortion and low-pass are each chained on osc at full mix, in that order. The
    // room tail is driven before it is darkened.
    k.Room(osc, roomSize, roomMs, 0.0, 100.0);
    k.Distortion(osc, drive, 0.8, 100.0);
    k.Filter(osc, PelvonarFilter::kLowPass, lowpassHz, 0.9, 0.0, 2, 100.0);
    // The level is set last: the distortion before it brings any quiet input up to full scale.
    const double top = std::pow(10.0, levelDb / 20.0);
    // The final envelope is silent up to 0.6 of duckUntil, rises to top at duckUntil, falls to 0.6
    // of top at 70% of the sound and reaches 0 at the end. Rumb01 (-20 dB gives top 0.1, duck 120)
    // is silent until 72 ms, at 0.1 by 120 ms and at 0.06 by 630 ms.
    k.Envelope(osc, Ms(length, {{0, 0},
                                {duckUntil * 0.6, 0, 0.5, 0.5},
                                {duckUntil, top, 0.4, 0.6},
                                {length * 0.7, 0.6 * top, 0.3, 0.8},
                                {length, 0}}));
}

// The kick of a rumble preset: a sine body with a short decay.
void RumbleKick(Kit& k, double length, double top, double end, double decayMs)
{
    // The kick's pitch falls from top to end + 14 at 7 ms and to end at 60 ms. Rumb then gives the
    // rumble the same three pitch points, so both move together.
    PelvonarOscillator* osc = SineBody(k, length, top, end + 14, end, 7, 60);
    // The kick holds full gain for a quarter of decayMs and is silent from decayMs on. A decay of
    // 220 gives 55 ms and 220 ms.
    k.Envelope(osc, Ms(length, {{0, 1}, {decayMs * 0.25, 1, 0.1, 0.9}, {decayMs, 0}, {length, 0}}));
    // The saturator is added on the kick's oscillator only, so the rumble is not saturated by it.
    k.Saturator(osc, 35, 20, 0, 100);
}

// Notes 57, 38 and 30 are A3, D2 and F#1, since A1 is 33. The pitch falls to D2 in 12 ms and
// settles on F#1 at 80 ms. The gain rises in 2 ms and holds until 60 ms.
void A808(Kit& k)
{
    const double L = 1400;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 57, kFast, kSettle}, {12, 38, 0.2, 0.9}, {80, 30}, {L, 30}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Ms(L, {{0, 0}, {2, 1}, {60, 1, 0.3, 0.85}, {L, 0}}));
    k.Saturator(osc, 18, 0, 0, 100);
}

// A kick drum as a microphone would take it: the membrane's fundamental and its first mode, the
// beater's slap, a felt or wooden tone, and the room around the kit.
struct DrumTake
{
    double Ms;       // length of the take
    double Top, End; // the membrane's pitch at the hit and once settled (notes)
    double DecayMs;  // the membrane's decay
    double ModeDb;   // level of the first mode (1.59 times the fundamental)
    double BeaterDb; // level of the beater's slap
    double BeaterHz; // high-pass of the slap: lower for felt, higher for wood
    double Darken;   // low-pass of the whole take (Hz)
    // RoomMs is the room's time and RoomMix its mix in percent. A mix of 0 leaves the room out
    // entirely.
    double RoomMs, RoomMix;
};

// The lambda builds its chain in the recording kit r, not in k. Every time inside it is scaled by
// the take's own length t.Ms.
SampleLibrary::Sample* RecordDrum(Kit& k, const std::string& name, const DrumTake& t)
{
    return k.Record(name, t.Ms,
                    [&t](Kit& r)
                    {
                        const double L = t.Ms;
                        // The body settles from Top to End + 2 by 10 ms and reaches End at 45 ms.
                        PelvonarOscillator* body = SineBody(r, L, t.Top, t.End + 2, t.End, 10, 45);
                        // The body rises in 0.8 ms, holds until 6 ms and falls to silence at
                        // DecayMs.
                        r.Envelope(body, Ms(L, {{0, 0}, {0.8, 1}, {6, 1, 0.1, 0.9}, {t.DecayMs, 0}, {L, 0}}));
                        // The first mode of a circular membrane lies 1.59 times above the fundamental.
                        PelvonarOscillator* mode = SineBody(r, L, t.Top + 8, t.End + 10, t.End + 8, 8, 40);
                        // The mode runs 8 semitones above the body, and 2^(8/12) is about 1.587.
                        // It starts at full gain and is silent by 0.35 of DecayMs, which is 91 ms
                        // for a 260 ms decay.
                        r.Envelope(mode, Ms(L, {{0, 1}, {0.35 * t.DecayMs, 0, 0.1, 0.9}, {L, 0}}));
                        Kit::Level(mode, t.ModeDb);
                        // The beater is a 9 ms noise burst, high-passed at BeaterHz and set to
                        // BeaterDb.
                        Click(r, L, 9, t.BeaterHz, t.BeaterDb);
                        // With no parent, the first-order low-pass darkens everything added before
                        // it: the body, the mode and the beater.
                        r.Filter(nullptr, PelvonarFilter::kLowPass, t.Darken, 0.707, 0, 1, 100);
                        if (t.RoomMix > 0) r.Room(nullptr, 14, t.RoomMs, 0, t.RoomMix);
                        // The take gets its own overall decay before Record renders it.
                        Out(r, L, 0.35 * L, 0.45);
                    });
}

// The take's fields in order are a 340 ms length, pitch 45 to 37, a 260 ms decay, the mode at -9
// dB, the beater at -4 dB above 2800 Hz, darkening at 9000 Hz and no room. Record runs first
// because it empties the chain again; only then are the preset's 320 ms and its sampler set up.
void Acoustic01(Kit& k)
{
    // A dry kit kick with a wooden beater.
    SampleLibrary::Sample* take =
        RecordDrum(k, "acoustic kick 01", {340, 45, 37, 260, -9, -4, 2800, 9000, 0, 0});
    const double L = 320;
    k.Length(L);
    PelvonarDevice* kick = k.Sampler(take);
    k.Envelope(kick, Decay(L, 0, 0.5 * L, 0.5));
    k.Equalizer(nullptr, {{3, 3200, 1.0, 2}, kOffsetCut});
}
// This take lasts 520 ms with a 700 ms room at 22% mix. The preset plays 480 ms of it, and this
// one adds no offset cut.
void Acoustic02(Kit& k)
{
    // A big, boomy kick in a live room.
    SampleLibrary::Sample* take =
        RecordDrum(k, "acoustic kick 02", {520, 41, 33, 420, -12, -9, 1800, 6000, 700, 22});
    const double L = 480;
    k.Length(L);
    PelvonarDevice* kick = k.Sampler(take);
    k.Envelope(kick, Decay(L, 0, 0.6 * L, 0.55));
    k.Equalizer(nullptr, {{1, 70, 0.7, 3}});
}
// This 260 ms take is played for 250 ms and saturated at 60% mix. The offset cut goes last, after
// the saturator that may unbalance it.
void Acoustic03(Kit& k)
{
    // A felt beater into a damped drum: short and dark.
    SampleLibrary::Sample* take =
        RecordDrum(k, "acoustic kick 03", {260, 50, 40, 150, -10, -8, 1100, 3500, 300, 8});
    const double L = 250;
    k.Length(L);
    PelvonarDevice* kick = k.Sampler(take);
    k.Envelope(kick, Decay(L, 0, 0.4 * L, 0.4));
    k.Saturator(nullptr, 25, 0, 20, 60);
    k.Equalizer(nullptr, {kOffsetCut});
}

// The pitch falls from 91 to 48 in 6 ms and to 33 (A1) at 45 ms. The saturator and the -1 dB
// clipper act on the whole chain, and Out then shapes what they leave.
void Basically(Kit& k)
{
    const double L = 420;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 91, kFast, kSettle}, {6, 48, 0.1, 0.9}, {45, 33}, {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 40, 0.35));
    k.Saturator(nullptr, 35, 10, 0, 100);
    k.Clipper(nullptr, -1, 100, 30);
    Out(k, L, 60, 0.3);
}

// Harmonic offsets are in cents: 700 is a fifth and 1200 an octave. The harmonics are mixed at
// 70%, and the body settles on note 38.
void BloomChord(Kit& k)
{
    const double L = 700;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 69, kFast, kSettle}, {15, 45, 0.2, 0.8}, {120, 38}, {L, 38}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Harmonics(osc, {{1.0, 0}, {0.5, 700}, {0.35, 1200}, {0.25, 1586}, {0.15, 1900}}, 70);
    k.Envelope(osc, Decay(L, 1, 50, 0.4));
    k.Room(nullptr, 20, 900, 0, 12);
    Out(k, L, 60, 0.45);
}

// The second wave, a square at position 1, is blended in at morph 0.3. The distortion and the -2
// dB clipper then work on the whole chain.
void Bolder(Kit& k)
{
    const double L = 500;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 93, kFast, kSettle}, {8, 52, 0.1, 0.9}, {70, 35}, {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Square, 1.0}}, 0.3);
    k.Envelope(osc, Decay(L, 0, 60, 0.5));
    k.Distortion(nullptr, 0.6, 0.95, 100);
    k.Clipper(nullptr, -2, 100, 20);
    Out(k, L, 70, 0.35);
}

// There are no effects and no Out here. The first pitch segment uses 0.1/0.9 rather than
// kFast/kSettle, and the tail falls linearly from 30 ms to the end.
void Classic808(Kit& k)
{
    const double L = 900;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(Ms(L, {{0, 52, 0.1, 0.9}, {25, 36, 0.3, 0.7}, {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Triangle, 1.0}}, 0.15);
    k.Envelope(osc, Ms(L, {{0, 0}, {1, 1}, {30, 1, 0.35, 0.8}, {L, 0}}));
}

// The saturator, then the distortion, then a first-order 6 kHz low-pass drive and smooth the body
// before the final shape.
void Clutch(Kit& k)
{
    const double L = 380;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 91, kFast, kSettle}, {10, 55, 0.1, 0.9}, {50, 36}, {L, 36}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 30, 0.3));
    k.Saturator(nullptr, 70, 30, -20, 100);
    k.Distortion(nullptr, 0.35, 0.6, 100);
    k.Filter(nullptr, PelvonarFilter::kLowPass, 6000, 0.707, 0, 1, 100);
    Out(k, L, 40, 0.25);
}

// The resonant low-pass, at Q 1.2, comes after the saturator and before a soft -0.5 dB clipper.
void Daft(Kit& k)
{
    const double L = 450;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 84, kFast, kSettle}, {8, 45, 0.15, 0.85}, {60, 33}, {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Triangle, 1.0}}, 0.25);
    k.Envelope(osc, Decay(L, 0, 70, 0.55));
    k.Saturator(nullptr, 45, 0, 10, 100);
    k.Filter(nullptr, PelvonarFilter::kLowPass, 2500, 1.2, 0, 1, 100);
    k.Clipper(nullptr, -0.5, 100, 50);
    Out(k, L, 80, 0.4);
}

// The take is 560 ms of seeded noise at note 1. Its envelope peaks at 0.5, 10, 20 and 30 ms and
// dips to 0.15–0.2 between them. It is then band-passed at 1250 Hz and put into a hall at 28% mix.
void DropClap(Kit& k)
{
    // Hands clapped together, four times in quick succession, into a bright hall.
    SampleLibrary::Sample* take =
        k.Record("drop clap", 560,
                 [](Kit& r)
                 {
                     // This must match the 560 passed to Record, since Ms scales the clap times by
                     // it.
                     const double L = 560;
                     PelvonarOscillator* noise = r.Oscillator(Ms(L, {{0, 1}, {L, 1}}));
                     r.Waves(noise, {{WT::SeededNoise, 0.0, 777}}, 0.0);
                     r.Envelope(noise, Ms(L, {{0, 0},
                                              {0.5, 1},
                                              {9, 0.15},
                                              {10, 0.9},
                                              {19, 0.15},
                                              {20, 1},
                                              {29, 0.2},
                                              {30, 0.95, 0.05, 0.95},
                                              {260, 0},
                                              {L, 0}}));
                     r.Filter(noise, PelvonarFilter::kBandPass, 1250, 1.1, 0, 2, 100);
                     r.Room(nullptr, 26, 1200, 0, 28);
                     Out(r, L, 0.2 * L, 0.4);
                 });
    // The preset plays 520 ms of the take, equalizes it and shapes it again with Out.
    const double L = 520;
    k.Length(L);
    k.Sampler(take);
    k.Equalizer(nullptr, {{6, 300, 0.707, 0}, {5, 7000, 0.7, 3}});
    Out(k, L, 0.25 * L, 0.4);
}

// The pitch is the same as Eight0's. This one holds to 90 ms and goes through a saturator,
// distortion and clipper, with Out holding until 250 ms.
void Eight0Distorted(Kit& k)
{
    const double L = 1200;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 64, kFast, kSettle}, {20, 40, 0.3, 0.8}, {150, 31}, {L, 31}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Ms(L, {{0, 0}, {2, 1}, {90, 1, 0.3, 0.85}, {L, 0}}));
    k.Saturator(nullptr, 60, 20, 0, 100);
    k.Distortion(nullptr, 0.5, 0.8, 100);
    k.Clipper(nullptr, -1.5, 100, 40);
    Out(k, L, 250, 0.45);
}

// This is the same body as Eight0Distorted with no effects, 1100 ms long and holding only until 70
// ms.
void Eight0(Kit& k)
{
    const double L = 1100;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 64, kFast, kSettle}, {20, 40, 0.3, 0.8}, {150, 31}, {L, 31}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Ms(L, {{0, 0}, {2, 1}, {70, 1, 0.3, 0.85}, {L, 0}}));
}

// After settling on 36 (C2), the pitch rises straight to 39 (D#2) between 200 and 260 ms, then
// slides down to 34 and 33.
void EnergyHop(Kit& k)
{
    const double L = 600;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(Ms(L, {{0, 81, kFast, kSettle},
                                                  {8, 45, 0.15, 0.85},
                                                  {60, 36},
                                                  {200, 36, 0.5, 0.5},
                                                  {260, 39, 0.5, 0.5},
                                                  {400, 34, 0.3, 0.7},
                                                  {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Triangle, 1.0}}, 0.2);
    k.Envelope(osc, Decay(L, 0, 120, 0.6));
    k.Saturator(nullptr, 40, 0, 0, 100);
}

// A 3 ms attack softens the hit. The low-pass comes before a saturator at 50% mix.
void Forget(Kit& k)
{
    const double L = 480;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 76, kFast, kSettle}, {12, 40, 0.2, 0.8}, {90, 31}, {L, 31}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 3, 40, 0.45));
    k.Filter(nullptr, PelvonarFilter::kLowPass, 900, 0.707, 0, 1, 100);
    k.Saturator(nullptr, 20, 0, 0, 50);
}

// The body settles on 28, which is E1 (five semitones under A1), and holds until 80 ms.
void Hood(Kit& k)
{
    const double L = 800;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 72, kFast, kSettle}, {15, 41, 0.2, 0.8}, {120, 28}, {L, 28}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 1, 80, 0.5));
    k.Saturator(nullptr, 30, 0, 0, 100);
    k.Equalizer(nullptr, {{1, 60, 0.7, 3}});
}

// The pitch falls 93 → 50 → 35 within 40 ms and eases to 34. A 35 Hz high-pass follows the
// distortion.
void Letter(Kit& k)
{
    const double L = 320;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 93, kFast, kSettle}, {5, 50, 0.1, 0.9}, {40, 35}, {L, 34}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 25, 0.3));
    k.Distortion(nullptr, 0.25, 0.7, 100);
    k.Filter(nullptr, PelvonarFilter::kHighPass, 35, 0.707, 0, 2, 100);
    k.Clipper(nullptr, -1, 100, 20);
    Out(k, L, 30, 0.25);
}

// Sine and triangle are blended at 0.5, with a small room at 8% mix.
void Linder(Kit& k)
{
    const double L = 400;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 77, kFast, kSettle}, {10, 47, 0.15, 0.85}, {70, 35}, {L, 35}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Triangle, 1.0}}, 0.5);
    k.Envelope(osc, Decay(L, 0, 45, 0.45));
    k.Room(nullptr, 10, 250, 0, 8);
    Out(k, L, 50, 0.45);
}

// The saturator sits on the body alone. Click adds a second top-level oscillator, a 6 ms burst
// high-passed at 3 kHz and set to -6 dB.
void Nine0(Kit& k)
{
    const double L = 380;
    k.Length(L);
    PelvonarOscillator* body = k.Oscillator(Ms(L, {{0, 62, 0.15, 0.85}, {30, 33}, {L, 33}}));
    k.Waves(body, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(body, Decay(L, 0, 30, 0.35));
    k.Saturator(body, 30, 0, 0, 100);
    Click(k, L, 6, 3000, -6);
}

// This is the shortest kick body apart from Shorty: 260 ms, holding until 20 ms, then clipped and
// shaped.
void Nob(Kit& k)
{
    const double L = 260;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 84, kFast, kSettle}, {6, 48, 0.1, 0.9}, {35, 36}, {L, 36}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 20, 0.2));
    k.Clipper(nullptr, -1, 100, 30);
    Out(k, L, 25, 0.2);
}

// The pitch stays at 27 from 150 to 600 ms and then rises to 29 at the end.
void RapUp(Kit& k)
{
    const double L = 900;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(
        Ms(L, {{0, 69, kFast, kSettle}, {15, 41, 0.2, 0.8}, {150, 27}, {600, 27, 0.6, 0.4}, {L, 29}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 1, 100, 0.6));
    k.Saturator(nullptr, 25, 0, 0, 100);
}

// The envelope starts at full gain with no attack and is still at 0.9 at 300 ms, which keeps the
// driven tail long.
void RaveHard(Kit& k)
{
    const double L = 650;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 93, kFast, kSettle}, {10, 57, 0.1, 0.9}, {90, 38}, {L, 37}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Square, 1.0}}, 0.15);
    k.Envelope(osc, Ms(L, {{0, 1}, {300, 0.9, 0.4, 0.6}, {L, 0}}));
    k.Distortion(nullptr, 0.9, 1.0, 100);
    k.Saturator(nullptr, 80, 30, 0, 100);
    k.Filter(nullptr, PelvonarFilter::kLowPass, 8000, 0.707, 0, 1, 100);
    k.Clipper(nullptr, -1, 100, 10);
    Out(k, L, 220, 0.55);
}

// Here the offset cut follows Out, so it sits last in the chain as kOffsetCut requires.
void Razor(Kit& k)
{
    const double L = 550;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 96, kFast, kSettle}, {6, 60, 0.1, 0.9}, {60, 40}, {L, 39}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Saw, 1.0}}, 0.35);
    k.Envelope(osc, Decay(L, 0, 150, 0.7));
    k.Distortion(nullptr, 0.8, 0.75, 100);
    k.Disperser(nullptr, 60, 50, 12000, 100);
    k.Clipper(nullptr, -1.5, 100, 5);
    Out(k, L, 160, 0.5);
    k.Equalizer(nullptr, {kOffsetCut});
}

// The room comes before the 4 kHz low-pass, so the reverberated tail is darkened too.
void RedBlue(Kit& k)
{
    const double L = 450;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 81, kFast, kSettle}, {8, 45, 0.15, 0.85}, {55, 34}, {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 35, 0.4));
    k.Saturator(nullptr, 55, 40, 0, 100);
    k.Room(nullptr, 30, 600, 0, 12);
    k.Filter(nullptr, PelvonarFilter::kLowPass, 4000, 0.707, 0, 1, 100);
    Out(k, L, 40, 0.35);
}

// Arguments are length, pitch top and end, the kick's decay, room size and time, drive, low-pass,
// duck time and rumble level in dB. The length is set first, then the kick, then the rumble on the
// same pitch points.
void Rumb(Kit& k, double length, double top, double end, double decayMs, double roomSize, double roomMs,
          double drive, double lowpass, double duck, double level)
{
    k.Length(length);
    RumbleKick(k, length, top, end, decayMs);
    Rumble(k, length,
           Ms(length, {{0, top, kFast, kSettle}, {7, end + 14, 0.15, 0.85}, {60, end}, {length, end}}),
           roomSize, roomMs, drive, lowpass, duck, level);
}

// In ms: a 900 ms sound, pitch 81 to 33, a 220 ms kick decay, a 25% room of 1500 ms, 0.4 drive, a
// 250 Hz low-pass, the rumble back at 120 ms, and -20 dB.
void Rumb01(Kit& k)
{
    Rumb(k, 900, 81, 33, 220, 25, 1500, 0.4, 250, 120, -20);
}
void Rumb02(Kit& k)
{
    Rumb(k, 1200, 79, 29, 260, 30, 2500, 0.6, 180, 180, -19);
}
// After the kick and rumble, a saturator at 60% mix and then the offset cut are added at the top
// level.
void Rumb03(Kit& k)
{
    Rumb(k, 750, 84, 36, 180, 18, 900, 0.2, 320, 90, -18);
    k.Saturator(nullptr, 50, 20, 20, 60);
    k.Equalizer(nullptr, {kOffsetCut});
}
// A top-level 40 Hz high-pass follows the kick and the rumble.
void Rumb04(Kit& k)
{
    Rumb(k, 1000, 81, 31, 200, 28, 2000, 0.85, 220, 140, -19);
    k.Filter(nullptr, PelvonarFilter::kHighPass, 40, 0.707, 0, 2, 100);
}
// The rumble is built inline here so that its last envelope pumps instead of ducking once. Its
// pitch, 86 → 52 → 38, matches the kick's.
void Rumb05(Kit& k)
{
    const double L = 1100;
    k.Length(L);
    RumbleKick(k, L, 86, 38, 160);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 86, kFast, kSettle}, {7, 52, 0.15, 0.85}, {60, 38}, {L, 38}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 0.12 * L, 0.0));
    k.Room(osc, 22, 1800, 0, 100);
    k.Distortion(osc, 0.5, 0.85, 100);
    k.Filter(osc, PelvonarFilter::kLowPass, 260, 1.0, 0, 2, 100);
    // Pumping: the rumble swells between the beats of a sixteenth grid.
    const double top = std::pow(10.0, -19.0 / 20.0);
    // The fifth value, 0.03, rounds each corner of the pumping.
    k.Envelope(osc, Ms(L, {{0, 0},
                           {110, 0},
                           {190, top, 0.3, 0.7, 0.03},
                           {300, 0.1 * top, 0.5, 0.5, 0.03},
                           {420, 0.9 * top, 0.3, 0.7, 0.03},
                           {560, 0.1 * top, 0.5, 0.5, 0.03},
                           {700, 0.7 * top, 0.3, 0.7, 0.03},
                           {850, 0.05 * top, 0.5, 0.5, 0.03},
                           {L, 0}}));
}
// This is the longest rumble: 1400 ms, a 3500 ms room and a 140 Hz low-pass.
void Rumb06(Kit& k)
{
    Rumb(k, 1400, 76, 28, 280, 35, 3500, 0.5, 140, 200, -20);
}
// The pitch curve holds 0 semitones until 200 ms and then falls straight to -5 at the end. It and
// the disperser are added at the top level after the kick and the rumble.
void Rumb07(Kit& k)
{
    const double L = 1000;
    Rumb(k, L, 82, 34, 210, 25, 1600, 0.55, 300, 130, -19);
    k.Pitch(nullptr, Ms(L, {{0, 0}, {200, 0, 0.5, 0.5}, {L, -5}}));
    k.Disperser(nullptr, 45, 40, 2000, 60);
}

// The whole sound is 160 ms. The pitch reaches 45 by 25 ms and ends at 43.
void Shorty(Kit& k)
{
    const double L = 160;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 96, kFast, kSettle}, {4, 60, 0.1, 0.9}, {25, 45}, {L, 43}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 0, 10, 0.15));
    k.Clipper(nullptr, -0.5, 100, 30);
    Out(k, L, 12, 0.15);
}

// A snare drum as taken at the kit: the batter head's tone and its first mode, the wires' rattle,
// the stick, and the room.
struct SnareTake
{
    double Ms;
    double Tone;    // the head's pitch (note)
    double WiresDb; // level of the wires
    double WiresHz; // their band's high-pass
    double WiresMs; // their decay
    // RoomMs is the room's time and RoomMix its mix in percent. Zero skips the room.
    double RoomMs, RoomMix;
};

// The head falls from Tone + 5 to Tone within 20 ms. Its mode runs 8 semitones above, at -6 dB.
// The wires are seeded noise at note 2, high-passed at WiresHz and low-passed at 11 kHz. The stick
// is a 3 ms click at 4 kHz.
SampleLibrary::Sample* RecordSnare(Kit& k, const std::string& name, const SnareTake& t)
{
    return k.Record(
        name, t.Ms,
        [&t](Kit& r)
        {
            const double L = t.Ms;
            PelvonarOscillator* head = SineBody(r, L, t.Tone + 5, t.Tone + 1, t.Tone, 4, 20);
            r.Envelope(head, Ms(L, {{0, 0}, {0.5, 1}, {70, 0, 0.1, 0.9}, {L, 0}}));
            PelvonarOscillator* mode = SineBody(r, L, t.Tone + 13, t.Tone + 9, t.Tone + 8, 4, 20);
            r.Envelope(mode, Ms(L, {{0, 0}, {0.5, 1}, {40, 0, 0.1, 0.9}, {L, 0}}));
            Kit::Level(mode, -6);
            PelvonarOscillator* wires = r.Oscillator(Ms(L, {{0, 2}, {L, 2}}));
            r.Waves(wires, {{WT::SeededNoise, 0.0, 1234}}, 0.0);
            // The wires rise in 1 ms, are at 0.7 by 12 ms and fall to silence at WiresMs.
            r.Envelope(wires, Ms(L, {{0, 0}, {1, 1}, {12, 0.7, 0.3, 0.7}, {t.WiresMs, 0, 0.1, 0.9}, {L, 0}}));
            r.Filter(wires, PelvonarFilter::kHighPass, t.WiresHz, 0.8, 0, 2, 100);
            r.Filter(wires, PelvonarFilter::kLowPass, 11000, 0.707, 0, 1, 100);
            Kit::Level(wires, t.WiresDb);
            Click(r, L, 3, 4000, -6);
            if (t.RoomMix > 0) r.Room(nullptr, 18, t.RoomMs, 0, t.RoomMix);
            Out(r, L, 0.3 * L, 0.45);
        });
}

// The head is at 54, which is F#3. The wires are at -3 dB above 2200 Hz and last 180 ms, with no
// room. The 260 ms take is played for 250 ms.
void Snare01(Kit& k)
{
    SampleLibrary::Sample* take = RecordSnare(k, "snare 01", {260, 54, -3, 2200, 180, 0, 0});
    const double L = 250;
    k.Length(L);
    k.Sampler(take);
    Out(k, L, 0.4 * L, 0.4);
}
// The head is at 60 with the wires at 0 dB above 3200 Hz for 120 ms. The 200 ms take is cut to 190
// ms.
void Snare02(Kit& k)
{
    // Tuned up, tight wires, a bright top.
    SampleLibrary::Sample* take = RecordSnare(k, "snare 02", {200, 60, 0, 3200, 120, 0, 0});
    const double L = 190;
    k.Length(L);
    k.Sampler(take);
    k.Equalizer(nullptr, {{5, 6000, 0.7, 4}, {6, 150, 0.707, 0}});
    Out(k, L, 0.4 * L, 0.35);
}
// The head is at 50 with the wires above 1600 Hz for 260 ms, and a 900 ms room at 24% mix. The 460
// ms take is played for 420 ms with light saturation.
void Snare03(Kit& k)
{
    // Tuned down, loose wires, a live room.
    SampleLibrary::Sample* take = RecordSnare(k, "snare 03", {460, 50, -2, 1600, 260, 900, 24});
    const double L = 420;
    k.Length(L);
    k.Sampler(take);
    k.Saturator(nullptr, 20, 0, 0, 50);
    Out(k, L, 0.35 * L, 0.45);
}

// After the drop, straight segments bounce the pitch 36 → 40 → 35 → 38 → 34 and let it settle on
// 33.
void Spring(Kit& k)
{
    const double L = 700;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(Ms(L, {{0, 69, kFast, kSettle},
                                                  {15, 45, 0.2, 0.8},
                                                  {80, 36, 0.5, 0.5},
                                                  {150, 40, 0.5, 0.5},
                                                  {230, 35, 0.5, 0.5},
                                                  {320, 38, 0.5, 0.5},
                                                  {420, 34, 0.4, 0.6},
                                                  {L, 33}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 1, 90, 0.55));
    k.Saturator(nullptr, 30, 0, 0, 100);
}

// The harmonics are at an octave, about an octave and a fifth (1902 cents) and two octaves, mixed
// at 60%.
void Telos(Kit& k)
{
    const double L = 340;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 93, kFast, kSettle}, {6, 53, 0.1, 0.9}, {45, 36}, {L, 36}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Harmonics(osc, {{1.0, 0}, {0.3, 1200}, {0.15, 1902}, {0.1, 2400}}, 60);
    k.Envelope(osc, Decay(L, 0, 30, 0.35));
    k.Equalizer(nullptr, {{5, 5000, 0.7, 4}});
    k.Clipper(nullptr, -1, 100, 25);
    Out(k, L, 35, 0.3);
}

// This recipe has no Out and no clipper. WithoutNoteEnvelope only sets the kit's OmitNoteEnvelope
// flag, which the document it writes reads.
void Thumb(Kit& k)
{
    const double L = 380;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(Ms(L, {{0, 57, 0.1, 0.9}, {20, 33, 0.3, 0.7}, {L, 31}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 4, 40, 0.4));
    k.Filter(nullptr, PelvonarFilter::kLowPass, 500, 0.707, 0, 1, 100);
    // The one preset that keeps no note envelope of its own.
    k.WithoutNoteEnvelope();
}

// The octave harmonic is mixed at 50%, and the saturator at 70% mix comes before a small room.
void Tulsi(Kit& k)
{
    const double L = 440;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 88, kFast, kSettle}, {7, 52, 0.15, 0.85}, {55, 35}, {L, 34}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Harmonics(osc, {{1.0, 0}, {0.25, 1200}}, 50);
    k.Envelope(osc, Decay(L, 0, 45, 0.45));
    k.Saturator(nullptr, 40, 0, 30, 70);
    k.Room(nullptr, 12, 300, 0, 10);
    Out(k, L, 50, 0.4);
}

// Waves sets the morph to 0, and Curve then gives the morph lane a curve in fractions of its
// range: 0.3 at the hit, 0.95 by 120 ms and 1.0 at the end.
void TweeterWall(Kit& k)
{
    const double L = 500;
    k.Length(L);
    PelvonarOscillator* osc =
        k.Oscillator(Ms(L, {{0, 96, kFast, kSettle}, {10, 55, 0.15, 0.85}, {70, 38}, {L, 38}}));
    k.Waves(osc, {{WT::Sine, 0.0}, {WT::Saw, 1.0}}, 0.0);
    // Bright saw at the hit, round sine by the tail (the curve's top is the first wave).
    Kit::Curve(osc->mWaveTableMorphLane, Ms(L, {{0, 0.3, 0.1, 0.9}, {120, 0.95}, {L, 1.0}}));
    k.Envelope(osc, Decay(L, 0, 50, 0.45));
    k.Distortion(nullptr, 0.3, 0.7, 100);
    k.Equalizer(nullptr, {{5, 8000, 0.7, 6}, {6, 30, 0.707, 0}});
    Out(k, L, 50, 0.4);
}

// The pitch stays at 31 until 400 ms and then climbs through 34 at 550 ms to 36 at the end.
void UpUp(Kit& k)
{
    const double L = 750;
    k.Length(L);
    PelvonarOscillator* osc = k.Oscillator(Ms(
        L,
        {{0, 69, kFast, kSettle}, {15, 40, 0.2, 0.8}, {100, 31}, {400, 31, 0.5, 0.5}, {550, 34}, {L, 36}}));
    k.Waves(osc, {{WT::Sine, 0.0}}, 0.0);
    k.Envelope(osc, Decay(L, 1, 100, 0.6));
    k.Saturator(nullptr, 30, 0, 0, 100);
}

// One row of the recipe table pairs the function that builds a preset in a kit with its one-line
// description.
struct Recipe
{
    void (*Build)(Kit&);
    const char* Summary;
};

// The array's size comes from the preset table. Entries pair with the table's rows only by
// position, so the two must keep the same order, and a list with more entries than the table does
// not compile.
const std::array<Recipe, kFactoryPresetTable.size()> kRecipes{{
    {A808, "sine A3 to F#1 in 80 ms, 1.4 s decay, light saturation"},
    {Acoustic01, "sampler: the instrument's own dry take of a kick drum with a wooden beater"},
    {Acoustic02, "sampler: its own take of a boomy kick in a live room, 70 Hz shelf"},
    {Acoustic03, "sampler: its own take of a felt-beater, damped kick, warm saturation"},
    {Basically, "sine G6 to A1 in 45 ms, saturated and clipped"},
    {BloomChord, "sine with fifth, octave and third harmonics, D2 tail, room"},
    {Bolder, "sine-square A6 to A1, heavy hard-clip distortion"},
    {Classic808, "soft sine-triangle E3 to A1, 0.9 s"},
    {Clutch, "sine G6 to C2, driven saturator and distortion, 6 kHz low-pass"},
    {Daft, "sine-triangle C6 to A1, saturated, resonant 2.5 kHz low-pass"},
    {DropClap, "sampler: its own take of four hand claps into a bright hall"},
    {Eight0Distorted, "808 body E4 to G1 with saturator, distortion and clipper"},
    {Eight0, "808 body E4 to G1 in 150 ms, 1.1 s"},
    {EnergyHop, "sine-triangle with a pitch lick C2 up to D#2 and back"},
    {Forget, "soft-attack sine E5 to G1, 900 Hz low-pass"},
    {Hood, "long sine C5 to E1, saturated, 60 Hz shelf"},
    {Letter, "tight sine A6 to A#1, light distortion, 35 Hz high-pass"},
    {Linder, "sine-triangle F5 to B1, touch of room"},
    {Nine0, "sine D4 to A1 in 30 ms with a high-passed noise click"},
    {Nob, "short sine C6 to C2, clipped"},
    {RapUp, "sine A4 to D#1, rising to F1 at the end"},
    {RaveHard, "sine-square A6 to C#2, hard distortion, long tail"},
    {Razor, "sine-saw C7 to D#2, distortion and dispersion"},
    {RedBlue, "sine A5 to A1, pressured saturation, room, 4 kHz low-pass"},
    {Rumb01, "A1 kick with a reverberated, driven 250 Hz rumble"},
    {Rumb02, "F1 kick with a long 180 Hz rumble"},
    {Rumb03, "C2 kick with a short saturated 320 Hz rumble"},
    {Rumb04, "G1 kick with a hard-driven rumble, high-passed"},
    {Rumb05, "D2 kick with a pumping rumble"},
    {Rumb06, "E1 kick with a deep 140 Hz rumble and a long room"},
    {Rumb07, "A#1 kick whose rumble falls five semitones, dispersed"},
    {Shorty, "very short sine C7 to G2"},
    {Snare01, "sampler: its own take of a snare, head F#3 with wires"},
    {Snare02, "sampler: its own take of a tuned-up, tight snare, bright shelf"},
    {Snare03, "sampler: its own take of a low snare with loose wires in a room"},
    {Spring, "sine A4 to A1 with a springing pitch"},
    {Telos, "sine A6 to C2 with harmonics and a bright shelf, clipped"},
    {Thumb, "soft sine A3 to G1, 500 Hz low-pass, no note envelope"},
    {Tulsi, "sine E6 to A#1 with octave harmonic, warm saturation"},
    {TweeterWall, "saw-bright hit morphing to sine, D2, 8 kHz shelf"},
    {UpUp, "sine A4 to G1 rising to C2 at the end"},
}};

} // namespace

void BuildRecipe(Kit& kit)
{
    // The kit's index selects the recipe, and at() throws std::out_of_range for an index beyond
    // the table.
    kRecipes.at(kit.Index).Build(kit);
}

const char* FactoryRecipeSummary(std::size_t index)
{
    // This uses the same index and bounds check as BuildRecipe, and returns a pointer to a string
    // literal.
    return kRecipes.at(index).Summary;
}

} // namespace ZADRIX::Factory
