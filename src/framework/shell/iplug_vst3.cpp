/*
 * Adapts one plug-in instance to VST3 as a single object that serves as both the audio component
 * and the edit controller, with one reference count and one state. Parameter IDs follow one
 * layout. The plug-in's own parameters use their indexes as IDs. Index NParams() is the bypass
 * parameter, and the MIDI controller proxies follow it. In process(), parameter changes and note
 * events become per-block MIDI lists sorted by offset, audio is rendered in pieces no longer than
 * the setup block size, a bypass fade is applied, and sent MIDI goes back out as VST3 events.
 * getState writes the serialized state plus a trailing int32 bypass flag, and setState reads it
 * all, checks it, then applies it with rollback on failure.
 */
#include "framework/shell/iplug_vst3.h"

#include "framework/graphics/igraphics.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX
{
namespace
{

// A state text may hold whole samples, but a stream longer than this is not ours.
constexpr int64 kMaxStateBytes = int64(1) << 30;
// Largest read into the chunk's free room in a single call of setState's open-ended read loop.
constexpr int32 kStateReadBlock = 16384;
// Size of the stack probe read used in setState when the chunk is full, so reaching the stream's
// end needs no growth.
constexpr int32 kStateProbeBytes = 4096;

// Fills a VST3 128-unit string: at most 127 units are written and a terminating zero always
// follows, so longer texts are cut. For example, the bytes C3 A9 give ((0x03) << 6) | 0x29 = 0xE9.
void CopyToString128(const std::string& text, String128 out)
{
    // Our texts are ASCII or Latin-1 compatible UTF-8; decode the two-byte forms, drop the rest.
    size_t o = 0;
    for (size_t i = 0; i < text.size() && o < 127; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // ASCII bytes map one to one. Lead bytes of three- and four-byte forms, and continuation
        // bytes on their own, match neither branch and are skipped.
        if (c < 0x80)
            out[o++] = static_cast<char16>(c);
        else if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
        {
            out[o++] =
                static_cast<char16>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        }
    }
    out[o] = 0;
}

// Reads at most 128 units and stops at the first zero. Any unit from 0x80 up becomes '?', so only
// ASCII text survives the conversion.
std::string FromUTF16(const TChar* text)
{
    std::string out;
    // A null host string gives an empty text.
    if (!text) return out;
    for (int i = 0; i < 128 && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Builds the title of a MIDI proxy parameter. The channel is zero-based and shown one-based, so
// channel 0 with controller 7 gives "Ch 1 CC 7". The aftertouch and pitch-bend controller numbers
// get names instead of a CC number.
std::string ProxyTitle(int channel, int controller)
{
    std::string title = "Ch " + std::to_string(channel + 1) + " ";
    if (controller == kAfterTouch) return title + "Channel Pressure";
    if (controller == kPitchBend) return title + "Pitch Bend";
    return title + "CC " + std::to_string(controller);
}

// Keeps an event offset inside the block. With nFrames 256, offset -3 becomes 0 and offset 300
// becomes 255. An empty block maps every offset to 0, so the clamp range never inverts.
int ClampOffset(int32 offset, int nFrames)
{
    if (nFrames <= 0) return 0;
    return std::clamp(static_cast<int>(offset), 0, nFrames - 1);
}

// Rounds a normalized value to 7 bits, for example 0.5 gives lround(63.5) = 64. Values outside
// 0..1 clamp to 0 or 127.
uint8_t To7Bit(double normalized)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(normalized * 127.0)), 0, 127));
}

} // namespace

// Every parameter holds its default before any host call or state restore can read it.
IPlugVST3::IPlugVST3(const Config& config) : IPlugAPIBase(config)
{
    for (int i = 0; i < NParams(); ++i)
        GetParam(i)->SetToDefault();
}

// Teardown runs in this order: editor views are closed, idle work is stopped, and only then are
// the held host references dropped.
IPlugVST3::~IPlugVST3()
{
    CloseViews();
    StopIdle();
    ReleaseHostInterfaces();
}

// The list is swapped out before the loop, so mViewLinks is already empty while each ClosePlugSide
// runs. Any change a view makes to the member therefore cannot disturb this iteration.
void IPlugVST3::CloseViews()
{
    const std::vector<ViewLink*> views = std::exchange(mViewLinks, {});
    for (ViewLink* view : views)
        view->ClosePlugSide();
}

// ---- FUnknown ---------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj)
{
    // A null out-pointer is refused before anything is written.
    if (!obj) return kInvalidArgument;
    void* found = nullptr;
    // FUnknown, IPluginBase and IComponent all resolve to the IComponent base, so the host sees
    // the same identity whichever of these it asks for.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, Steinberg::IPluginBase::iid) ||
        FUnknownPrivate::iidEqual(iid, IComponent::iid))
        found = static_cast<IComponent*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IEditController::iid))
        found = static_cast<IEditController*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IEditController2::iid))
        found = static_cast<IEditController2*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        found = static_cast<IMidiMapping*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    *obj = found;
    // A failed query leaves *obj null. A successful one hands out a new reference that the caller
    // must release.
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef()
{
    // A relaxed increment is enough because taking a reference publishes nothing. The new count is
    // returned.
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 PLUGIN_API IPlugVST3::release()
{
    // The acq_rel decrement makes writes made by other releasing threads visible to the thread
    // that deletes. Once the count reaches zero the object is gone, so only the local copy is
    // returned.
    const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// ---- IPluginBase --------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
    // One object is component and controller: a host that initialises both
    // halves calls this twice, and the second call must not restart anything.
    if (mInitialized) return kResultFalse;
    // The context gets its own reference, held until ReleaseHostInterfaces, and idle work starts
    // only on this first call.
    mInitialized = true;
    if (context)
    {
        context->addRef();
        mHostContext = context;
    }
    StartIdle();
    return kResultOk;
}

// Undoes initialize: clearing mInitialized lets a later initialize run again.
tresult PLUGIN_API IPlugVST3::terminate()
{
    StopIdle();
    ReleaseHostInterfaces();
    mInitialized = false;
    return kResultOk;
}

// Each held host reference is released once and nulled, so a second call (terminate followed by
// the destructor) releases nothing twice.
void IPlugVST3::ReleaseHostInterfaces()
{
    if (mComponentHandler2) mComponentHandler2->release();
    if (mComponentHandler) mComponentHandler->release();
    if (mHostContext) mHostContext->release();
    mComponentHandler2 = nullptr;
    mComponentHandler = nullptr;
    mHostContext = nullptr;
}

// ---- IComponent ---------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID)
{
    return kNotImplemented; // the component is its own controller
}

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode)
{
    return kNotImplemented;
}

