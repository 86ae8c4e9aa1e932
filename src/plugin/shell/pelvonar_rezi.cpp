#include "plugin/shell/pelvonar_rezi.h"

#include "plugin/shell/pelvonar_config.h"

#include "foundation/clipboard.h"
#include "framework/graphics/igraphics.h"
#include "framework/x11/x11_clipboard.h"
#include "framework/x11/x11_plug_view.h"

#include <mutex>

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

PelvonarRezi::PelvonarRezi()
    : IPlugVST3(MakePelvonarConfig()), IGEditorDelegate(GetConfig().plugWidth, GetConfig().plugHeight)
{
    const Config& config = GetConfig();
    SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
    InstallX11ClipboardTransport();
    mMakeViewFunc = [this](IPlugVST3& plug) { return MakeX11PlugView(plug, *this); };
    mMakeGraphicsFunc = [this]
    {
        return MakeGraphics(*this, static_cast<int>(mMainObject.EditorWidth),
                            static_cast<int>(mMainObject.EditorHeight), 60, 1.f);
    };
    mLayoutFunc = [this](IGraphics* g) { mMainObject.AttachEditor(*g); };
    // Both bases carry the editor-delegate interface; every call on it lands
    // in the overrides below whichever one the main object holds.
    mMainObject.Construct(this, this, this, static_cast<IGEditorDelegate*>(this), false);
    mMain = &mMainObject;
}

PelvonarRezi::~PelvonarRezi()
{
    // The idle thread calls into the main object: stop it before either goes.
    StopIdle();
    mMain = nullptr;
}

void PelvonarRezi::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
    const int nChannels = NOutChansConnected();
    if (nFrames <= 0 || !mMain) return;
    const ITimeInfo& timeInfo = GetTimeInfo();
    for (int i = 0; i < nFrames; ++i)
    {
        mMain->UpdateSyncEngine(timeInfo, i, nFrames);
        mMain->AudioThread_Proxy(i, inputs, outputs, nChannels);
    }
}

void PelvonarRezi::ProcessMidiMsg(const IMidiMsg& msg)
{
    if (mMain) mMain->ProcessMidiMsg(msg);
}

void PelvonarRezi::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
    if (!mMain) return;
    if (source == kHost && sampleOffset >= 0)
    {
        // Inside the host's audio callback: the main object's change handler
        // takes its mutex, which the idle step may hold for a long pass. The
        // audio path gets its values now; the rest waits for the idle side.
        mMain->OnParamChangeAudio(paramIdx);
        if (paramIdx >= 0 && paramIdx < ZadrixPelvonar::kNumParams)
            mDeferredHostChange[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
        return;
    }
    mMain->OnParamChange(paramIdx, static_cast<double>(sampleOffset), false);
    // A restored state plays at its own gain from the next sample, not on a ramp from the old one.
    if (source == kPresetRecall && paramIdx == ZadrixPelvonar::kGain) mMain->Engine.StartAtGainInForce();
}

void PelvonarRezi::RunDeferredHostChange(int paramIdx)
{
    if (paramIdx < 0 || paramIdx >= ZadrixPelvonar::kNumParams) return;
    if (mDeferredHostChange[static_cast<size_t>(paramIdx)].exchange(false, std::memory_order_acq_rel))
        mMain->OnParamChange(paramIdx, -1.0, false);
}

void PelvonarRezi::OnParamChangeUI(int paramIdx, EParamSource)
{
    if (!mMain) return;
    RunDeferredHostChange(paramIdx);
    mMain->OnParamChange(paramIdx, -1.0, true);
}

void PelvonarRezi::OnIdle()
{
    if (!mMain) return;
    for (int i = 0; i < ZadrixPelvonar::kNumParams; ++i)
        RunDeferredHostChange(i);
    mMain->OnIdle();
}

void PelvonarRezi::OnActivate(bool active)
{
    if (mMain && active) mMain->OnActivate(GetSampleRate());
}

bool PelvonarRezi::SerializeState(IByteChunk& chunk) const
{
    if (mMain) chunk.PutStr(mMain->StateTextForHost());
    return SerializeParams(chunk);
}

int PelvonarRezi::CheckStateChunk(const IByteChunk& chunk, int startPos) const
{
    int pos = startPos;
    if (mMain)
    {
        int32_t length = 0;
        pos = chunk.Get(&length, startPos);
        // A negative length would move the read position backwards.
        if (pos < 0 || length < 0 || length > chunk.Size() - pos) return -1;
        pos += length;
    }
    return IPlugVST3::CheckStateChunk(chunk, pos);
}

int PelvonarRezi::UnserializeState(const IByteChunk& chunk, int startPos)
{
    int pos = startPos;
    if (mMain)
    {
        std::string text;
        pos = chunk.GetStr(text, startPos);
        if (pos < 0) return -1;
        mMain->QueueHostStateText(text);
    }
    return UnserializeParams(chunk, pos);
}

bool PelvonarRezi::ConstrainEditorResize(int& width, int& height) const
{
    return mMain ? mMain->ConstrainEditorResize(width, height) : false;
}

bool PelvonarRezi::OnHostRequestingSupportedViewConfiguration(int width, int height)
{
    return ConstrainEditorResize(width, height);
}

void PelvonarRezi::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IPlugVST3::SendParameterValueFromUI(paramIdx, normalizedValue);
}

void PelvonarRezi::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    IPlugVST3::BeginInformHostOfParamChangeFromUI(paramIdx);
}

void PelvonarRezi::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    IPlugVST3::EndInformHostOfParamChangeFromUI(paramIdx);
}

void PelvonarRezi::OnHostSelectedViewConfiguration(int width, int height)
{
    IGEditorDelegate::OnHostSelectedViewConfiguration(width, height);
}

void PelvonarRezi::OnUIClose()
{
    if (!mMain) return;
    std::lock_guard<std::recursive_mutex> lock(mMain->Mutex);
    mMain->Idle.WindowAttached = false;
    mMainObject.ReleaseEditor();
}

double PelvonarRezi::GetParamNormalized(int paramIdx) const
{
    const IParam* param = GetParam(paramIdx);
    return param ? param->GetNormalized() : 0.0;
}

void PelvonarRezi::PopupHostContextMenuForParam(int paramIdx, float x, float y)
{
    const float scale = GetUI() ? GetUI()->GetTotalScale() : 1.f;
    PopupHostContextMenu(paramIdx, x * scale, y * scale);
}

IPlugVST3* MakePlug()
{
    return new PelvonarRezi();
}

} // namespace ZADRIX
