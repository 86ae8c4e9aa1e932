/*
 * Builds one factory preset by driving a live instrument instance. A Kit adds devices to the main
 * chain and sets their lanes to fixed values or curves. Record can render a chain into a library
 * sample, and Document turns the finished state into a preset document. BuildFactoryPreset sets up
 * an instance at kBuildRate without the user's home, lets BuildRecipe fill a Kit, takes the
 * document and releases the instance. Device identities come from the preset index and recordings
 * are rounded to 24 bits, so repeated builds give identical text.
 */
#include "factory_presets/factory_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/saturator/saturator_model.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "presets/factory_preset_table.h"
#include "presets/preset_document.h"
#include "state/state_sections.h"

namespace ZADRIX::Factory
{

namespace
{

// The first element of that tag cut out of text, tags included.
std::string WithoutElement(std::string text, const std::string& tag)
{
    // Only the first opening tag is looked for, and its close is searched from there. If either
    // one is absent, the text comes back unchanged.
    const size_t start = text.find("<" + tag + ">");
    if (start == std::string::npos) return text;
    const std::string close = "</" + tag + ">";
    const size_t end = text.find(close, start);
    if (end == std::string::npos) return text;
    text.erase(start, end + close.size() - start);
    return text;
}

// Every second sample of the signal after a windowed-sinc low-pass just below the new Nyquist
// frequency, so nothing folds back.
std::vector<double> HalveRate(const std::vector<double>& in)
{
    // 63 taps, from -31 to 31. 0.45 of the new rate is 0.225 of the input rate, just under the new
    // Nyquist frequency of 0.25.
    constexpr int kHalf = 31;
    constexpr double kCutoff = 0.45; // of the new rate
    std::vector<double> taps(2 * kHalf + 1);
    double sum = 0.0;
    for (int k = -kHalf; k <= kHalf; ++k)
    {
        const double x = kCutoff * k;
        const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        // A Blackman window; it reaches zero at |k| = kHalf + 1 = 32, just past the last tap, so
        // the outermost taps are small but not zero.
        const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * k / (kHalf + 1)) +
                              0.08 * std::cos(2.0 * std::numbers::pi * k / (kHalf + 1));
        taps[static_cast<size_t>(k + kHalf)] = sinc * window;
        sum += sinc * window;
    }
    std::vector<double> out;
    // i steps by 2, so n input samples give ceil(n / 2) outputs; 5 gives 3, taken at 0, 2 and 4.
    for (size_t i = 0; i < in.size(); i += 2)
    {
        double v = 0.0;
        for (int k = -kHalf; k <= kHalf; ++k)
        {
            const long long j = static_cast<long long>(i) + k;
            // Taps that fall outside the input are skipped, but the sum below still divides by the
            // full tap sum, so the first and last outputs come out lower than the signal.
            if (j >= 0 && j < static_cast<long long>(in.size()))
                v += taps[static_cast<size_t>(k + kHalf)] * in[static_cast<size_t>(j)];
        }
        // Dividing by the tap sum gives a gain of 1 at zero frequency: a constant input, away from
        // the edges, passes unchanged.
        out.push_back(v / sum);
    }
    return out;
}

} // namespace

Kit::Kit(ZadrixPelvonar& main, std::size_t presetIndex) : Main(main), Index(presetIndex)
{
    // A Kit starts with the note envelope off; NoteEnvelope turns it on for recipes that want it.
    Main.EnvelopeModel.SetOnOff(false);
}

void Kit::Length(double ms)
{
    // Milliseconds become samples at the build rate; were that rate 48000, 250 ms would give
    // 12000.
    Main.Settings.ViewLoop.SetWorkAreaLength(kBuildRate / 1000.0 * ms, SampleLengthMod::kMilliseconds,
                                             Main.Engine.Sync.Timing(), 440.0);
    // The chain takes the length as the instrument's idle step gives it: its devices store it.
    Main.RecordLengthChanged(false);
}

void Kit::SetPoints(BezierChain& curve, const std::vector<CurvePoint>& points)
{
    BezierChain::PointVector made;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // End marks follow the order given here, not the order after SortAndRefresh, so points are
        // expected in order. A single point is both first and last; the last constructor flag is
        // the inverse of the mark.
        const bool end = i == 0 || i + 1 == points.size();
        const CurvePoint& p = points[i];
        made.push_back(std::make_shared<BezierChain::SplinePoint>(p.X, p.Y, p.Bxp, p.Byp, end, false, !end));
        made.back()->smooth = p.Smooth;
    }
    curve.Points = std::move(made);
    curve.SortAndRefresh();
}

