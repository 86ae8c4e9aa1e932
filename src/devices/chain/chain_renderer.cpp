#include "devices/chain/chain_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <system_error>

#include "devices/chain/device_dsp.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/oscillogram_picture.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/chain/render_bound.h"
#include "devices/dsp/render_buffer.h"
#include "foundation/number_text.h"
#include "framework/shell/iplug_api_base.h"
#include "ui/hub.h"
#include "ui/notice.h"

namespace ZADRIX
{

namespace
{

PelvonarDevice* DeviceOfRow(const VarTable::VarPtr& row)
{
    if (!row || row->IsPlus || !row->RowPlane) return nullptr;
    return static_cast<PelvonarDevice*>(row->RowPlane.get());
}

std::shared_ptr<ChainProcessor::ProcItem> MakeItem(PelvonarDevice* device)
{
    auto item = std::make_shared<ChainProcessor::ProcItem>();
    item->mDevice = device;
    item->mDSP = device->mDSP;
    item->mName = device->Name();
    return item;
}

// A copy into a render buffer that keeps its storage (render_buffer.h).
void CopyRenderBuffer(std::vector<double>& to, const std::vector<double>& from)
{
    LetGoOfOversizedBuffer(to, from.size());
    to.assign(from.begin(), from.end());
}

// The render fills the storage of the hand-over's spare slot, which playback never reads, so that a
// sound lives in three buffers a channel (the one playing, the one handed over and the one being
// rendered), not four. A render buffer that holds more (one whose render was stopped) keeps its own.
void TakeSpareStorage(std::vector<double>& render, std::vector<double>& spare) noexcept
{
    if (spare.capacity() > render.capacity()) render.swap(spare);
    LetGoOfBuffer(spare);
}

void AddInto(std::vector<double>& sum, const std::vector<double>& signal)
{
    if (sum.size() < signal.size()) sum.resize(signal.size(), 0.0);
    for (std::size_t i = 0; i < signal.size(); ++i)
        sum[i] += signal[i];
}

} // namespace

// ---------------------------------------------------------------- processing tree

ChainProcessor::ChainProcessor() : mRoot(std::make_shared<ProcItem>())
{
    mRoot->mName = "init";
}

void ChainProcessor::BuildProcessingChain()
{
    mRoot->mChain.clear();
    mRoot->mBranches.clear();
    mLevels = 0;
    mWetLevels.clear();
    mBandLevels.clear();
    mPictures = 0;
    mRenderedDSPs.clear();
    if (mManager && mManager->mDeviceTable.Root) Visit(*mRoot, mManager->mDeviceTable.Root, 0);
    // Sized here, while no render runs: a render holds references into the levels above its own.
    mScratch.Levels.resize(mLevels);
}

RenderShape ChainProcessor::Shape(std::size_t record, std::size_t tail) const noexcept
{
    RenderShape shape;
    shape.Record = record;
    shape.Tail = tail;
    shape.WetLevels = static_cast<std::size_t>(std::count(mWetLevels.begin(), mWetLevels.end(), true));
    shape.BandLevels = static_cast<std::size_t>(std::count(mBandLevels.begin(), mBandLevels.end(), true));
    shape.Pictures = mPictures;
    for (const DeviceDSP* dsp : mRenderedDSPs)
        shape.StageWork = std::max(shape.StageWork, dsp->StageWorkBytes(record, record + tail));
    return shape;
}

void ChainProcessor::Visit(ProcItem& node, const VarTable::VarPtr& row, std::size_t depth)
{
    // The level the node's own devices work at when it is a device: its parent's.
    auto mark = [depth](std::vector<bool>& levels)
    {
        if (levels.size() < depth) levels.resize(depth, false);
        levels[depth - 1] = true;
    };
    auto appendDevices = [this, depth](ProcItem& to, const VarTable::VarList& rows)
    {
        for (const VarTable::VarPtr& child : rows)
            if (PelvonarDevice* device = DeviceOfRow(child))
            {
                mLevels = std::max(mLevels, depth + 1);
                to.mChain.push_back(MakeItem(device));
                ++mPictures;
                if (device->mDSP) mRenderedDSPs.push_back(device->mDSP);
                Visit(*to.mChain.back(), child, depth + 1);
            }
    };
    const VarTable::VarList* current = row->CurrentList();
    if (row->SubChains.size() < 2)
    {
        if (current) appendDevices(node, *current);
        if (depth > 0 && !node.mChain.empty()) mark(mWetLevels);
        return;
    }
    if (depth > 0)
    {
        mark(mBandLevels);
        mPictures += row->SubChains.size();
    }
    // Each sub-chain's devices are built once, into their branch; the node's own chain lists the
    // current sub-chain's nodes of that branch. Built a second time, every band split nested in
    // the current sub-chain would double the tree below it.
    bool currentIsABranch = false;
    node.mBranches.resize(row->SubChains.size());
    for (std::size_t g = 0; g < row->SubChains.size(); ++g)
    {
        auto branch = std::make_shared<ProcItem>();
        branch->mName = "ParallelChainRoot";
        branch->mIsParallelChainRoot = true;
        if (const auto& subChain = row->SubChains[g])
        {
            appendDevices(*branch, subChain->Vars);
            if (&subChain->Vars == current)
            {
                node.mChain = branch->mChain;
                currentIsABranch = true;
            }
        }
        node.mBranches[g] = std::move(branch);
    }
    if (!currentIsABranch && current) appendDevices(node, *current);
}

bool ChainProcessor::ProcessChain(std::size_t record)
{
    if (!mEngine) return false;
    std::fill(mEngine->mRenderL.begin(), mEngine->mRenderL.end(), 0.0);
    std::fill(mEngine->mRenderR.begin(), mEngine->mRenderR.end(), 0.0);
    mPictureFactor = PictureFactor(Shape(record, 0), mMaxPictureBytes);
    mKeptWork = 0;
    mLargestDeviceWork = 0;
    for (const DeviceDSP* dsp : mRenderedDSPs)
        mKeptWork += dsp->KeptWorkBytes();
    return RunNode(*mRoot, mEngine->mRenderL, mEngine->mRenderR, 0);
}

std::size_t ChainProcessor::KeepOrLetGo(DeviceDSP& dsp, std::size_t held) noexcept
{
    const std::size_t now = dsp.KeptWorkBytes();
    mLargestDeviceWork = std::max(mLargestDeviceWork, now);
    mKeptWork = mKeptWork - std::min(mKeptWork, held) + now;
    if (mKeptWork <= mMaxKeptWork) return now;
    dsp.LetGoOfKeptWork();
    const std::size_t left = dsp.KeptWorkBytes();
    mKeptWork -= now - left;
    return left;
}

bool ChainProcessor::RenderDeviceAlone(DeviceDSP& dsp, std::vector<double>& L, std::vector<double>& R)
{
    dsp.EvaluateLanes();
    std::vector<double> outL, outR;
    dsp.mOutL.swap(outL);
    dsp.mOutR.swap(outR);
    const bool rendered = dsp.Process_Single(L, R);
    if (rendered)
    {
        dsp.GainPanWidth(dsp.mOutL, dsp.mOutR);
        dsp.ApplyMixAttenuation(dsp.mOutL, dsp.mOutR);
        L.swap(dsp.mOutL);
        R.swap(dsp.mOutR);
    }
    dsp.mOutL.swap(outL);
    dsp.mOutR.swap(outR);
    return rendered;
}

bool ChainProcessor::RunNode(ProcItem& node, std::vector<double>& L, std::vector<double>& R,
                             std::size_t depth)
{
    if (node.mChain.empty()) return true;
    if (depth >= mScratch.Levels.size()) return false; // a tree the build did not size for
    Scratch::Level& level = mScratch.Levels[depth];
    for (const auto& child : node.mChain)
    {
        DeviceDSP* dsp = child ? child->mDSP : nullptr;
        if (!dsp) continue;
        const bool audible = mAnySolo ? dsp->mIsSolo : dsp->mIsOn;
        std::size_t kept = dsp->KeptWorkBytes();
        if (!child->mBranches.empty())
        {
            if (!RunBranches(*child, L, R, depth)) return false;
            if (audible) dsp->MixAudio(L, L, level.SumL, R, R, level.SumR);
            KeepOrLetGo(*dsp, kept);
            if (dsp->ShouldStop()) return false;
            continue;
        }
        dsp->EvaluateLanes();
        {
            // The chain's shared output, lent for the device's render and taken back before any other
            // device renders.
            const LentChannels lent(dsp->mOutL, dsp->mOutR, mScratch.OutL, mScratch.OutR);
            if (!dsp->Process_Single(L, R)) return false;
            dsp->GainPanWidth(dsp->mOutL, dsp->mOutR);
            dsp->ApplyMixAttenuation(dsp->mOutL, dsp->mOutR);
            MakeOscillogram(dsp->mNextDraw, dsp->mOutL, dsp->mOutR,
                            static_cast<std::size_t>(std::max(dsp->mSignalLength, 0)), mPictureFactor);
            dsp->mNextDrawFactor = mPictureFactor;
            dsp->mNextBandDraws.clear();
            dsp->mNextDrawReady = true;
            // Each pass over the whole signal is a step of the render (the device's stop question).
            if (dsp->ShouldStop()) return false;
            if (child->mChain.empty())
            {
                // Without children the device's result is its output as it stands.
                if (audible) dsp->MixAudio(L, L, dsp->mOutL, R, R, dsp->mOutR);
                KeepOrLetGo(*dsp, kept);
                if (dsp->ShouldStop()) return false;
                continue;
            }
            CopyRenderBuffer(level.WetL, dsp->mOutL);
            CopyRenderBuffer(level.WetR, dsp->mOutR);
        }
        if (dsp->ShouldStop()) return false;
        // Past the budget the device keeps nothing while its children render, not even its mix
        // lane: the mix evaluates that again. So a level holds its two channels alone.
        kept = KeepOrLetGo(*dsp, kept);
        if (!RunNode(*child, level.WetL, level.WetR, depth + 1)) return false;
        if (audible)
        {
            dsp->EvaluateMixLane();
            dsp->MixAudio(L, L, level.WetL, R, R, level.WetR);
        }
        KeepOrLetGo(*dsp, kept);
        if (dsp->ShouldStop()) return false;
    }
    return true;
}

bool ChainProcessor::RunBranches(ProcItem& item, std::vector<double>& L, std::vector<double>& R,
                                 std::size_t depth)
{
    DeviceDSP& dsp = *item.mDSP;
    Scratch::Level& level = mScratch.Levels[depth];
    const std::size_t length = std::max(static_cast<std::size_t>(std::max(dsp.mSignalLength, 0)) +
                                            static_cast<std::size_t>(std::max(dsp.mTailLength, 0)),
                                        L.size());
    LetGoOfOversizedBuffer(level.SumL, length);
    LetGoOfOversizedBuffer(level.SumR, length);
    level.SumL.assign(length, 0.0);
    level.SumR.assign(length, 0.0);

    // A soloed device with soloed devices directly in some branches hears only those branches.
    const std::size_t count = item.mBranches.size();
    auto marked = [&item](std::size_t i)
    {
        const auto& branch = item.mBranches[i];
        if (!branch) return false;
        return std::any_of(branch->mChain.begin(), branch->mChain.end(),
                           [](const auto& node) { return node && node->mDSP && node->mDSP->mIsSolo; });
    };
    bool anyMarked = false;
    if (dsp.mIsSolo)
        for (std::size_t i = 0; i < count; ++i)
            anyMarked = anyMarked || marked(i);

    dsp.mNextBandDraws.resize(count);
    dsp.mNextDrawFactor = mPictureFactor;
    for (std::size_t i = 0; i < count; ++i)
    {
        dsp.mChainIndex = static_cast<int>(i);
        {
            const LentChannels lent(dsp.mOutL, dsp.mOutR, mScratch.OutL, mScratch.OutR);
            if (!dsp.Process_Single(L, R))
            {
                dsp.mChainIndex = -1;
                return false;
            }
            // A band shows what the split gives it, before its own devices.
            MakeOscillogram(dsp.mNextBandDraws[i], dsp.mOutL, dsp.mOutR,
                            static_cast<std::size_t>(std::max(dsp.mSignalLength, 0)), mPictureFactor);
            CopyRenderBuffer(level.BranchL, dsp.mOutL);
            CopyRenderBuffer(level.BranchR, dsp.mOutR);
        }
        if (dsp.ShouldStop())
        {
            dsp.mChainIndex = -1;
            return false;
        }
        if (item.mBranches[i] && !RunNode(*item.mBranches[i], level.BranchL, level.BranchR, depth + 1))
        {
            dsp.mChainIndex = -1;
            return false;
        }
        if (!dsp.mIsSolo || !anyMarked || marked(i))
        {
            AddInto(level.SumL, level.BranchL);
            AddInto(level.SumR, level.BranchR);
        }
    }
    dsp.mChainIndex = -1;
    dsp.mNextDrawReady = true;
    // Its lanes act on what its bands sum to (its render of a band reads none of them): evaluated
    // once the bands have rendered, so that none is held for this render while they do.
    if (dsp.ShouldStop()) return false;
    dsp.EvaluateLanes();
    if (dsp.ShouldStop()) return false;
    dsp.GainPanWidth(level.SumL, level.SumR);
    dsp.ApplyMixAttenuation(level.SumL, level.SumR);
    return true;
}

// ---------------------------------------------------------------- render engine

AudioRenderEngine::AudioRenderEngine()
{
    mChainProcessor.mEngine = this;
}

int AudioRenderEngine::PeakIndex(const std::vector<double>& samples) noexcept
{
    int index = 0;
    double peak = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > peak)
        {
            peak = std::abs(samples[i]);
            index = static_cast<int>(i);
        }
    return index;
}

