#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/render_bound.h"
#include "plugin/engine/render_hand_over.h"
#include "plugin/engine/render_request.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{

class DeviceManager;
class DeviceDSP;
class PelvonarDevice;
class AudioRenderEngine;

// The processing tree of one render, built from the device table before the render starts and
// run on the render worker.
class ChainProcessor
{
  public:
    struct ProcItem
    {
        PelvonarDevice* mDevice = nullptr; // null for a branch root and for the tree's root
        DeviceDSP* mDSP = nullptr;         // the device's render object; all the worker touches
        std::string mName; // the device plane's identifier; "ParallelChainRoot" for a branch root
        bool mIsParallelChainRoot = false;
        std::vector<std::shared_ptr<ProcItem>> mChain; // rendered one after the other on this node's signal
        std::vector<std::shared_ptr<ProcItem>>
            mBranches; // one branch root per sub-chain of a row with several
    };

    // Buffers a render needs only while it runs, shared by every device of the chain rather than
    // kept by each: what a device renders into (lent to each device for its own render, as its
    // mOutL and mOutR; what it renders from is the signal it is given, lent as its mInL and mInR),
    // and at each nesting level what a device's children or branches work on and what its branches
    // sum to. They keep their storage from render to render.
    struct Scratch
    {
        struct Level
        {
            std::vector<double> WetL, WetR;       // a device's result, which its children work on
            std::vector<double> BranchL, BranchR; // one branch's signal
            std::vector<double> SumL, SumR;       // the sum of a device's branches
        };
        std::vector<double> OutL, OutR;
        std::vector<Level> Levels; // one per nesting level of the tree's devices
    };

    ChainProcessor();

    // Rebuilds the tree from the chain's table (idle thread, no render running).
    void BuildProcessingChain();
    // The built tree's shape at a record and tail length (render_bound.h).
    RenderShape Shape(std::size_t record, std::size_t tail) const noexcept;
    // Zeroes the engine's render buffers and runs the tree on them, its pictures at a record of
    // that many samples; false when stopped.
    bool ProcessChain(std::size_t record);
    // Renders one device on its own, from its last snapshot, as the chain renders it (its lanes'
    // gain, pan, width and mix included, before its children) on the signal in L and R, which
    // receive its output: what it made in the last render, given what it received then (a
    // generator's input does not matter). False when stopped. Idle thread, no render running.
    static bool RenderDeviceAlone(DeviceDSP& dsp, std::vector<double>& L, std::vector<double>& R);

    DeviceManager* mManager = nullptr;
    AudioRenderEngine* mEngine = nullptr;
    std::shared_ptr<ProcItem> mRoot;
    bool mAnySolo = false; // the chain's any-solo switch as it was when the render started
    Scratch mScratch;
    // What the devices may keep from one render to the next before they let go of it
    // (kMaxKeptWorkBytes; a test sets less), and what they keep now, counted as the render goes.
    std::size_t mMaxKeptWork = kMaxKeptWorkBytes;
    std::size_t mKeptWork = 0;
    std::size_t mMaxPictureBytes = kMaxPictureBytes; // the budget of the devices' pictures
    // The most one device held of what it keeps between renders in the last render, before it let go
    // of it: what a render holds beyond its account for a moment.
    std::size_t mLargestDeviceWork = 0;
    std::size_t mPictureFactor = 1; // samples a picture value stands for in the running render

  private:
    // Builds the devices of row's sub-chains under node; they nest depth deep.
    void Visit(ProcItem& node, const VarTable::VarPtr& row, std::size_t depth);
    // Runs the devices of node's chain, which nest depth deep, on L and R.
    bool RunNode(ProcItem& node, std::vector<double>& L, std::vector<double>& R, std::size_t depth);
    // Runs the branches of a device depth deep; their mixed sum is left in that level's SumL, SumR.
    bool RunBranches(ProcItem& item, std::vector<double>& L, std::vector<double>& R, std::size_t depth);
    // After a device's own render (before its children render), and after its mix into the
    // signal: counts what it keeps, up from `held` (what it kept before), and lets go of it beyond
    // the budget. What it keeps now.
    std::size_t KeepOrLetGo(DeviceDSP& dsp, std::size_t held) noexcept;

    std::size_t mLevels = 0;               // nesting levels of the tree being built
    std::vector<bool> mWetLevels;          // ... at which a device has children
    std::vector<bool> mBandLevels;         // ... at which a device splits into bands
    std::size_t mPictures = 0;             // oscillograms the tree's render makes
    std::vector<DeviceDSP*> mRenderedDSPs; // every device the render runs, each once
};

// The render buffers of a chain and the tree that fills them.
class AudioRenderEngine
{
  public:
    AudioRenderEngine();

    // Renders the record length plus the chain's tail into mRenderL and mRenderR; false when
    // the render was stopped (the buffers then hold a partial render).
    bool Render(DeviceManager* manager, int recordLength);

