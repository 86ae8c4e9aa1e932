// One oscillator in a headless main chain: a record of 4800 samples at 48 kHz with the chain's tail
// of 2001, a one-wave sine table and the main object's global phase start.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/kept_device.h"
#include "devices/oscillator/oscillator_model.h"

namespace ZADRIX::test
{

struct OscillatorFixture : ChainFixture
{
    static constexpr int kRecord = 4800;
    static constexpr int kTail = 2001;

    explicit OscillatorFixture(int record = kRecord) : ChainFixture(record)
    {
        // The chain's stand-in devices leave: the oscillator is itself, and the envelope and the
        // band split are kept as stored, as they are until their classes exist.
        main.RegisterDeviceType<PelvonarOscillator>();
        main.RegisterDeviceType<KeptDevice<PelvonarDevice::kEnvelope>>();
        main.RegisterDeviceType<KeptDevice<PelvonarDevice::kMultiband>>();
        main.mTailLength = kTail;
        context.GlobalPhase = &globalPhase;
        osc = Add<PelvonarOscillator>();
        UseTable(*osc, {WaveTable::Sine});
    }

    // Replaces the table by one wave of each type, spread evenly over the morph range.
    static void UseTable(PelvonarOscillator& o, const std::vector<WaveTable::WaveFunctionType>& types)
    {
        o.mWaveTable.ClearWaves();
        for (std::size_t i = 0; i < types.size(); ++i)
            o.mWaveTable.AddWaveFunction(types.size() > 1 ? static_cast<double>(i) / (types.size() - 1) : 0.0,
                                         types[i], 888);
        o.mWaveTable.UpdateBufferedDSP();
    }

    // A pitch curve that holds one note over the whole sound.
    void SetFlatPitch(double note)
    {
        for (const auto& point : osc->mPitchCurve.Points)
            point->yperc = osc->CurveYOfNote(note);
        osc->mPitchCurve.SortAndRefresh();
    }

    // Every sample one render of the chain makes, the record and the tail, before the hand-over
    // cuts the tail off. Both channels must agree.
    std::vector<double> RenderAll()
    {
        main.SaveDeviceStates();
        if (!main.mProcessor.mEngine.Render(&main, main.mRecordLength)) return {};
        const std::vector<double>& left = main.mProcessor.mEngine.mRenderL;
        if (left != main.mProcessor.mEngine.mRenderR) return {};
        return left;
    }

    GlobalPhaseStart globalPhase;
    PelvonarOscillator* osc = nullptr;
};

// The frequency of a periodic signal from its rising zero crossings between from and to,
// interpolated between samples; 0 with fewer than two crossings.
inline double FrequencyByZeroCrossings(const std::vector<double>& s, std::size_t from, std::size_t to,
                                       double rate)
{
    std::vector<double> crossings = {};
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i)
        if (s[i - 1] < 0.0 && s[i] >= 0.0)
            crossings.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    if (crossings.size() < 2) return 0.0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

} // namespace ZADRIX::test