bool AudioRenderEngine::Render(DeviceManager* manager, int recordLength)
{
    // Reset first, so that a render that ends early never leaves an index of another render.
    mPeakIndexL = 0;
    mPeakIndexR = 0;
    const int tail = manager ? std::max(manager->mTailLength, 0) : 0;
    const std::size_t length =
        static_cast<std::size_t>(std::max(recordLength, 0)) + static_cast<std::size_t>(tail);
    // ProcessChain zeroes them.
    SizeRenderBuffer(mRenderL, length);
    SizeRenderBuffer(mRenderR, length);
    if (!mChainProcessor.ProcessChain(static_cast<std::size_t>(std::max(recordLength, 0)))) return false;
    mPeakIndexL = PeakIndex(mRenderL);
    mPeakIndexR = PeakIndex(mRenderR);
    return true;
}

// ---------------------------------------------------------------- render controller

Processor::Processor() = default;

Processor::~Processor()
{
    mStopRequested = true;
    WaitForRender();
}

void Processor::WaitForRender()
{
    if (mFuture.valid()) mFuture.wait();
}

bool Processor::StopCheck()
{
    if (mProgress) mProgress->fetch_add(1, std::memory_order_relaxed);
    if (mSynchronousRender.load(std::memory_order_acquire)) return false;
    if (!mStopRequested.load(std::memory_order_acquire)) return false;
    mResultWanted.store(false, std::memory_order_release);
    return true;
}