template <class T> T* Kit::Add(PelvonarDevice* parent)
{
    // The static_cast relies on AddDevice<T> having made a T.
    return static_cast<T*>(Main.MainChain.AddDevice<T>(-1, parent, false));
}

PelvonarOscillator* Kit::Oscillator(const std::vector<CurvePoint>& notes, PelvonarDevice* parent,
                                    double keyboardStart)
{
    auto* osc = Add<PelvonarOscillator>(parent);
    // Set before the notes are turned into curve heights, so CurveYOfNote runs with this start.
    osc->KBStartNote = keyboardStart;
    std::vector<CurvePoint> ys = notes;
    for (CurvePoint& p : ys)
        p.Y = osc->CurveYOfNote(p.Y);
    SetPoints(osc->mPitchCurve, ys);
    // The phase starts at 0 and is not inverted, until a recipe calls PhaseStart itself.
    PhaseStart(osc, 0.0, false);
    return osc;
}

void Kit::Waves(PelvonarOscillator* osc, const std::vector<Wave>& waves, double morph)
{
    // The list is cleared first, so the call replaces the waves. Library is then given to each
    // wave, and UpdateBufferedDSP rebuilds the audio-side copy from the finished list.
    osc->mWaveTable.ClearWaves();
    for (const Wave& w : waves)
        osc->mWaveTable.AddWaveFunction(w.Pos, w.Type, w.Seed);
    for (const auto& wave : osc->mWaveTable.Waves)
        wave->Library = osc->mWaveTable.Library;
    osc->mWaveTable.UpdateBufferedDSP();
    Static(osc->mWaveTableMorphLane, morph);
}

void Kit::Harmonics(PelvonarOscillator* osc, const std::vector<std::pair<double, double>>& harmonics,
                    double mixPercent)
{
    // Replaces the list; each pair is an amplitude and a detune in cents.
    osc->mHarmonics.List.clear();
    for (const auto& [amp, cents] : harmonics)
        osc->mHarmonics.List.push_back({amp, cents});
    Static(osc->mHarmoMixLane, mixPercent);
}

void Kit::PhaseStart(PelvonarOscillator* osc, double fraction, bool inverted)
{
    osc->PhaseStartPerc = fraction;
    osc->PhaseStartInverted = inverted;
}

void Kit::RootPoint(PelvonarOscillator* osc, int point)
{
    // The index counts the pitch curve's points as they stand after SortAndRefresh.
    osc->mRootNote.LinkedPoint = osc->mPitchCurve.Points.at(static_cast<size_t>(point));
}

PelvonarDevice* Kit::Envelope(PelvonarDevice* parent, const std::vector<CurvePoint>& gain)
{
    auto* env = Add<PelvonarEnvelope>(parent);
    SetPoints(env->mAmplitudeCurve, gain);
    return env;
}

PelvonarDevice* Kit::Distortion(PelvonarDevice* parent, double amount, double morph, double mixPercent)
{
    auto* d = Add<PelvonarDistortion>(parent);
    Static(d->mAmountLane, amount);
    Static(d->mMorphLane, morph);
    Level(d, mixPercent);
    return d;
}

PelvonarDevice* Kit::Saturator(PelvonarDevice* parent, double drive, double pressure, double shape,
                               double mixPercent)
{
    auto* s = Add<PelvonarSaturator>(parent);
    Static(s->mDriveLane, drive);
    Static(s->mPressureLane, pressure);
    Static(s->mShapeLane, shape);
    Level(s, mixPercent);
    return s;
}

PelvonarDevice* Kit::Clipper(PelvonarDevice* parent, double ceilingDb, double ratioPercent, double softness)
{
    auto* c = Add<PelvonarClipper>(parent);
    Static(c->mCeilingLane, ceilingDb);
    Static(c->mRatioLane, ratioPercent);
    Static(c->mSoftnessLane, softness);
    return c;
}

