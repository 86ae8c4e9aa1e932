#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "devices/chain/device_automation.h"

namespace ZADRIX
{

class PelvonarDevice;
class DeviceDSP;

// The part of a render object that the change test and the snapshot of a device type go through.
struct DeviceDSPState
{
    DeviceDSP* mDSP = nullptr;                           // the render object this part belongs to
    std::function<bool(PelvonarDevice*)> mIsEqualFunc;   // the device type's own change test, asked last
    std::function<void(PelvonarDevice*)> mSaveStateFunc; // the device type's own snapshot

    // Whether the device's current state equals its snapshot (idle thread, no render running).
    bool mIsEqual(PelvonarDevice* device) const;
};

// The render object of one device: the snapshot a render reads, the signal buffers, the render
// hook of the device type and the lane stages every device shares. Everything but SyncBaseState,
// the snapshot and mIsEqual runs on the chain's render worker.
class DeviceDSP : public DeviceDSPState
{
  public:
    using State = DeviceDSPState;
    using LaneState = DeviceAutomation::State;

    // The gain law of the lanes: exp(dB x ln(10) / 20).
    static constexpr double kLnTenOverTwenty = 0.1151292546497;
    // A curve value v in 0..1 stands for v x 60 - 30 dB.
    static constexpr double kCurveDbRange = 60.0;
    static constexpr double kCurveDbOffset = -30.0;
    // A channel below this magnitude counts as exactly 0 in the width stage.
    static constexpr double kSilentChannel = 1e-9;

    DeviceDSP();
    virtual ~DeviceDSP();
    DeviceDSP(const DeviceDSP&) = delete;
    DeviceDSP& operator=(const DeviceDSP&) = delete;

    // Installs the stop check and takes the base snapshot (idle thread, no render running).
    void SyncBaseState(PelvonarDevice* device);
    // Samples every lane curve that the render reads at mSignalLength points.
    void EvaluateLanes();
    // The same for the mix lane ("Mix-Vol") alone, where it was let go since (LetGoOfKeptWork).
    void EvaluateMixLane();
    // Renders the device on L and R (resized to the render length) into the output buffers; an
    // effect's hook reads L and R as its mInL and mInR. False when the render was stopped.
    bool Process_Single(std::vector<double>& L, std::vector<double>& R);
    // The gain (effects), pan and width lanes, in place; R is first resized to L's length.
    void GainPanWidth(std::vector<double>& L, std::vector<double>& R) const noexcept;
    // The "Mix-Vol" lane, in place: the effect's mix or the generator's volume.
    void ApplyMixAttenuation(std::vector<double>& L, std::vector<double>& R) const noexcept;
    // Mixes a result (wet) into the signal it was made from (dry): an effect by its mix, a
    // generator by adding. out and dry may be the same list.
    void MixAudio(std::vector<double>& outL, std::vector<double>& dryL, std::vector<double>& wetL,
                  std::vector<double>& outR, std::vector<double>& dryR, std::vector<double>& wetR) const;
    // True when a stop of the render is requested; render hooks poll it and return early.
    bool ShouldStop() const { return mShouldStop && mShouldStop(); }

    // --- pure laws of the stages, so that they can be checked without a render ---
    static double DbToFactor(double db) noexcept { return std::exp(db * kLnTenOverTwenty); }
    static double CurveToDb(double fraction) noexcept { return fraction * kCurveDbRange + kCurveDbOffset; }
    // The balance law: both factors are 1 at the centre (p = 0), one side falls to 0 at the far side.
    static void PanFactors(double pan, double& left, double& right) noexcept;
    // Mid/side width w (0 mono, 1 unchanged) on one stereo sample.
    static void ApplyWidth(double width, double& left, double& right) noexcept;

    int mChainIndex = -1; // parallel branch being rendered, -1 outside
    // The device's oscillogram of its last handed-over render: one value a sample of the record
    // (mDrawFactor 1), or the minimum and maximum of each run of mDrawFactor samples in turn, when
    // the chain's pictures would pass their budget (render_bound.h). A band split shows its
    // current band's, and keeps every band's in mBandDraws.
    std::vector<double> mDrawAudio;
    std::size_t mDrawFactor = 1;
    std::vector<std::vector<double>> mBandDraws;
    // The same made by the running render (on its worker), taken over by the hand-over.
    std::vector<double> mNextDraw;
    std::size_t mNextDrawFactor = 1;
    std::vector<std::vector<double>> mNextBandDraws;
    bool mNextDrawReady = false; // the running or last render made the pictures above
    bool mIsEffect = true;       // false for generators, which produce signal
    // The render hook reads mInL and mInR. A hook that works on its output in place clears it,
    // and the render lends it nothing; generators never read what they receive.
    bool mReadsInput = true;
    std::function<bool()> mShouldStop;
    std::function<void()> ThreadStopAction = [] {};
    std::function<void()> ProcessThread = [] {};         // the device type's render: fills mOutL and mOutR
    std::vector<std::shared_ptr<LaneState>> mLaneStates; // one per lane, in the device's lane order
    std::vector<double> mOutL, mOutR; // the chain's, lent for the device's render; empty otherwise
    std::vector<double> mInL, mInR;   // the signal it renders from, lent for its hook; empty otherwise
    int mSignalLength = 0;            // record length, samples
    bool mIsWaveDesignerChain = false;
    int mTailLength = 0; // samples rendered after the record
    double mSampleRate = 0.0;
    // Audibility switches as they were when the render started, so the worker never reads the
    // live switches that the user interface changes.
    bool mIsOn = true;
    bool mIsSolo = false;

    // What a render needs only while it runs (mInL, mInR, mOutL and mOutR among them) is the
    // chain's, lent to the device for its render (ChainProcessor::Scratch). What the device keeps
    // from one render to the next only so that the next reuses its storage (the lanes' evaluated
    // curves and what the device type works in) is counted here, and let go when the chain's
    // devices keep more than their budget (render_bound.h); the next render sizes it again.
    std::size_t KeptWorkBytes() const noexcept;
    void LetGoOfKeptWork() noexcept;
    // The most the device's render holds beyond the chain's buffers while it runs, where that follows
    // the record (lanes are evaluated over it) and the length it renders (record and tail), from its
    // snapshot: its lanes that follow curves and its type's own work (TypeStageWorkBytes). The
    // account's stage work (render_bound.h); what does not follow the length is left out.
    std::size_t StageWorkBytes(std::size_t record, std::size_t length) const noexcept;

  protected:
    // The device type's part of the above: its own buffers sized by the render's length.
    virtual std::size_t TypeWorkBytes() const noexcept { return 0; }
    virtual void LetGoOfTypeWork() noexcept {}
    // The device type's part of StageWorkBytes: what its render holds at most, those buffers among it.
    virtual std::size_t TypeStageWorkBytes(std::size_t length) const noexcept { return 0; }

  private:
    const LaneState* Lane(std::size_t index) const noexcept;
    // Samples one lane's curve at mSignalLength points.
    void EvaluateLane(LaneState& state) const;
};

// The unchanged test a render part installs as mIsEqualFunc: its own comparison (IsEqual) of the
// device the chain asks about. No device, or one of another kind, counts as changed: the part's copy
// says nothing about it, and a render too many costs less than a stale one.
template <class Device, class Render>
std::function<bool(PelvonarDevice*)> UnchangedTestOf(const Render& render)
{
    return [&render](PelvonarDevice* asked)
    {
        Device* device = dynamic_cast<Device*>(asked);
        return device != nullptr && render.IsEqual(*device);
    };
}

} // namespace ZADRIX