bool Processor::RenderTask(int recordLength)
{
    if (StopCheck()) return false;
    bool completed = false;
    try
    {
        completed = mEngine.Render(mManager, recordLength);
    }
    catch (...)
    {
        // A render that throws is dropped like a stopped one: its partial buffers never play.
        completed = false;
    }
    if (StopCheck()) completed = false;
    // The idle side hands the render over at once rather than at its next tick; the future is
    // ready a moment after this returns, and the pass waits for that moment.
    mTaskFinished.store(true, std::memory_order_release);
    if (mManager && mManager->mHub && mManager->mHub->PlugAPI) mManager->mHub->PlugAPI->WakeIdle();
    return completed;
}

RenderRequest* Processor::Request() const noexcept
{
    return mManager && mManager->mHub ? mManager->mHub->Request : nullptr;
}

void Processor::RequestRender()
{
    if (RenderRequest* request = Request()) mAsked.Join(request->Ask());
    StayRequested();
}

void Processor::StayRequested()
{
    mRenderRequested = true;
    if (mManager && mManager->mHub && mManager->mHub->PlugAPI) mManager->mHub->PlugAPI->AskForIdlePass();
}

void Processor::StopRender()
{
    mStopRequested = true;
    WaitForRender();
    mStopRequested = false;
    mRendering = false;
    if (!mTakenIn) return;
    mAsked.Join(std::move(mTakenIn));
    StayRequested();
}