// There is exactly one audio bus, an output, and no audio input. An event bus exists only in a
// direction the config enables MIDI for.
int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
    if (type == kAudio) return dir == kOutput ? 1 : 0;
    if (type == kEvent)
        return (dir == kInput && GetConfig().plugDoesMidiIn) ||
                       (dir == kOutput && GetConfig().plugDoesMidiOut)
                   ? 1
                   : 0;
    return 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    // Only index 0 of a bus that exists is valid. A bus count of 0 also refuses index 0.
    if (index != 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    bus = {};
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    if (type == kAudio)
    {
        // The channel count comes from the last accepted arrangement: 1 for mono, 2 for stereo.
        bus.channelCount = SpeakerArr::getChannelCount(mOutArrangement);
        CopyToString128("Output", bus.name);
    }
    else
    {
        // An event bus reports kMidiChannels channels.
        bus.channelCount = kMidiChannels;
        CopyToString128(dir == kInput ? "MIDI Input" : "MIDI Output", bus.name);
    }
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    // Only the audio output bus keeps state. Activating an event bus is accepted and changes
    // nothing.
    if (index != 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    if (type == kAudio && dir == kOutput)
    {
        mOutBusActive = state != 0;
        // A deactivated output counts as zero connected channels. The count is recomputed here and
        // in setBusArrangements, so it follows both the active flag and the arrangement.
        mOutChansConnected = OutputChannelCount();
    }
    return kResultOk;
}

int IPlugVST3::OutputChannelCount() const
{
    return mOutBusActive ? SpeakerArr::getChannelCount(mOutArrangement) : 0;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
    HostCallScope inHostCall;
    // mActive takes the new state before OnActivate runs. An exception from OnActivate is turned
    // into kResultFalse, but the state is not rolled back.
    mActive = state != 0;
    try
    {
        OnActivate(mActive);
    }
    catch (...)
    {
        return kResultFalse;
    }
    return kResultOk;
}

// The layout written here, the serialized state followed by one int32 bypass flag, is exactly what
// setState checks for.
tresult PLUGIN_API IPlugVST3::getState(IBStream* stream)
{
    if (!stream) return kInvalidArgument;
    HostCallScope inHostCall;
    HostStateCallGuard guard(*this);
    // If the guard cannot be taken within its timeout, the call fails before anything is written.
    if (!guard.TakeWithTimeout()) return kResultFalse;
    try
    {
        IByteChunk chunk;
        if (!SerializeState(chunk)) return kResultFalse;
        const int32 bypass = IsBypassed() ? 1 : 0;
        chunk.Put(&bypass);
        int32 done = 0;
        // A stream may accept fewer bytes than offered, so writing loops. A zero or negative count
        // is treated as failure so that a stalled stream cannot spin forever.
        while (done < chunk.Size())
        {
            int32 written = 0;
            if (stream->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk ||
                written <= 0)
                return kResultFalse;
            done += written;
        }
        return kResultOk;
    }
    catch (...)
    {
        return kResultFalse;
    }
}

// Reads the whole stream into a chunk, checks it, then applies it. Parameter values are put back
// if applying fails.
tresult PLUGIN_API IPlugVST3::setState(IBStream* stream)
{
    if (!stream) return kInvalidArgument;
    HostCallScope inHostCall;
    HostStateCallGuard guard(*this);
    if (!guard.TakeWithTimeout()) return kResultFalse;
    // Edits queued before the restore (an idle pass's load on its own thread) carry values the
    // restore replaces: a host given them after it would replay them over the restored ones. The
    // rest, and the restore's own news, go out on the run loop's next turn, after this call.
    FlushHostNotifications(true);
    // before is filled only just before applying. Until then it is empty, so restoreParams does
    // nothing for failures that come earlier.
    std::vector<double> before;
    auto restoreParams = [&]
    {
        for (size_t i = 0; i < before.size(); ++i)
            GetParam(static_cast<int>(i))->Set(before[i]);
    };
    try
    {
        IByteChunk chunk;
        // Every byte is read straight into the chunk, once, into memory not written before: a
        // stream that can tell its size fills a chunk of that size in one call; what follows
        // (all of a stream that cannot tell) goes into the chunk's free room, which grows
        // geometrically (a large block by moving its pages, not copying them). A chunk left full
        // is probed with a small read first, so the end of a stream costs no growth.
        int64 here = 0;
        // If the stream can report its position and its end, the remaining size is known and read
        // into a chunk of that size. The position is then moved back to where it was.
        int64 streamEnd = -1;
        if (stream->tell(&here) == kResultOk &&
            stream->seek(0, IBStream::kIBSeekEnd, &streamEnd) == kResultOk)
        {
            // If seeking back fails, the read position is unknown, so the restore stops.
            if (stream->seek(here, IBStream::kIBSeekSet, nullptr) != kResultOk) return kResultFalse;
            // More than kMaxStateBytes (1 << 30) remaining is refused before anything is
            // allocated.
            if (streamEnd - here > kMaxStateBytes) return kResultFalse;
            if (streamEnd > here)
            {
                const int size = static_cast<int>(streamEnd - here);
                chunk.ResizeForOverwrite(size);
                int done = 0;
                while (done < size)
                {
                    int32 got = 0;
                    if (stream->read(chunk.GetData() + done, size - done, &got) != kResultOk || got <= 0)
                        break;
                    // The min guards against a stream reporting more bytes than were asked for. A
                    // short or failed read leaves done below size, so the chunk is trimmed to what
                    // arrived and the loop below tries for the rest.
                    done += std::min(got, size - done);
                }
                chunk.Resize(done);
            }
        }
        // Reads until the stream reports failure or delivers no bytes.
        for (;;)
        {
            const int size = chunk.Size();
            int32 got = 0;
            // A full chunk would need to grow before a direct read, so a small probe goes to the
            // stack first and only what arrives is appended. For example, after a sized read of
            // 10000 bytes, a probe returning 0 ends the loop with no growth.
            if (chunk.Capacity() == size)
            {
                uint8_t probe[kStateProbeBytes];
                if (stream->read(probe, kStateProbeBytes, &got) != kResultOk || got <= 0) break;
                if (size + static_cast<int64>(got) > kMaxStateBytes) return kResultFalse;
                chunk.PutBytes(probe, std::min(got, kStateProbeBytes));
                continue;
            }
            // Otherwise the read goes straight into the free room, at most kStateReadBlock bytes
            // at a time, and the room left unused is trimmed off again.
            const int room = std::min(chunk.Capacity() - size, kStateReadBlock);
            chunk.ResizeForOverwrite(size + room);
            const bool read = stream->read(chunk.GetData() + size, room, &got) == kResultOk && got > 0;
            chunk.Resize(size + (read ? std::min(got, room) : 0));
            if (!read) break;
            if (chunk.Size() > kMaxStateBytes) return kResultFalse;
        }

        // The whole chunk is checked before anything is applied, so a refused
        // restore leaves the instrument exactly as it was.
        const int end = CheckStateChunk(chunk, 0);
        if (end < 0 || chunk.Size() - end < static_cast<int>(sizeof(int32))) return kResultFalse;

        before.resize(static_cast<size_t>(NParams()));
        for (int i = 0; i < NParams(); ++i)
            before[static_cast<size_t>(i)] = GetParam(i)->Value();
        // UnserializeState applies the state. If it fails, or the bypass flag cannot be read after
        // it, the captured values are put back.
        const int pos = UnserializeState(chunk, 0);
        int32 bypass = 0;
        if (pos < 0 || chunk.Get(&bypass, pos) < 0)
        {
            // The rollback only sets the values back; it sends no change notifications.
            restoreParams();
            return kResultFalse;
        }

        // After success, every parameter is announced as a preset recall to the instance and to
        // the UI, then OnRestoreState runs, and finally the host is asked to reread all values.
        mBypassed.store(bypass != 0);
        for (int i = 0; i < NParams(); ++i)
        {
            OnParamChange(i, kPresetRecall, -1);
            QueueParamChangeForUI(i, kPresetRecall);
        }
        OnRestoreState();
        Notify({HostNotification::kRestartParamValues, -1, 0.0});
        return kResultOk;
    }
    catch (...)
    {
        // The exception path rolls back too. If the exception came before the capture, before is
        // empty and nothing is set.
        restoreParams();
        return kResultFalse;
    }
}

// ---- IAudioProcessor ----------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    // Channel I/O "1-1 2-2": mono or stereo out; an input, if a host insists
    // on one, must match and is never read.
    if (numOuts != 1 || !outputs) return kResultFalse;
    // Exactly one output arrangement is accepted, mono or stereo. An input, if given, must equal
    // it, so a stereo input with a mono output is refused.
    const SpeakerArrangement out = outputs[0];
    if (out != SpeakerArr::kMono && out != SpeakerArr::kStereo) return kResultFalse;
    if (numIns > 1 || (numIns == 1 && (!inputs || inputs[0] != out))) return kResultFalse;
    mOutArrangement = out;
    // The accepted arrangement changes the connected channel count whenever the bus is active.
    mOutChansConnected = OutputChannelCount();
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    // Only output bus 0 has an arrangement.
    if (dir != kOutput || index != 0) return kInvalidArgument;
    arr = mOutArrangement;
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
    return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
    // A negative configured latency is reported as 0.
    return static_cast<uint32>(std::max(GetConfig().latency, 0));
}

uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
    return kNoTail;
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
    HostCallScope inHostCall;
    // 32-bit and 64-bit processing are both accepted. The rate must be positive and finite, and a
    // NaN rate fails the first test because every comparison with NaN is false.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
    if (!(setup.sampleRate > 0.0) || !std::isfinite(setup.sampleRate)) return kResultFalse;
    mSymbolicSampleSize = setup.symbolicSampleSize;
    mProcessMode = setup.processMode;
    mSampleRate = setup.sampleRate;
    // Hosts may send blocks above their own maximum; those are cut into pieces.
    const int blockSize = std::clamp(static_cast<int>(setup.maxSamplesPerBlock), 1, 1 << 16);
    // The block size is clamped to 1..65536, so a host maximum of 0 becomes 1 and 100000 becomes
    // 65536. The scratch holds four buffers of that size: two inputs and two outputs for
    // RenderPieces.
    mBlockSize = blockSize;
    mScratch.assign(static_cast<size_t>(blockSize) * 4, 0.0);
    return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
    HostCallScope inHostCall;
    OnProcessingChanged(state != 0);
    return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements()
{
    using R = IProcessContextRequirements;
    // Names the ProcessContext fields that UpdateTimeInfo reads, so the host fills them in.
    return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedTempo |
           R::kNeedTimeSignature | R::kNeedTransportState;
}

