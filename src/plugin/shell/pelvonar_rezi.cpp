#include "plugin/shell/pelvonar_rezi.h"

#include "plugin/shell/pelvonar_config.h"

#include "foundation/clipboard.h"
#include "framework/graphics/igraphics.h"
#include "framework/x11/x11_clipboard.h"
#include "framework/x11/x11_plug_view.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace ZADRIX
{

namespace
{
// Copy and paste of every instance in the process go over the X11 CLIPBOARD.
void InstallX11ClipboardTransport()
{
    static std::once_flag once;
    std::call_once(once, [] { SetClipboardTransport(std::make_shared<X11ClipboardTransport>()); });
}
} // namespace

PelvonarRezi::PelvonarRezi() : IPlugVST3(MakePelvonarConfig())
{
    const Config& config = GetConfig();
    SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
    InstallX11ClipboardTransport();
    mMakeViewFunc = [](IPlugVST3& plug) { return MakeX11PlugView(plug); };
    // No graphics factory: a new context opens at the delegate's editor size,
    // which every resize updates, so a reopened editor keeps its last size.
    mLayoutFunc = [this](IGraphics* g) { mMainObject.LayoutEditor(*g); };
    mMainObject.Construct(this, this, this, this);
    mMain = &mMainObject;
}

PelvonarRezi::~PelvonarRezi()
{
    // A host may destroy the instance with its editor still open: the editor closes first, while
    // the main object its controls call into is whole.
    CloseViews();
    // A host may destroy it while a block waits offline, too: the wait ends, and the block leaves
    // process() before anything of the instance goes.
    mMainObject.Loads.Close();
    WaitForBlocksToLeave();
    // The idle thread calls into the main object: stop it before either goes.
    StopIdle();
    mMain = nullptr;
}

void PelvonarRezi::OnBlockEntered() noexcept
{
    if (mMain) mBlockEntry = mMain->Loads.Enter();
}

void PelvonarRezi::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
    const int nChannels = NOutChansConnected();
    if (nFrames <= 0 || !mMain) return;
    // The block at once; the same output as the transport follower and AudioThread_Proxy per sample.
    mMain->ProcessBlock(GetTimeInfo(), outputs, nChannels, nFrames);
    (void)inputs;
}

bool PelvonarRezi::BeforeOfflineBlock(bool noteStarts)
{
    if (!mMain) return true;
    // The tempo the block plays at, where the sound may take it: a changed one asks for its render.
    mMain->Engine.Sync.TakeOfflineBlockTiming(GetTimeInfo(), noteStarts);
    if (InsideIdlePass()) return true;
    if (!mMain->Loads.Outstanding()) return true;
    LoadWait::End end = LoadWait::End::Sounding;
    if (!OnMainThread() || !IdleIsOnRunLoop())
    {
        // A restore asks for no pass (the host's calls leave their work to the next tick): the
        // pass is asked for now.
        WakeIdle();
        end = mMain->Loads.Wait(mBlockEntry);
    }
    else
    {
        // This is one of the host's calls: what the passes raise for the host waits for its run loop.
        HostCallScope inHostCall;
        const auto pass = [this]
        {
            ProcessIdleTasks();
            // As long as an idle tick: the wait looks at the progress and the host's calls between.
            mMain->WaitForRenders(std::chrono::milliseconds(kIdleIntervalMs));
            std::this_thread::yield();
        };
        end = mMain->Loads.WaitRunning(mBlockEntry, pass);
    }
    return end != LoadWait::End::Ended;
}

void PelvonarRezi::ProcessMidiMsg(const IMidiMsg& msg)
{
    if (mMain) mMain->ProcessMidiMsg(msg);
}

void PelvonarRezi::OnBypassFadedOut() noexcept
{
    if (!mMain) return;
    // The bypass passes the host's note-offs on, and nothing is processed while it holds: what
    // sounded is forgotten now, so that nothing of it resumes when it goes off, no key stays held
    // and the next note plays as if there had been no bypass, at the gain then in force.
    mMain->Engine.Midi.ReleaseAllHeld();
    mMain->Engine.StopSounding();
    mMain->Engine.StartAtGainInForce();
}