void Processor::PublishNothing() noexcept
{
    mHandOver.PublishNothing();
    mHandedOverLength = -1;
    mHandedOverRate = 0.0;
}

void Processor::StartRender()
{
    mStopRequested = true;
    WaitForRender();
    mStopRequested = false;
    // The render takes in everything asked for so far, and what a stopped render was to take in.
    mTakenIn.Join(std::move(mAsked));
    mManager->SaveDeviceStates();
    // A sound whose own render would pass the bound is not rendered, and the notice says why. What
    // played was made at other settings (another length, rate or sound): playback goes silent
    // rather than play it as this sound. The next request (a shorter length) renders.
    const RenderShape shape =
        mEngine.mChainProcessor.Shape(static_cast<std::size_t>(std::max(mManager->mRecordLength, 0)),
                                      static_cast<std::size_t>(std::max(mManager->mTailLength, 0)));
    if (!SoundFitsTheBound(shape))
    {
        if (Hub* hub = mManager->mHub; hub && hub->Notices)
            hub->Notices->Show(SoundBeyondTheBoundNotice(shape, HubTiming(hub)));
        PublishNothing();
        mTakenIn.LetGo();
        return;
    }
    TakeSpareStorage(mEngine.mRenderL, mHandOver.WriterLeft().Samples);
    TakeSpareStorage(mEngine.mRenderR, mHandOver.WriterRight().Samples);
    mRendering = true;
    mTaskFinished.store(false, std::memory_order_relaxed);
    mRenderLength = mManager->mRecordLength;
    mRenderRate = 0.0;
    ReadHubSampleRate(mManager->mHub, mRenderRate);
    const int length = mRenderLength;
    try
    {
        mFuture = std::async(std::launch::async, [this, length] { return RenderTask(length); });
    }
    catch (const std::system_error&)
    {
        // No thread for the render: ask again at the next idle step.
        mFuture = {};
        mRendering = false;
        StayRequested();
    }
}