// Copies only the fields whose validity flag is set, and the other fields keep their values from
// earlier blocks. The sample position and the transport and loop flags are taken on every block.
void IPlugVST3::UpdateTimeInfo(const ProcessContext* context) noexcept
{
    if (!context) return;
    ITimeInfo& t = mTimeInfo;
    const uint32 state = context->state;
    if (state & ProcessContext::kTempoValid) t.mTempo = context->tempo;
    t.mSamplePos = static_cast<double>(context->projectTimeSamples);
    if (state & ProcessContext::kProjectTimeMusicValid) t.mPPQPos = context->projectTimeMusic;
    if (state & ProcessContext::kBarPositionValid) t.mLastBar = context->barPositionMusic;
    if (state & ProcessContext::kCycleValid)
    {
        t.mCycleStart = context->cycleStartMusic;
        t.mCycleEnd = context->cycleEndMusic;
    }
    if (state & ProcessContext::kTimeSigValid)
    {
        t.mNumerator = context->timeSigNumerator;
        t.mDenominator = context->timeSigDenominator;
    }
    t.mTransportIsRunning = (state & ProcessContext::kPlaying) != 0;
    t.mTransportLoopEnabled = (state & ProcessContext::kCycleActive) != 0;
}

bool IPlugVST3::IsMidiProxy(ParamID id)
{
    // Proxy IDs form one contiguous range, with each ID equal to kMidiProxyFirstID + channel *
    // kMidiProxyControllers + controller.
    return id >= kMidiProxyFirstID && id < kMidiProxyFirstID + kMidiChannels * kMidiProxyControllers;
}

// The list has room for kMaxMidiIn messages, and later ones are dropped. Each message records its
// arrival order, which process uses to break ties between equal offsets.
void IPlugVST3::AddMidiIn(const IMidiMsg& msg) noexcept
{
    if (mMidiInCount >= kMaxMidiIn) return;
    mMidiIn[static_cast<size_t>(mMidiInCount)] = {msg, mMidiInCount};
    ++mMidiInCount;
}

// For plug-in and bypass parameters only a queue's last point counts, giving one value per block.
// Every point of a proxy queue becomes its own MIDI message at its own offset.
void IPlugVST3::ReadParameterChanges(IParameterChanges* changes, int nFrames) noexcept
{
    if (!changes) return;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q)
    {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const int32 points = queue->getPointCount();
        if (points <= 0) continue;
        const ParamID id = queue->getParameterId();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (IsHostParam(id))
        {
            // The last point's offset, clamped into the block, tells OnParamChange where in the
            // block the change lands.
            if (queue->getPoint(points - 1, offset, value) != kResultOk) continue;
            const int idx = static_cast<int>(id);
            GetParam(idx)->SetNormalized(value);
            OnParamChange(idx, kHost, ClampOffset(offset, nFrames));
            QueueParamChangeForUI(idx);
        }
        else if (id == kBypassParamID)
        {
            // Bypass is on from 0.5 upward.
            if (queue->getPoint(points - 1, offset, value) == kResultOk) mBypassed.store(value >= 0.5);
        }
        else if (IsMidiProxy(id) && nFrames > 0)
        {
            // Decodes the ID, for example index 2 * kMidiProxyControllers + 7 gives channel 2 and
            // controller 7.
            const int index = static_cast<int>(id - kMidiProxyFirstID);
            const int channel = index / kMidiProxyControllers;
            const int controller = index % kMidiProxyControllers;
            for (int32 p = 0; p < points; ++p)
            {
                if (queue->getPoint(p, offset, value) != kResultOk) continue;
                // A NaN value becomes 0, and anything outside 0..1 is clamped.
                value = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
                IMidiMsg msg;
                msg.mOffset = ClampOffset(offset, nFrames);
                if (controller == kPitchBend)
                {
                    // The bend is 14 bits: 0.5 gives lround(8191.5) = 8192, so data1 = 8192 & 0x7F
                    // = 0 and data2 = 8192 >> 7 = 64, the centre.
                    const int bend = static_cast<int>(std::lround(value * 16383.0));
                    msg.mStatus = static_cast<uint8_t>(0xE0 | channel);
                    msg.mData1 = static_cast<uint8_t>(bend & 0x7F);
                    msg.mData2 = static_cast<uint8_t>(bend >> 7);
                }
                else if (controller == kAfterTouch)
                {
                    // Channel pressure carries its value in the first data byte only.
                    msg.mStatus = static_cast<uint8_t>(0xD0 | channel);
                    msg.mData1 = To7Bit(value);
                }
                else
                {
                    msg.mStatus = static_cast<uint8_t>(0xB0 | channel);
                    msg.mData1 = static_cast<uint8_t>(controller);
                    msg.mData2 = To7Bit(value);
                }
                AddMidiIn(msg);
            }
        }
    }
}

// Turns note-on, note-off and poly-pressure events into MIDI messages, masking the channel to 4
// bits and the pitch to 7 bits. Nothing is read when the config has no MIDI input.
void IPlugVST3::ReadInputEvents(IEventList* events, int nFrames) noexcept
{
    if (!events || !GetConfig().plugDoesMidiIn) return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event e{};
        if (events->getEvent(i, e) != kResultOk) continue;
        IMidiMsg msg;
        msg.mOffset = ClampOffset(e.sampleOffset, nFrames);
        switch (e.type)
        {
        case Event::kNoteOnEvent:
            // A velocity-0 note-on stays a note-on: the program decides what it means.
            msg.mStatus = static_cast<uint8_t>(0x90 | (e.noteOn.channel & 0x0F));
            msg.mData1 = static_cast<uint8_t>(e.noteOn.pitch & 0x7F);
            msg.mData2 = To7Bit(e.noteOn.velocity);
            break;
        case Event::kNoteOffEvent:
            msg.mStatus = static_cast<uint8_t>(0x80 | (e.noteOff.channel & 0x0F));
            msg.mData1 = static_cast<uint8_t>(e.noteOff.pitch & 0x7F);
            msg.mData2 = To7Bit(e.noteOff.velocity);
            break;
        case Event::kPolyPressureEvent:
            msg.mStatus = static_cast<uint8_t>(0xA0 | (e.polyPressure.channel & 0x0F));
            msg.mData1 = static_cast<uint8_t>(e.polyPressure.pitch & 0x7F);
            msg.mData2 = To7Bit(e.polyPressure.pressure);
            break;
        default:
            continue; // system-exclusive and expression events are not passed on
        }
        AddMidiIn(msg);
    }
}