void PelvonarRezi::OnParamChange(int paramIdx, EParamSource source, int)
{
    if (!mMain) return;
    // Whatever its source and thread, a change is applied once; the framework's
    // pending mark hands the editor side its notification in the next idle pass.
    mMain->OnParamChange(paramIdx, source == kPresetRecall);
    // A restored state plays at its own gain from silence, not on a ramp from the old one; a kick
    // that sounds as it comes ramps to it.
    if (source == kPresetRecall && paramIdx == kParamGain) mMain->Engine.StartAtGainInForce();
}

void PelvonarRezi::OnParamChangeUI(int paramIdx, EParamSource source)
{
    if (mMain) mMain->OnParamChangeUI(paramIdx, source);
}

void PelvonarRezi::OnIdle()
{
    if (mMain) mMain->OnIdle();
}

void PelvonarRezi::OnActivate(bool active)
{
    if (!mMain) return;
    if (active)
        mMain->OnActivate();
    else
    {
        mMain->Engine.Midi.ReleaseAllHeld();
        mMain->Loads.EndWaits();
    }
}

Steinberg::tresult PLUGIN_API PelvonarRezi::terminate()
{
    if (mMain) mMain->Loads.EndWaits();
    return IPlugVST3::terminate();
}

void PelvonarRezi::OnProcessingChanged(bool processing)
{
    if (!mMain || processing) return;
    // A block that waits for the sound ends and plays nothing: the host is done with it. What it
    // waited for, the next export waits for.
    mMain->Loads.EndWaits();
    // A key held while the host stops processing is never let go as far as we can tell.
    mMain->Engine.Midi.ReleaseAllHeld();
    // Hosts stop and start processing to reset a plug-in (Ardour after each export): what it
    // processes next starts from silence, not with the tail of a kick from before.
    mMain->Engine.StopSounding();
}

bool PelvonarRezi::SerializeState(IByteChunk& chunk) const
{
    if (mMain) chunk.PutStr(mMain->StateTextForHost());
    return SerializeParams(chunk);
}

int PelvonarRezi::ReadHostChunk(const IByteChunk& chunk, int startPos, EChunkRead mode)
{
    if (!mMain) return IPlugVST3::ReadHostChunk(chunk, startPos, mode);
    int32_t length = 0;
    const int textPos = chunk.Get(&length, startPos);
    // A negative length would move the read position backwards.
    if (textPos < 0 || length < 0 || length > chunk.Size() - textPos) return -1;
    const int paramsPos = textPos + length;
    // The whole part is read before anything of it is applied.
    const int end = IPlugVST3::ReadHostChunk(chunk, paramsPos, EChunkRead::kCheck);
    if (end < 0 || mode == EChunkRead::kCheck) return end;
    // The text stays where the host's stream was read to: the host's thread copies nothing.
    const std::shared_ptr<const uint8_t> bytes = chunk.Share();
    mMain->QueueHostStateText(bytes, std::string_view(reinterpret_cast<const char*>(bytes.get()) + textPos,
                                                      static_cast<size_t>(length)));
    return IPlugVST3::ReadHostChunk(chunk, paramsPos, EChunkRead::kRestore);
}

bool PelvonarRezi::ConstrainEditorResize(int& width, int& height) const
{
    return mMain ? mMain->ConstrainEditorResize(width, height) : false;
}

bool PelvonarRezi::OnHostRequestingSupportedViewConfiguration(int width, int height)
{
    return ConstrainEditorResize(width, height);
}

void PelvonarRezi::OnUIClose()
{
    if (!mMain) return;
    mMainObject.ReleaseEditor();
}

IPlugVST3* MakePlug()
{
    return new PelvonarRezi();
}

} // namespace ZADRIX