bool Processor::RenderSynchronously()
{
    if (!mManager) return false;
    mManager->TerminateProcessThread();
    const bool blocked = mAsyncBlocked;
    mAsyncBlocked = true;
    mManager->SaveDeviceStates();
    mSynchronousRender.exchange(true);
    bool completed = false;
    try
    {
        completed = mEngine.Render(mManager, mManager->mRecordLength);
    }
    catch (...)
    {
        completed = false;
    }
    mSynchronousRender.exchange(false);
    mAsyncBlocked = blocked;
    return completed;
}

Processor::Outcome Processor::Process()
{
    Outcome outcome;
    if (!mManager) return outcome;
    if (!mManager->mIsWaveDesignerChain && mManager->mMain)
        if (const DeviceManager* designer = mManager->mMain->WaveDesignerChain;
            designer && designer != mManager && designer->mProcessor.mRendering)
            return outcome;
    if (!mRenderRequested) return outcome;
    mRenderRequested = false;
    mResultWanted = true;

    if (!mRendering)
    {
        if (mManager->mChainView) mManager->mChainView->DataSize = &mManager->mRecordLength;
        if (mAsyncBlocked)
        {
            StayRequested();
            return outcome;
        }
        StartRender();
        if (!mRendering) return outcome;
    }
    if (!mResultWanted) return outcome;
    if (!mFuture.valid() || (mFuture.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
                             !mTaskFinished.load(std::memory_order_acquire)))
    {
        StayRequested();
        return outcome;
    }
    const bool completed = mFuture.get();
    if (!completed)
    {
        // Stopped or failed: nothing is handed over and nothing more comes of the asks it took in;
        // the next request renders afresh. What plays is not the sound in force: an activation
        // renders it again.
        mRendering = false;
        mTakenIn.LetGo();
        mHandedOverLength = -1;
        mHandedOverRate = 0.0;
        // What was asked for while it ran is rendered.
        if (mAsked) StayRequested();
        return outcome;
    }
    HandOver(outcome);
    return outcome;
}