// Looks ahead for any note-on whose velocity rounds above 0, which is the same test TakeOrPassOn
// uses. A velocity of 0.003 gives lround(0.381) = 0 and is not counted.
bool IPlugVST3::StartsANote(IEventList* events) noexcept
{
    if (!events || !GetConfig().plugDoesMidiIn) return false;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event e{};
        if (events->getEvent(i, e) == kResultOk && e.type == Event::kNoteOnEvent &&
            To7Bit(e.noteOn.velocity) > 0)
            return true;
    }
    return false;
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
    // BlockInside is built over mBlocksInside for this call's lifetime, and WaitForBlocksToLeave
    // spins until that counter is zero.
    const BlockInside inside(mBlocksInside);
    OnBlockEntered();
    const int nFrames = std::max(0, static_cast<int>(data.numSamples));
    // Before the offline wait: what the instance waits for may depend on the block's tempo.
    UpdateTimeInfo(data.processContext);
    // A block counts as offline if either the block itself or the setup says so.
    mOfflineBlock = data.processMode == kOffline || mProcessMode == kOffline;
    if (mOfflineBlock)
    {
        bool plays = true;
        try
        {
            // BeforeOfflineBlock learns whether this block would start a note. It returns false
            // only when the wait was ended.
            plays = BeforeOfflineBlock(StartsANote(data.inputEvents));
        }
        catch (...)
        {
            // The block plays what there is, as after a wait that ran out.
        }
        if (!plays)
        {
            // The host ended the wait: the block touches nothing of the instance (a teardown may be
            // freeing it), starts no note and leaves no key held.
            SilenceOutputs(data, nFrames);
            return kResultOk;
        }
    }
    mInBlock = true;
    // The per-block counts are reset on each block. Parameter changes are read even for an empty
    // block, while events, rendering and MIDI output need frames.
    mMidiOutCount = 0;
    mMidiInCount = 0;
    ReadParameterChanges(data.inputParameterChanges, nFrames);
    if (nFrames > 0)
    {
        ReadInputEvents(data.inputEvents, nFrames);
        // std::sort is not stable, so the arrival order breaks ties and keeps messages with equal
        // offsets in the order they came.
        std::sort(mMidiIn.begin(), mMidiIn.begin() + mMidiInCount,
                  [](const PendingMidi& a, const PendingMidi& b) {
                      return a.msg.mOffset != b.msg.mOffset ? a.msg.mOffset < b.msg.mOffset
                                                            : a.order < b.order;
                  });
        RenderPieces(data, nFrames);
        WriteMidiOut(data.outputEvents, nFrames);
    }
    mInBlock = false;
    return kResultOk;
}

// Zeroes every channel of every output bus in the block's sample size.
void IPlugVST3::SilenceOutputs(ProcessData& data, int nFrames) noexcept
{
    for (int32 b = 0; data.outputs && b < data.numOutputs; ++b)
    {
        AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels; ++c)
        {
            if (data.symbolicSampleSize == kSample64 && bus.channelBuffers64 && bus.channelBuffers64[c])
                std::fill(bus.channelBuffers64[c], bus.channelBuffers64[c] + nFrames, 0.0);
            else if (data.symbolicSampleSize != kSample64 && bus.channelBuffers32 && bus.channelBuffers32[c])
                std::fill(bus.channelBuffers32[c], bus.channelBuffers32[c] + nFrames, 0.0f);
        }
        // The silence mask sets one bit per channel, so 2 channels give (1 << 2) - 1 = 3. From 64
        // channels up, all bits are set, which avoids a shift by 64 or more.
        bus.silenceFlags = bus.numChannels >= 64 ? ~uint64(0) : (uint64(1) << bus.numChannels) - 1;
    }
}