    // Index of the first sample of largest magnitude, 0 for an empty or silent buffer.
    static int PeakIndex(const std::vector<double>& samples) noexcept;

    std::vector<double> mRenderL, mRenderR;
    int mPeakIndexL = 0;
    int mPeakIndexR = 0;
    ChainProcessor mChainProcessor;
};

// The render controller of one chain: starts one asynchronous render for any number of requests,
// hands a finished render over to playback through the race-free slot exchange, and renders
// again at once when a device changed while the last render ran. Everything but the render task
// runs on the idle thread.
class Processor
{
  public:
    // What one Process step did, for the owner's follow-up work.
    struct Outcome
    {
        bool HandedOver = false; // a new render went to playback
        bool Settled = false;    // ... and no device changed meanwhile, so no further render started
    };

    // Faded when its peak stays below -30 dB: the last 10 ms of the record.
    static constexpr double kQuietEnd = 0.03162277660168379;
    static constexpr double kTailFadeMs = 10.0;
    // A louder end (a reverb's or a disperser's tail cut at the record's end) that stops off
    // zero would click at every note: its last 3 ms are faded instead.
    static constexpr double kNearZero = 0.001;
    static constexpr double kLoudEndFadeMs = 3.0;

    Processor();
    ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // The render step of the idle step.
    Outcome Process();
    // The stop check that the chain's render objects poll on the worker: true when a stop is
    // requested outside a synchronous render; it then drops the render's result.
    bool StopCheck();
    // Renders the chain on the calling thread (the wave designer's render); no hand-over.
    // False when the render failed.
    bool RenderSynchronously();
    // Blocks until the render task, if any, has ended (offline hosts, tests).
    void WaitForRender();
    // Whether a hand-over waits for the audio thread.
    bool NewRenderReady() const noexcept { return mHandOver.NewReady(); }
    // The render request: marks a render as requested, asks for it at the instance's RenderRequest
    // (counted there, so an offline block waits for it; held until the render that takes it in is
    // handed over) and asks for an idle pass at once to start it (from inside a pass, the next pass
    // starts it).
    void RequestRender();
    // Stops the render that runs and waits for it; what it was to take in, the next render takes in,
    // which stays asked for.
    void StopRender();
    // Hands over no sound in place of the kick that plays (RenderHandOver::PublishNothing): it was
    // made at other settings (another rate or length), or the sound in force is not rendered.
    void PublishNothing() noexcept;
    // Whether the kick handed over was rendered at this rate and record length (nothing was handed
    // over in its place since). Idle side.
    bool HandedOverAt(double sampleRate, int recordLength) const noexcept
    {
        return mHandedOverRate == sampleRate && mHandedOverLength == recordLength;
    }

    // Raised cosine over the last 10 ms of the record (all of it when shorter), ending at exactly
    // 0, when that part is quiet; over the last 3 ms when it is loud and its last sample is not
    // near 0.
    static void FadeTail(std::vector<double>& L, std::vector<double>& R, int recordLength,
                         double sampleRate) noexcept;

    // Asks for a render; an idle pass is asked for at once to start it (see RequestRender).
    std::function<void()> UpdateKick = [this] { RequestRender(); };
    std::function<void()> AudioReady = [] {};

    RenderHandOver mHandOver; // the three-slot racks of both channels and their players
    AudioRenderEngine mEngine;
    DeviceManager* mManager = nullptr;
    bool mRenderRequested = false;
    double mPeak = -DBL_MAX;   // largest magnitude of the last handed-over render, tail included
    bool mRendering = false;   // a render was started and its result not yet taken
    std::future<bool> mFuture; // true when the render ran to its end
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mSynchronousRender{false};
    std::atomic<bool> mResultWanted{true};
    std::atomic<bool> mTaskFinished{false}; // the render task has done its work (its future follows)
    // Counts each question StopCheck is asked, a render's steps, for whoever waits for the render
    // (not owned; may be null).
    std::atomic<std::uint64_t>* mProgress = nullptr;
    bool mAsyncBlocked = false;
    std::vector<double> mDrawAudio; // one-channel waveform of the last handed-over render (main view)
    bool mDrawAudioChanged = false; // set with each new mDrawAudio; the view that draws it clears it

  private:
    void StartRender();
    bool RenderTask(int recordLength);
    void HandOver(Outcome& outcome);
    // The render stays asked for without a new ask: it runs, it starts again for a change made while
    // it ran, or it could not start yet.
    void StayRequested();
    RenderRequest* Request() const noexcept;

    RenderRequest::Hold mAsked;   // the asks the next render takes in
    RenderRequest::Hold mTakenIn; // the asks the running render takes in
    int mRenderLength = 0;        // record length of the running or finished render
    double mRenderRate = 0.0;     // ... and the host's rate it is made at
    int mHandedOverLength = -1;   // the record length of the kick handed over, -1 for none
    double mHandedOverRate = 0.0;
};

} // namespace ZADRIX