void Processor::FadeTail(std::vector<double>& L, std::vector<double>& R, int recordLength,
                         double sampleRate) noexcept
{
    const std::size_t n = std::min({L.size(), R.size(), static_cast<std::size_t>(std::max(recordLength, 0))});
    if (n == 0 || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
    auto windowOf = [&](double ms)
    { return std::min(n, static_cast<std::size_t>(std::max(std::ceil(sampleRate * ms / 1000.0), 1.0))); };
    std::size_t e = windowOf(kTailFadeMs);
    double loudest = 0.0;
    for (std::size_t k = n - e; k < n; ++k)
        loudest = std::max({loudest, std::abs(L[k]), std::abs(R[k])});
    if (!(loudest < kQuietEnd))
    {
        if (!(std::max(std::abs(L[n - 1]), std::abs(R[n - 1])) > kNearZero)) return;
        e = windowOf(kLoudEndFadeMs);
    }
    const std::size_t first = n - e;
    const double d = e > 1 ? static_cast<double>(e - 1) : 1.0;
    for (std::size_t k = first; k < n; ++k)
    {
        const double f = 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(k - first) / d));
        L[k] *= f;
        R[k] *= f;
    }
}

void Processor::HandOver(Outcome& outcome)
{
    mRendering = false;
    AudioData& left = mHandOver.WriterLeft();
    AudioData& right = mHandOver.WriterRight();
    left.Samples.swap(mEngine.mRenderL);
    right.Samples.swap(mEngine.mRenderR);
    left.PeakIndex = mEngine.mPeakIndexL;
    right.PeakIndex = mEngine.mPeakIndexR;
    auto magnitudeAt = [](const std::vector<double>& samples, int index)
    {
        return index >= 0 && static_cast<std::size_t>(index) < samples.size()
                   ? std::abs(samples[static_cast<std::size_t>(index)])
                   : 0.0;
    };
    mPeak = std::max(magnitudeAt(left.Samples, left.PeakIndex), magnitudeAt(right.Samples, right.PeakIndex));

    // The tail was rendered so the record's end sounds right; it is never played.
    const std::size_t record = static_cast<std::size_t>(std::max(mRenderLength, 0));
    left.Samples.resize(record, 0.0);
    right.Samples.resize(record, 0.0);

    for (PelvonarDevice* device : mManager->GetAllDevices())
        device->mAfterProcessFunc();
    mHandOver.SetWriterPeak(mPeak);
    double sampleRate = 0.0;
    ReadHubSampleRate(mManager->mHub, sampleRate);
    FadeTail(left.Samples, right.Samples, mRenderLength, sampleRate);
    MarkSilentTail(left, right, mPeak);
    // Heard first, drawn afterwards: the published buffers are only read from here on, by the
    // audio thread and by the drawing below, and the writer's next slot is another one.
    mHandOver.Publish();
    mHandedOverLength = mRenderLength;
    mHandedOverRate = mRenderRate;
    // What the render took in plays now.
    mTakenIn.LetGo();
    PelvonarDevice::CopyToDrawAudio(mDrawAudio, left.Samples, right.Samples, mRenderLength);
    mDrawAudioChanged = true;
    mManager->TakeRenderedPictures();
    mManager->CopyAudioToDataDrawers();
    outcome.HandedOver = true;
    AudioReady();

    // A device edited while the render ran renders again at once.
    for (PelvonarDevice* device : mManager->GetRenderedDevices())
        if (device->mDSP && !device->mDSP->mIsEqual(device))
        {
            StartRender();
            StayRequested();
            return;
        }
    // What was asked for while it ran changed nothing it did not render: a change of the sound stops
    // the render that runs (a load, a new length) or shows in a device (above).
    mAsked.LetGo();
    outcome.Settled = true;
}

} // namespace ZADRIX
