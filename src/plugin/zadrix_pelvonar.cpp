#include "plugin/zadrix_pelvonar.h"

#include "editor/stand_in_window.h"
#include "foundation/files.h"
#include "theme/color_manager.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_vst3.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/initial_preset.h"
#include "plugin/engine/stand_in_kick.h"

namespace ZADRIX
{

ZadrixPelvonar::ZadrixPelvonar() : HubPtr(std::make_unique<Hub>()), StandIn(std::make_unique<StandInWindow>())
{
    AudioThread_Proxy = [this](int i, sample** inputs, sample** outputs, int nChannels)
    { ProcessAudio(i, inputs, outputs, nChannels); };
}

ZadrixPelvonar::~ZadrixPelvonar()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    Idle.TerminateAllASyncs();
    Idle.Ready = false;
    Parameters.Ready = false;
    Ready = false;
    StandIn->Release();
}

void ZadrixPelvonar::Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor,
                               IEditorDelegate* delegate, bool)
{
    Plug = plug;
    API = api;
    Processor = processor;
    Delegate = delegate;

    Hub& hub = *HubPtr;
    hub.PlugVST3 = plug;
    hub.PlugAPI = api;
    hub.PlugProcessor = processor;
    hub.EditorDelegate = dynamic_cast<IGEditorDelegate*>(delegate);
    hub.Idle = &Idle.Queue;
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    hub.ImageMan = std::make_unique<ImageManager>();
    hub.Master = std::make_unique<PlugMaster>(&hub, "PlugMaster");
    hub.Tips = std::make_unique<ToolTips>(&hub, "ToolTips");
    hub.Menu = std::make_unique<ContextMenu>(&hub, "ContextMenu");
    hub.Sync = &Engine.Sync;
    hub.Midi = &Engine.Midi;
    hub.SetToolTip = [tips = hub.Tips.get()](const IRECT& r, const std::string& text)
    {
        tips->Tip.Rect = r;
        tips->Tip.Text = text;
    };
    hub.TextEntry = std::make_unique<TextEntryHelper>(&hub);

    InitParams();
    hub.ColorMan = std::make_unique<ColorManager>();
    SetupColors();
    ThemeEditor = std::make_unique<ThemeEditorPanel>(&hub, *hub.ColorMan);
    StandIn->ThemeEditor = ThemeEditor.get();

    Engine.Midi.SinkContext = Processor;
    Engine.Midi.Sink = [](void* processor, const IMidiMsg& msg) noexcept
    {
        if (processor) static_cast<IPlugProcessor*>(processor)->SendMidiMsg(msg);
    };
    if (Processor) Engine.Sync.HostSampleRate = Processor->GetSampleRate();
    // On until the envelope's switch and stored text exist.
    Engine.Envelope.SetOnRequested(true);
    Parameters.SetParameterValue = [this](int index, double normalised)
    {
        if (API) API->SetParameterValue(index, normalised);
    };
    Parameters.Ready = true;
    for (int k = 0; k < kNumParams && API; ++k)
        Parameters.OnParamChange(k, API->GetParam(k)->Value(), false);

    // Stand-ins until the state subsystem and the device chain exist: a load publishes its text,
    // and a fixed test kick is the render, redone when the sample rate changes.
    Idle.Hook.LoadState = [this](std::string_view text, bool)
    {
        std::lock_guard<std::mutex> lock(mStateTextMutex);
        mStateText = text;
        return true;
    };
    Idle.Hook.ProcessRenders = [this]
    {
        const double rate = Engine.Sync.HostSampleRate.load();
        if (rate != mKickRate && RenderStandInKick(Engine.Kick, rate) > 0) mKickRate = rate;
    };
    mStateText = InitialPresetText();
    Idle.Hook.ProcessRenders();
    Idle.Ready = true;
    Ready = true;
}

void ZadrixPelvonar::InitParams()
{
    if (!API) return;
    static_assert(static_cast<int>(kNumParams) == static_cast<int>(kNumPelvonarParams));
    for (int i = 0; i < kNumParams; ++i)
    {
        const HostParameterSpec& spec = kHostParameters[static_cast<size_t>(i)];
        if (spec.IsInteger)
            API->GetParam(i)->InitInt(spec.Name, static_cast<int>(spec.Default), static_cast<int>(spec.Min),
                                      static_cast<int>(spec.Max), spec.Unit);
        else
            API->GetParam(i)->InitDouble(spec.Name, spec.Default, spec.Min, spec.Max, spec.Step, spec.Unit);
    }
}

void ZadrixPelvonar::SetupColors()
{
    SetupPalette(*HubPtr->ColorMan, Colors, getDocumentsDir);
}

void ZadrixPelvonar::UpdateSyncEngine(const ITimeInfo& timeInfo, int sampleIndex, int nFrames) noexcept
{
    if (sampleIndex == 0 && Processor)
        Engine.Sync.HostSampleRate.store(Processor->GetSampleRate(), std::memory_order_relaxed);
    Engine.Sync.UpdateSyncEngine(&timeInfo, sampleIndex, nFrames);
}

void ZadrixPelvonar::ProcessAudio(int sampleIndex, sample** inputs, sample** outputs, int nChannels) noexcept
{
    Engine.ProcessAudio(sampleIndex, inputs, outputs, nChannels);
}

void ZadrixPelvonar::ProcessMidiMsg(const IMidiMsg& msg) noexcept
{
    Engine.Midi.ProcessMidiMsg(msg);
}

void ZadrixPelvonar::OnParamChangeAudio(int paramIdx) noexcept
{
    if (API && paramIdx >= 0 && paramIdx < kNumParams)
        Parameters.OnParamChange(paramIdx, API->GetParam(paramIdx)->Value(), false);
}

void ZadrixPelvonar::OnParamChange(int paramIdx, double, bool fromEditor)
{
    if (!Ready) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (API && paramIdx >= 0 && paramIdx < kNumParams)
        Parameters.OnParamChange(paramIdx, API->GetParam(paramIdx)->Value(), fromEditor);
}

void ZadrixPelvonar::OnIdle()
{
    if (!Ready) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (!Ready) return;
    Idle.OnIdle();
}

void ZadrixPelvonar::OnActivate(double sampleRate)
{
    if (!Ready || !(sampleRate > 0.0)) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    Engine.Sync.HostSampleRate.store(sampleRate, std::memory_order_relaxed);
    Engine.StartAtGainInForce();
    if (Idle.Hook.ProcessRenders) Idle.Hook.ProcessRenders();
}

void ZadrixPelvonar::AttachEditor(IGraphics& g)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    StandIn->Attach(g, *HubPtr);
}

void ZadrixPelvonar::ReleaseEditor()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    StandIn->Release();
}

bool ZadrixPelvonar::ConstrainEditorResize(int&, int&) const
{
    return true;
}

std::string ZadrixPelvonar::StateTextForHost() const
{
    std::string published;
    {
        std::lock_guard<std::mutex> lock(mStateTextMutex);
        published = mStateText;
    }
    return HostState.TextForSave(published);
}

void ZadrixPelvonar::QueueHostStateText(const std::string& text)
{
    HostState.Receive(text);
}

} // namespace ZADRIX