PelvonarDevice* Kit::Filter(PelvonarDevice* parent, int kind, double hz, double q, double gainDb, int order,
                            double mixPercent)
{
    auto* f = Add<PelvonarFilter>(parent);
    Static(f->mTypeLane, kind);
    // The lane stores hz in the filter's value form, mapped over its key range with A at 440 Hz;
    // order is set directly, not through a lane.
    Static(f->mFreqLane, PelvonarFilter::ValueOfFrequency(hz, PelvonarFilter::kLowestKey,
                                                          PelvonarFilter::kHighestKey, 440.0));
    Static(f->mQLane, q);
    Static(f->mFilterGainLane, gainDb);
    f->order = order;
    Level(f, mixPercent);
    return f;
}

PelvonarDevice* Kit::Room(PelvonarDevice* parent, double sizePercent, double timeMs, double preDelayMs,
                          double mixPercent)
{
    auto* r = Add<PelvonarRoom>(parent);
    Static(r->mSizeLane, sizePercent);
    Static(r->mReverbTimeLane, PelvonarRoom::ReverbTimeStored(timeMs));
    Static(r->mPreDelayLane, preDelayMs);
    Level(r, mixPercent);
    return r;
}

PelvonarDevice* Kit::Disperser(PelvonarDevice* parent, double amount, double lowHz, double highHz,
                               double mixPercent)
{
    auto* d = Add<PelvonarDisperser>(parent);
    // The amount, low and high frequencies go to lanes 0, 2 and 3; lane 1 keeps what the device
    // gave it.
    Static(d->mLanes[0], amount);
    Static(d->mLanes[2], lowHz);
    Static(d->mLanes[3], highHz);
    Level(d, mixPercent);
    return d;
}

PelvonarDevice* Kit::Pitch(PelvonarDevice* parent, const std::vector<CurvePoint>& semitones)
{
    auto* p = Add<PelvonarPitch>(parent);
    std::vector<CurvePoint> fractions = semitones;
    for (CurvePoint& c : fractions)
        c.Y = PelvonarPitch::SemitonesToStored(c.Y);
    Curve(p->mPitchLane, fractions);
    return p;
}

PelvonarDevice* Kit::Equalizer(PelvonarDevice* parent, const std::vector<Band>& bands)
{
    auto* eq = Add<PelvonarEQ>(parent);
    for (const Band& b : bands)
        eq->Bands().AddEQBand(b.Hz, static_cast<ZADRIX::Filter::eFilterType>(b.Type), b.Q, b.GainDb, b.Order,
                              false);
    return eq;
}

SampleLibrary::Sample* Kit::Record(const std::string& name, double ms,
                                   const std::function<void(Kit&)>& record)
{
    // Sets the length and lets the callback add the chain before rendering. The chain is deleted
    // after the render, so only the sample it left stays behind.
    Length(ms);
    record(*this);
    Processor& processor = Main.MainChain.mProcessor;
    processor.RenderSynchronously();
    const std::vector<double>& left = processor.mEngine.mRenderL;
    const std::vector<double>& right = processor.mEngine.mRenderR;
    // Cut to the shorter channel and to the record length, so a longer render does not reach the
    // take.
    const size_t n = std::min({left.size(), right.size(), static_cast<size_t>(Main.MainChain.mRecordLength)});
    std::vector<double> mono(n);
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        mono[i] = 0.5 * (left[i] + right[i]);
        peak = std::max(peak, std::fabs(mono[i]));
    }
    // Normalises the loudest sample to 0.9; a peak of 0.3 scales everything by 3. Silence has peak
    // 0 and stays all zeros, with no division.
    if (peak > 0.0)
        for (double& v : mono)
            v *= 0.9 / peak;
    Main.MainChain.DeleteAllDevices();
    // Kept at 24-bit resolution, as a recording is: the last bits of a render differ between an
    // optimised and an unoptimised build, and the stored take must be the same from both.
    std::vector<double> take = HalveRate(mono);
    for (double& v : take)
        v = std::round(v * 8388608.0) / 8388608.0;
    // Stored at half the build rate, which matches the halved sample count.
    return Main.SampleStore.AddSampleToLibrary(name, kBuildRate / 2.0, std::move(take), {});
}

PelvonarDevice* Kit::Sampler(SampleLibrary::Sample* sample, PelvonarDevice* parent)
{
    auto* sampler = Add<PelvonarSampler>(parent);
    sampler->SetSample(sample);
    return sampler;
}

void Kit::Static(DeviceAutomation* lane, double value)
{
    // With SetUseValue(true) the lane plays this fixed value; Curve below sets false and plays its
    // points instead.
    lane->Value = value;
    lane->SetUseValue(true);
}