// Yields in a loop until no process call is inside. It does nothing to keep new calls from
// entering.
void IPlugVST3::WaitForBlocksToLeave() const noexcept
{
    while (mBlocksInside.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

// Splits the block into pieces of at most GetBlockSize frames. For each piece it delivers that
// piece's MIDI, renders, fades for bypass and copies to float channels.
void IPlugVST3::RenderPieces(ProcessData& data, int nFrames) noexcept
{
    AudioBusBuffers* bus = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
    const bool is64 = data.symbolicSampleSize == kSample64;
    // Each lambda returns null for the other sample size or a missing channel, so every write
    // below touches only buffers in the block's own format.
    const int hostChannels = bus ? static_cast<int>(bus->numChannels) : 0;
    auto hostChannel32 = [&](int c) -> float* {
        return (bus && !is64 && bus->channelBuffers32 && c < hostChannels) ? bus->channelBuffers32[c]
                                                                           : nullptr;
    };
    auto hostChannel64 = [&](int c) -> double* {
        return (bus && is64 && bus->channelBuffers64 && c < hostChannels) ? bus->channelBuffers64[c]
                                                                          : nullptr;
    };
    // Every host channel starts silent; only the two we render are written afterwards.
    for (int c = 0; c < hostChannels; ++c)
    {
        if (float* p = hostChannel32(c)) std::fill(p, p + nFrames, 0.0f);
        if (double* p = hostChannel64(c)) std::fill(p, p + nFrames, 0.0);
    }
    // A zero mask tells the host that every channel may hold sound.
    if (bus) bus->silenceFlags = 0;

    const bool bypassed = IsBypassed();
    const int blockSize = GetBlockSize();
    if (!bypassed && mBypassFadedOut)
    {
        // What sounded before the bypass was forgotten: processing starts from silence.
        mBypassFadedOut = false;
        // The level jumps straight back to full, with no fade-in.
        mBypassLevel = 1.0;
    }
    // The last two conditions hold when setupProcessing never succeeded.
    if ((bypassed && mBypassFadedOut) || blockSize <= 0 || mScratch.empty())
    {
        // Bypassed (or never set up): silence, with the incoming MIDI passed straight through.
        for (int i = 0; i < mMidiInCount; ++i)
            SendMidiMsg(mMidiIn[static_cast<size_t>(i)].msg);
        return;
    }

    sample* scratch = mScratch.data();
    // Inputs point at the scratch's first two buffers, since there is no audio input. Outputs use
    // the host's 64-bit channels directly, or else the scratch's third and fourth buffers, for
    // example scratch + 1024 and scratch + 1536 when blockSize is 512.
    sample* inputs[2] = {scratch, scratch + blockSize};
    int nextMidi = 0;
    for (int start = 0; start < nFrames; start += blockSize)
    {
        const int n = std::min(blockSize, nFrames - start);
        sample* outputs[2];
        for (int c = 0; c < 2; ++c)
        {
            double* direct = hostChannel64(c);
            outputs[c] = direct ? direct + start : scratch + (2 + c) * blockSize;
            std::fill(outputs[c], outputs[c] + n, 0.0);
        }
        // firstOut marks where the messages sent during this piece begin. Their offsets are
        // relative to the piece and are shifted by start after rendering.
        const int firstOut = mMidiOutCount;
        // Messages before start + n belong to this piece and are made relative to it. With
        // blockSize 256, a message at offset 300 reaches the piece starting at 256 at offset 44.
        while (nextMidi < mMidiInCount && mMidiIn[static_cast<size_t>(nextMidi)].msg.mOffset < start + n)
        {
            IMidiMsg msg = mMidiIn[static_cast<size_t>(nextMidi++)].msg;
            msg.mOffset -= start;
            TakeOrPassOn(msg, bypassed);
        }
        try
        {
            ProcessBlock(inputs, outputs, n);
        }
        catch (...)
        {
            // Nothing may leave the audio callback; the piece stays silent.
            for (sample* o : outputs)
                std::fill(o, o + n, 0.0);
        }
        // The fade runs after rendering, so it scales whatever ProcessBlock wrote.
        const bool fadedOut = FadeForBypass(outputs, n, bypassed);
        for (int m = firstOut; m < mMidiOutCount; ++m)
            mMidiOut[static_cast<size_t>(m)].mOffset += start;
        for (int c = 0; c < 2; ++c)
        {
            if (float* p = hostChannel32(c))
            {
                for (int i = 0; i < n; ++i)
                    p[start + i] = static_cast<float>(outputs[c][i]);
            }
        }
        if (fadedOut)
        {
            // The rest of the block stays silent (the host's channels start so), its messages
            // passed through.
            mBypassFadedOut = true;
            // Once the fade has ended, no passed-on keys are tracked any more.
            mKeysPassedOn = {};
            OnBypassFadedOut();
            for (; nextMidi < mMidiInCount; ++nextMidi)
                SendMidiMsg(mMidiIn[static_cast<size_t>(nextMidi)].msg);
            return;
        }
        // Only when another piece follows does the time advance by this piece. For example, n =
        // 256 with 24000 samples per beat adds about 0.0107 beats while the transport runs.
        if (start + n < nFrames)
        {
            // The next piece continues where this one stopped.
            mTimeInfo.mSamplePos += n;
            const double perBeat = GetSamplesPerBeat();
            if (perBeat > 0.0 && mTimeInfo.mTransportIsRunning) mTimeInfo.mPPQPos += n / perBeat;
        }
    }
}

// A note-on with velocity 0 counts as a note-off. The key is found by channel and note, with the
// note masked to 0..127.
void IPlugVST3::TakeOrPassOn(const IMidiMsg& msg, bool bypassed) noexcept
{
    const IMidiMsg::EStatusMsg status = msg.StatusMsg();
    const bool noteOn = status == IMidiMsg::kNoteOn && msg.mData2 > 0;
    const bool noteOff = status == IMidiMsg::kNoteOff || (status == IMidiMsg::kNoteOn && msg.mData2 == 0);
    auto key = mKeysPassedOn[static_cast<size_t>(msg.Channel())][static_cast<size_t>(msg.mData1 & 0x7F)];
    if (noteOff && key)
    {
        // The plug-in never took the key: its release passes on beside its note-on.
        key = false;
        SendMidiMsg(msg);
    }
    else if (noteOn && bypassed)
    {
        // While a bypass fades out what sounds, nothing new starts: the note passes on.
        key = true;
        SendMidiMsg(msg);
    }
    else
    {
        // Everything else the plug-in takes, as it passes on what it takes: a key it holds is let go
        // in it, also should the bypass go off before the fade ends.
        if (noteOn) key = false;
        ProcessMidiMsg(msg);
    }
}

// Ramps the level linearly, one step per sample: down while bypassed, up otherwise until it
// reaches 1. At 48000 Hz with a 5 ms fade, the length is 240 and the step is 1/240. An invalid
// rate gives a length of 1, so the fade completes in a single sample.
bool IPlugVST3::FadeForBypass(sample* const* outputs, int n, bool bypassed) noexcept
{
    if (!bypassed && mBypassLevel >= 1.0) return false;
    const double rate = GetSampleRate();
    const double length = std::isfinite(rate) && rate > 0.0 ? std::round(rate * kBypassFadeMs / 1000.0) : 1.0;
    const double step = 1.0 / std::max(length, 1.0);
    for (int i = 0; i < n; ++i)
    {
        // Within half a step of its end the fade is at its end: rounding never leaves it a step short.
        const double next = mBypassLevel + (bypassed ? -step : step);
        // For example, with a step of 0.1, a level of 0.04 lies below half a step and snaps to 0.
        mBypassLevel = next < 0.5 * step ? 0.0 : next > 1.0 - 0.5 * step ? 1.0 : next;
        outputs[0][i] *= mBypassLevel;
        outputs[1][i] *= mBypassLevel;
    }
    // Returns true only once the bypass has brought the level fully to 0.
    return bypassed && mBypassLevel <= 0.0;
}

// Converts the messages sent this block into VST3 events in offset order, with offsets clamped
// into the block. Channel aftertouch, pitch wheel and program change go out as legacy CC-out
// events using the VST3 pseudo-controller numbers.
void IPlugVST3::WriteMidiOut(IEventList* events, int nFrames) noexcept
{
    if (mMidiOutCount == 0) return;
    for (int i = 0; i < mMidiOutCount; ++i)
    {
        IMidiMsg msg = mMidiOut[static_cast<size_t>(i)];
        msg.mOffset = ClampOffset(msg.mOffset, nFrames);
        mMidiOutSorted[static_cast<size_t>(i)] = {msg, i};
    }
    // Stable by offset: a note-off sent at offset 0 after a note at a later
    // offset still goes out first.
    std::sort(mMidiOutSorted.begin(), mMidiOutSorted.begin() + mMidiOutCount,
              [](const PendingMidi& a, const PendingMidi& b)
              { return a.msg.mOffset != b.msg.mOffset ? a.msg.mOffset < b.msg.mOffset : a.order < b.order; });
    // The sort runs even when nothing is sent. Events go out only if the host gave a list and the
    // config enables MIDI output.
    if (!events || !GetConfig().plugDoesMidiOut) return;
    for (int i = 0; i < mMidiOutCount; ++i)
    {
        const IMidiMsg& msg = mMidiOutSorted[static_cast<size_t>(i)].msg;
        Event e{};
        e.busIndex = 0;
        e.sampleOffset = msg.mOffset;
        const int16 channel = static_cast<int16>(msg.Channel());
        switch (msg.StatusMsg())
        {
        case IMidiMsg::kNoteOn:
            e.type = Event::kNoteOnEvent;
            // NoteOnEvent fields in order: channel, pitch, tuning 0, velocity (127 gives 1.0),
            // length 0 and note ID -1.
            e.noteOn = {channel, static_cast<int16>(msg.mData1), 0.0f, msg.mData2 / 127.0f, 0, -1};
            break;
        case IMidiMsg::kNoteOff:
            e.type = Event::kNoteOffEvent;
            // NoteOffEvent fields in order: channel, pitch, velocity, note ID -1 and tuning 0.
            e.noteOff = {channel, static_cast<int16>(msg.mData1), msg.mData2 / 127.0f, -1, 0.0f};
            break;
        case IMidiMsg::kPolyAftertouch:
            e.type = Event::kPolyPressureEvent;
            e.polyPressure = {channel, static_cast<int16>(msg.mData1), msg.mData2 / 127.0f, -1};
            break;
        case IMidiMsg::kControlChange:
            e.type = Event::kLegacyMIDICCOutEvent;
            // LegacyMIDICCOutEvent fields in order: control number, channel, value and value2.
            e.midiCCOut = {msg.mData1, static_cast<int8>(channel), static_cast<int8>(msg.mData2), 0};
            break;
        case IMidiMsg::kChannelAftertouch:
            e.type = Event::kLegacyMIDICCOutEvent;
            e.midiCCOut = {static_cast<uint8>(kAfterTouch), static_cast<int8>(channel),
                           static_cast<int8>(msg.mData1), 0};
            break;
        case IMidiMsg::kPitchWheel:
            e.type = Event::kLegacyMIDICCOutEvent;
            e.midiCCOut = {static_cast<uint8>(kPitchBend), static_cast<int8>(channel),
                           static_cast<int8>(msg.mData1), static_cast<int8>(msg.mData2)};
            break;
        case IMidiMsg::kProgramChange:
            e.type = Event::kLegacyMIDICCOutEvent;
            e.midiCCOut = {static_cast<uint8>(kCtrlProgramChange), static_cast<int8>(channel),
                           static_cast<int8>(msg.mData1), 0};
            break;
        default:
            continue;
        }
        events->addEvent(e);
    }
}

// ---- IEditController ----------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state)
{
    // Component and controller are one object: the component's setState has
    // already applied this very state.
    return state ? kResultOk : kInvalidArgument;
}

// The count spans the plug-in parameters, one bypass, then the proxies, laid out as
// getParameterInfo indexes them.
int32 PLUGIN_API IPlugVST3::getParameterCount()
{
    return NumHostParameters();
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= NumHostParameters()) return kInvalidArgument;
    info = {};
    info.unitId = kRootUnitId;
    if (paramIndex < NParams())
    {
        const IParam* param = GetParam(paramIndex);
        // A plug-in parameter's ID is its index, which is what IsHostParam and the casts elsewhere
        // rely on.
        info.id = static_cast<ParamID>(paramIndex);
        CopyToString128(param->GetName(), info.title);
        CopyToString128(param->GetLabel(), info.units);
        info.stepCount = param->GetStepCount();
        info.defaultNormalizedValue = param->GetDefault(true);
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    if (paramIndex == NParams())
    {
        info.id = kBypassParamID;
        CopyToString128("Bypass", info.title);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    // MIDI controller stand-ins: hosts look these up before mapping to them.
    // Not automatable and not in the state; not read-only either, which would
    // forbid the host to send them.
    const int index = paramIndex - NParams() - 1;
    const int controller = index % kMidiProxyControllers;
    info.id = kMidiProxyFirstID + static_cast<ParamID>(index);
    CopyToString128(ProxyTitle(index / kMidiProxyControllers, controller), info.title);
    // Pitch bend has 16384 values with its default in the centre; the other proxies have 128
    // values with a default of 0.
    info.stepCount = controller == kPitchBend ? 16383 : 127;
    info.defaultNormalizedValue = controller == kPitchBend ? 0.5 : 0.0;
    info.flags = 0;
    return kResultOk;
}

// A proxy value is shown as its 7-bit number, so 0.5 reads "64".
tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (!string) return kInvalidArgument;
    if (IsHostParam(id))
    {
        const IParam* param = GetParam(static_cast<int>(id));
        CopyToString128(param->GetDisplay(param->FromNormalized(valueNormalized)), string);
        return kResultOk;
    }
    if (id == kBypassParamID)
    {
        CopyToString128(valueNormalized >= 0.5 ? "On" : "Off", string);
        return kResultOk;
    }
    if (IsMidiProxy(id))
    {
        CopyToString128(std::to_string(To7Bit(valueNormalized)), string);
        return kResultOk;
    }
    return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    // Only plug-in parameters parse text. Bypass and proxy IDs fail.
    if (!string || !IsHostParam(id)) return kResultFalse;
    const IParam* param = GetParam(static_cast<int>(id));
    double value = 0.0;
    if (!param->StringToValue(FromUTF16(string), value)) return kResultFalse;
    valueNormalized = param->ToNormalized(value);
    return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    // Any other ID passes through unchanged, since its plain value equals its normalized one.
    return IsHostParam(id) ? GetParam(static_cast<int>(id))->FromNormalized(valueNormalized)
                           : valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    return IsHostParam(id) ? GetParam(static_cast<int>(id))->ToNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
    if (IsHostParam(id)) return GetParam(static_cast<int>(id))->GetNormalized();
    if (id == kBypassParamID) return IsBypassed() ? 1.0 : 0.0;
    // Proxies always read as 0.
    return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
    HostCallScope inHostCall;
    if (IsHostParam(id))
    {
        const int idx = static_cast<int>(id);
        IParam* param = GetParam(idx);
        // The value is compared in plain units after SetNormalized, so a normalized echo that
        // lands on the same plain value is not reported as a change.
        const double before = param->Value();
        param->SetNormalized(value);
        // Hosts echo the values they just processed; only a real change is news.
        if (param->Value() != before)
        {
            OnParamChange(idx, kHost, -1);
            QueueParamChangeForUI(idx);
        }
        return kResultOk;
    }
    if (id == kBypassParamID)
    {
        // The flag switches at once, and RenderPieces fades the sound over kBypassFadeMs.
        mBypassed.store(value >= 0.5);
        return kResultOk;
    }
    // Proxy values are accepted and ignored here, because they take effect only through process.
    return IsMidiProxy(id) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
    HostCallScope inHostCall;
    // Setting the same handler again keeps its reference as it is, rather than releasing and
    // re-adding it.
    if (handler == mComponentHandler) return kResultOk;
    if (mComponentHandler2) mComponentHandler2->release();
    if (mComponentHandler) mComponentHandler->release();
    mComponentHandler = handler;
    mComponentHandler2 = nullptr;
    if (handler)
    {
        handler->addRef();
        void* second = nullptr;
        // IComponentHandler2 is optional. A successful query adds the reference that a later
        // release gives back.
        if (handler->queryInterface(IComponentHandler2::iid, &second) == kResultOk)
            mComponentHandler2 = static_cast<IComponentHandler2*>(second);
    }
    return kResultOk;
}

void IPlugVST3::PopupHostContextMenuForParam(int paramIdx, float x, float y)
{
    // Editor coordinates are multiplied by the UI's total scale before reaching the host.
    const float scale = GetUI() ? GetUI()->GetTotalScale() : 1.f;
    PopupHostContextMenu(paramIdx, x * scale, y * scale);
}

void IPlugVST3::PopupHostContextMenu(int paramIdx, float x, float y)
{
    // A menu needs a handler, an attached view and a plug-in parameter index.
    if (!mComponentHandler || !mAttachedView || paramIdx < 0 || paramIdx >= NParams()) return;
    IComponentHandler3* handler3 = nullptr;
    // IComponentHandler3 is optional too, and the reference taken here is released at the end.
    if (mComponentHandler->queryInterface(IComponentHandler3::iid, reinterpret_cast<void**>(&handler3)) !=
            kResultOk ||
        !handler3)
        return;
    const ParamID id = static_cast<ParamID>(paramIdx);
    if (IContextMenu* menu = handler3->createContextMenu(mAttachedView, &id))
    {
        menu->popup(static_cast<UCoord>(std::lround(x)), static_cast<UCoord>(std::lround(y)));
        menu->release();
    }
    handler3->release();
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
    // Only the editor view type is made, and only when the config has a UI and a view factory is
    // set.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !GetConfig().plugHasUI || !mMakeViewFunc)
        return nullptr;
    return mMakeViewFunc(*this);
}

tresult PLUGIN_API IPlugVST3::setKnobMode(KnobMode mode)
{
    // Only linear knob mode is accepted.
    return mode == kLinearMode ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::openHelp(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::openAboutBox(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                          CtrlNumber controller, ParamID& id)
{
    // Maps controllers below kMidiProxyControllers on bus 0 to proxy IDs, the inverse of the
    // decode in ReadParameterChanges. Channel 1, controller 7 gives kMidiProxyFirstID +
    // kMidiProxyControllers + 7.
    if (busIndex != 0 || channel < 0 || channel >= kMidiChannels || controller < 0 ||
        controller >= kMidiProxyControllers || !GetConfig().plugDoesMidiIn)
        return kResultFalse;
    id = kMidiProxyFirstID + static_cast<ParamID>(channel * kMidiProxyControllers + controller);
    return kResultTrue;
}

// ---- notifications to the host ---------------------------------------------

void IPlugVST3::SendToHost(const HostNotification& n)
{
    // Without a handler, the notification is dropped.
    IComponentHandler* handler = mComponentHandler;
    if (!handler) return;
    const ParamID id = static_cast<ParamID>(n.paramIdx);
    switch (n.kind)
    {
    case HostNotification::kBeginEdit:
        handler->beginEdit(id);
        break;
    case HostNotification::kPerformEdit:
        handler->performEdit(id, n.value);
        break;
    case HostNotification::kEndEdit:
        handler->endEdit(id);
        break;
    case HostNotification::kStartGroupEdit:
        // Group edits and the dirty flag need IComponentHandler2; without it they are dropped.
        if (mComponentHandler2) mComponentHandler2->startGroupEdit();
        break;
    case HostNotification::kFinishGroupEdit:
        if (mComponentHandler2) mComponentHandler2->finishGroupEdit();
        break;
    case HostNotification::kSetDirty:
        if (mComponentHandler2) mComponentHandler2->setDirty(n.value != 0.0);
        break;
    case HostNotification::kRestartParamValues:
        // Asks the host to reread every parameter value, as setState requests after a restore.
        handler->restartComponent(kParamValuesChanged);
        break;
    }
}

} // namespace ZADRIX