void Kit::Curve(DeviceAutomation* lane, const std::vector<CurvePoint>& points)
{
    SetPoints(lane->Curve, points);
    lane->SetUseValue(false);
}

void Kit::Level(PelvonarDevice* device, double value)
{
    // Effects keep their mix as a fraction and show it in percent.
    const bool effect = device->mGainLane != nullptr;
    Static(device->mMixVolLane, effect ? value / 100.0 : value);
}

void Kit::Pan(PelvonarDevice* device, double pan)
{
    Static(device->mPanLane, pan);
}

void Kit::Width(PelvonarDevice* device, double percent)
{
    Static(device->mWidthLane, percent);
}

void Kit::NoteEnvelope(bool on)
{
    Main.EnvelopeModel.SetOnOff(on);
}

std::string Kit::Document()
{
    // Identities from the preset's place and the device's, so two builds store the same text; the
    // oscillogram views a device remembers follow its devices' new identities, and views of devices
    // that are gone (those of a recording) are dropped.
    std::map<std::string, std::string> renamed;
    size_t n = 0;
    const std::vector<PelvonarDevice*> devices = Main.MainChain.GetRenderedDevices();
    for (PelvonarDevice* device : devices)
    {
        // 16 hex digits and the terminating null.
        char id[17];
        // For preset index 3, the third device, with n at 2, gets fac7000000030002.
        std::snprintf(id, sizeof id, "%016llx",
                      0xfac7000000000000ull | (static_cast<unsigned long long>(Index) << 16) | n++);
        renamed[device->mDeviceID] = id;
        device->mDeviceID = id;
    }
    for (PelvonarDevice* device : devices)
    {
        auto& views = device->mViews.List;
        // Views of unknown devices are erased before remapping, so renamed[] only ever looks up
        // keys it holds and never inserts an empty one.
        std::erase_if(views, [&](const PelvonarDevice::View& v) { return !renamed.count(v.DeviceID); });
        for (PelvonarDevice::View& v : views)
            v.DeviceID = renamed[v.DeviceID];
    }
    // Stored as the instrument stores it after loading it: a value it keeps in another form
    // (an equaliser band's gain as a height) comes back from a load in that form's precision.
    Main.State.LoadState(Main.State.SaveState(kPresetStateText), kPresetLoad,
                         InstrumentState::LoadTiming::Now, false);
    // WorkPreset is always cut, and NoteEnvelope only when OmitNoteEnvelope is set; only the first
    // of each element goes.
    std::string state = WithoutElement(Main.State.SaveState(kPresetStateText), "WorkPreset");
    if (OmitNoteEnvelope) state = WithoutElement(state, "NoteEnvelope");
    const FactoryPresetEntry& entry = kFactoryPresetTable.at(Index);
    return MakePresetDocument({kFactoryVersion, kFactoryAuthor, entry.Tags, kFactoryDate}, state) + "\n";
}

WithoutHome::WithoutHome()
{
    // A variable that was set is saved and unset; one that was not set stays unset and is not
    // restored later.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
        if (const char* value = std::getenv(name))
        {
            Saved.emplace_back(name, value);
            ::unsetenv(name);
        }
}

WithoutHome::~WithoutHome()
{
    // Puts back each saved value, overwriting any value set since.
    for (const auto& [name, value] : Saved)
        ::setenv(name.c_str(), value.c_str(), 1);
}

std::string BuildFactoryPreset(std::size_t index)
{
    // Lives through the whole build, so the instance is made, filled and released with both
    // variables unset.
    const WithoutHome noHome;
    IPlugVST3* plug = MakePlug();
    std::string document;
    {
        // The rate every device renders at, as a host sets it up.
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512,
                                           kBuildRate};
        plug->setupProcessing(setup);
        ZadrixPelvonar& main = *static_cast<PelvonarRezi*>(plug)->GetMain();
        // Nothing of the user's (an options file) comes into a factory preset.
        main.Request.Take(main.ResetToInitPending).LetGo();
        // The instance's follower takes the set-up's rate and the processor's 120 beats per minute,
        // as at an activation: the lengths are worked out at them.
        main.Engine.Sync.SetProcessor(main.Processor);
        // The kit and the reference to main live inside this block, which ends before release.
        Kit kit(main, index);
        BuildRecipe(kit);
        document = kit.Document();
    }
    plug->release();
    return document;
}

} // namespace ZADRIX::Factory
