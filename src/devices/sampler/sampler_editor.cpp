/*
 * Gives the sampler device its editor: the device's editor operations hand on to a SamplerEditor
 * when one exists and do nothing without one, and they run the requests that the editor's handlers
 * only flag (open the range selector, toggle the analysis panel, reload the range selector). The
 * editor builds the gain curve over the placed sample, then the lane-table rows (file name, Select
 * Range, the four read-outs through SampleEditing, the button row and the load row), then the
 * buttons, the file browser with its options bar in the side panel and, last, the sample control
 * plane. SampleEditing gets this device's differences through its Callbacks. Rows and buttons are
 * shown or hidden by whether a sample is loaded. The side panel's browser and options are attached
 * when the panel opens and removed when it closes.
 */
#include "devices/sampler/sampler_editor.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/sampler_services.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/clipboard.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"
#include "foundation/time_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{
namespace
{
// The name row fits its font to this text and stores the result in the read-outs' shared style, so
// the size depends only on the row's width, never on the file name.
constexpr const char* kFitText = "Start: 20000.00 ms";
// A file longer than this and than the work area opens in the range selector.
constexpr double kLongFileMs = 60000.0;

// Inclusive on all four edges: a point on the border counts as inside. The handlers use it so that
// tool tips show only while the pointer is over the plane.
bool InsideEdges(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

// The palette entry's first resolved colour, or the fallback when there is no palette. Resolve
// works on a local copy of the entry.
IColor First(PaletteColors* colors, PaletteKey key, const IColor& fallback)
{
    if (!colors) return fallback;
    ZadrixColor copy = (*colors)[key];
    return copy.Resolve().FirstColor();
}

// The milliseconds of a "Length" text (minutes, seconds and milliseconds): the column sorts kick
// samples, which all lie within the first minute, by their length.
double LengthTextMs(const std::string& text)
{
    // Colons and dots become spaces so that the text splits into numbers, read in turn as minutes,
    // seconds and milliseconds; e.g. "01:02.500" gives 1 × 60000 + 2 × 1000 + 500 = 62500. Numbers
    // past the third are ignored, and a text with no numbers gives 0.
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ':', ' ');
    std::replace(spaced.begin(), spaced.end(), '.', ' ');
    const std::vector<double> n = StringToDoubleVector(spaced);
    double ms = 0.0;
    for (std::size_t i = 0; i < n.size() && i < 3; ++i)
        ms += n[i] * (i == 0 ? 60000.0 : i == 1 ? 1000.0 : 1.0);
    return ms;
}
} // namespace

// ---------------------------------------------------------------- the device's editor operations

PelvonarSampler::PelvonarSampler() = default;
PelvonarSampler::~PelvonarSampler() = default;

void PelvonarSampler::RunFollowUps()
{
    // The handlers of the editor only set these flags; the work happens here, on the device's
    // idle.
    SamplerServices* services = Services();
    // The analysis waits for the render that the load asked for, so that it sees the new sound.
    if (toggleAnalysis && mDeviceManager && !mDeviceManager->mProcessor.mRendering && !mNeedsUpdate)
    {
        // Cleared first, so that the toggle runs once for each request.
        toggleAnalysis = false;
        // The browser side panel is closed before the analysis panel is toggled; ToggleSidePanel
        // in turn refuses to open it while the analysis panel is shown.
        if (mSidePanelIsOpen && mFrame) mFrame->mShowSidePanel(false, -1.f);
        if (services) services->ShowAnalyzePanel(!services->AnalysisPanelShown(), *this);
    }
    if (reloadRangeSelector)
    {
        // Cleared first; the sample is sent to the range selector once for each request.
        reloadRangeSelector = false;
        if (services && mDeviceManager)
            services->RangeSelectorLoadSample(mSample, *this, *mDeviceManager, false, false);
    }
}

void PelvonarSampler::ConstructEditor()
{
    // Created and constructed in one step; until then every forwarding method below finds mEditor
    // null and does nothing.
    mEditor = std::make_unique<SamplerEditor>(*this);
    mEditor->Construct();
}

void PelvonarSampler::Attach(IGraphics* g, int z)
{
    // Nothing to attach to without a graphics context.
    if (mEditor && g) mEditor->Attach(g, z);
}

void PelvonarSampler::Remove(IGraphics* g)
{
    if (mEditor) mEditor->Remove(g);
}

void PelvonarSampler::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarSampler::OnIdle()
{
    // The order matters: editor idle, then the queued load, then the clipboard poll, then the
    // follow-ups, so that a load queued on this idle is already requested when RunFollowUps checks
    // for a pending render.
    if (mEditor) mEditor->OnIdle();
    CarryOutLoadRequest();
    // ClipboardPollDue is called exactly once on each idle, in this branch or in the else branch,
    // so the poll keeps its own timing even without an editor; without one its answer is dropped.
    if (mEditor && ClipboardPollDue())
    {
        Button& clipboard = mEditor->LoadFromClipboardButton;
        if (!clipboard.StateStyles.empty())
            clipboard.StateStyles[0].Blend.mWeight = ClipBoardPathIsAudioFile() ? 1.f : 0.2f;
        clipboard.RePaint(nullptr);
    }
    else if (!mEditor)
        ClipboardPollDue();
    RunFollowUps();
    if (openRangeSelector)
    {
        openRangeSelector = false;
        SamplerServices* services = Services();
        IGraphics* g = mHub ? mHub->GetUI() : nullptr;
        // The open request comes from the open editor; one that has closed since opens nothing.
        if (services && g && mDeviceManager)
        {
            // The range selector is attached at the index of the window's master-out layer;
            // without a window IndexOf gets a null layer.
            const ChainWindow* window = ChainWindowOf(*this);
            services->AttachRangeSelector(
                *g, *mDeviceManager,
                DeviceManagerEditor::IndexOf(g, window ? window->MasterOutLayer : nullptr));
            services->RangeSelectorLoadSample(mSample, *this, *mDeviceManager, false, false);
        }
    }
}

bool PelvonarSampler::GetUserInteracted()
{
    // Read and cleared: true once after an interaction with the gain curve, then false until the
    // curve sets the flag again.
    const bool interacted = mGainCurve.UserInteracted;
    mGainCurve.UserInteracted = false;
    return interacted;
}

void PelvonarSampler::Hide(bool hide)
{
    if (mEditor) mEditor->Hide(hide);
}

void PelvonarSampler::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

bool PelvonarSampler::IsHidden()
{
    return mEditor && mEditor->IsHidden();
}

void PelvonarSampler::UpdateVT_Controls()
{
    if (mEditor) mEditor->UpdateVT_Controls();
}

std::string PelvonarSampler::BrowserStorageText()
{
    if (mEditor)
    {
        // Only a change by the user replaces the text read: a browser that merely opened writes it
        // back as it was.
        std::string shown = mEditor->mBrowser.FileBrowserToStorageString();
        if (shown != mEditor->mBrowserShownAtRead)
        {
            mEditor->mBrowserShownAtRead = shown;
            mBrowserText = std::move(shown);
        }
    }
    // Without an editor, or with a browser unchanged since the last read, the stored text is
    // returned as it was.
    return mBrowserText;
}

void PelvonarSampler::SetBrowserStorageText(const std::string& text)
{
    // Stored first, so that an editor built later still finds the text in TakeBrowserText.
    mBrowserText = text;
    if (mEditor) mEditor->TakeBrowserText();
}

void SamplerEditor::TakeBrowserText()
{
    // An empty stored text leaves the browser as it is.
    if (!Device.mBrowserText.empty()) mBrowser.StorageStringToFileBrowser(Device.mBrowserText, true);
    // The baseline that BrowserStorageText compares against, so a browser that has only been
    // opened never overwrites the stored text.
    mBrowserShownAtRead = mBrowser.FileBrowserToStorageString();
}

// ---------------------------------------------------------------- construction

SamplerEditor::SamplerEditor(PelvonarSampler& device)
    : Device(device), mCurve(device.mGainCurve),
      Editing(device, device.mModifier, mCurve, device.mGainCurve, PelvonarSampler::kName)
{
}

SamplerEditor::~SamplerEditor() = default;

void SamplerEditor::Construct()
{
    Hub* hub = Device.mHub;
    const ChainWindow* window = ChainWindowOf(Device);
    PaletteColors* colors = window ? window->Colors : nullptr;
    // The read-outs' text colour; their font size is fitted later by the name row's draw.
    Editing.ReadoutTextStyle.mFGColor = IColor::FromColorCodeStr("#d4cfe8");
    // The frame's title icon is a small oscillogram of the device's sound, drawn by DrawTitleIcon.
    Device.mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r) { DrawTitleIcon(g, r); };

    // The gain curve: over the placed sample, drawn only with a sample, taking the mouse only
    // through the sample control plane.
    ConstructDeviceCurve(Device, mCurve, Device.mGainCurve,
                         std::string(PelvonarSampler::kName) + ":BezierChain");
    Device.mGainCurve.Settings.PointSize = 0.8f;
    // Inserted at the front so that the sample check runs before the curve's other draw functions;
    // with no sample it sets the plane's remote draw stop.
    mCurve.CurvePlane.OwnFuncs.Draw.insert(mCurve.CurvePlane.OwnFuncs.Draw.begin(),
                                           std::make_shared<DrawFunc>(
                                               [this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                               {
                                                   if (!Device.mSample) p.RemoteStop[kDraw] = true;
                                               }));
    ClipToWorkArea(Device, mCurve.CurvePlane);

    SetupBrowser();
    // Has to follow SetupBrowser, which constructs the browser that the stored text is written
    // into.
    TakeBrowserText();
    // The device took the default mode when it was built; a stored one may have replaced it since.
    mOptions.Construct(hub, PelvonarSampler::kName, &Device, &Device.mBrowserMode.Mode, colors,
                       window ? window->ControlsBackgroundStyle : DefaultPlaneStyle());

    // The window's device button look, with a solid background and the sampler's palette colours
    // on top; ConstructRows and ConstructButtons copy it, so it must be set before both.
    ButtonStyle = window ? window->DeviceButtonStyle : DefaultPlaneStyle();
    ButtonStyle.BGOn = true;
    ButtonStyle.BGColor =
        ZadrixColor(First(colors, "Devices.Sampler.ControlBtn.BG", IColor(255, 42, 38, 148)));
    ButtonStyle.IconScale = 1.f;
    ButtonStyle.BGBlend.mWeight = 1.f;
    ButtonStyle.TextFitScale = 0.8f;
    ButtonStyle.TextColor = ZadrixColor(First(colors, "Devices.Sampler.ControlBtn.Text", COLOR_WHITE));
    InfoStyle = PlaneStyle(0.1f, IColor(255, 50, 50, 50), IBlend());
    InfoStyle.BGColor = ZadrixColor(First(colors, "Devices.Sampler.Info.BG", IColor(255, 25, 21, 75)));
    InfoStyle.BorderColor = ZadrixColor(First(colors, "Devices.Sampler.Info.Border", COLOR_TRANSPARENT));
    InfoStyle.TextColor = ZadrixColor(First(colors, "Devices.Sampler.Info.Text", COLOR_WHITE));

    // SampleEditing asks these hooks for what differs by device: there is audio only while a
    // library sample is loaded, and reset and refresh are this device's own.
    Editing.Callbacks.HasSample = [this] { return Device.mSample != nullptr; };
    Editing.Callbacks.Reset = [this] { Device.ResetSample(); };
    Editing.Callbacks.UpdateControls = [this] { Device.UpdateVT_Controls(); };
    // The palette pointer is captured as it was at construction, and the entry style takes the
    // read-outs' current font size on each call.
    Editing.Callbacks.EntryStyle = [this, colors]
    {
        IText style = TextStyleWhite;
        style.mSize = Editing.ReadoutTextStyle.mSize;
        style.mFGColor = First(colors, "Devices.Sampler.TextEntry.Text", COLOR_WHITE);
        style.mTextEntryFGColor = style.mFGColor;
        style.mTextEntryBGColor = First(colors, "Devices.Sampler.TextEntry.BG", IColor(255, 25, 21, 75));
        return style;
    };
    // The rows come before the buttons; the rows' layout functions name the buttons but run only
    // on draw and resize, after construction.
    ConstructRows();
    Device.OpenSidePanelFunc = [this] { OpenedSidePanel(); };
    Device.CloseSidePanelFunc = [this] { ClosedSidePanel(); };
    ConstructButtons();

    const ChainViewPort* port = ChainViewPortOf(Device);
    // The control plane starts at the view's data plane, or at an empty rect without a view port;
    // UpdateBounds gives it its real rect.
    Editing.ConstructControlPlane(port && port->DataPlane ? port->DataPlane->Rect() : IRECT());
}

void SamplerEditor::ConstructRows()
{
    Hub* hub = Device.mHub;
    VarTable& table = Device.mFrame->mLaneTable;
    // An invisible row that only adds vertical space, its height given as a height factor.
    auto spacer = [&](double height)
    {
        auto plane = std::make_shared<Plane>();
        plane->DrawStyleEnabled = false;
        plane->DrawEnabled = false;
        if (const VarTable::VarPtr row = table.AddVar("space", plane, -1, nullptr, false, false))
            row->HeightFactor = height;
    };

    spacer(0.15);
    PlaneStyle nameStyle = InfoStyle;
    nameStyle.BGOn = false;
    NameRow = std::make_shared<Plane>();
    NameRow->ConstructAndRegister(hub, "P_SampleName", -1, nullptr, &nameStyle, nullptr, false);
    NameRow->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            // The row hides its own table row while there is no sample; UpdateVT_Controls hides
            // and shows the rows again on each refresh.
            if (!Device.mSample)
            {
                if (const auto row = SampleNameRow.lock()) row->Hidden = true;
                return;
            }
            const IRECT text = r.GetCentredInside(r.W() * 0.9f, r.H());
            // Fitted to kFitText, not to the file name, within 90% of the row's width; the
            // read-outs draw with this same style, so their text size follows this row.
            Editing.ReadoutTextStyle =
                GetTextStyleFitInRect(g, text, kFitText, &Editing.ReadoutTextStyle, 1.f);
            Editing.ReadoutTextStyle.mAlign = EAlign::Near;
            g.DrawText(Editing.ReadoutTextStyle, ToUTF8(Device.mSample->FileName).c_str(), r);
        }));
    NameRow->RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this, hub](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            // The full file name as a tool tip while the pointer is inside the row.
            if (Device.mSample && hub && InsideEdges(p.Rect(), x, y))
                hub->SetToolTip(p.Rect(), Device.mSample->FileName);
        }));
    if (const VarTable::VarPtr row = table.AddVar("P_SampleName", NameRow, -1, nullptr, false, false))
    {
        row->HeightFactor = 0.8;
        SampleNameRow = row;
    }

    spacer(0.05);
    SelectRangeButton = std::make_shared<Button>();
    SelectRangeButton->Construct(hub, std::string(PelvonarSampler::kName) + ":B_SelectRange", -1, nullptr,
                                 nullptr, nullptr, false, false);
    PlaneStyle select = ButtonStyle;
    select.Text = "Select Range";
    // A relative radius of 0.5 rounds the ends of the button.
    select.Radius = 0.5f;
    select.RadiusRelative = true;
    SelectRangeButton->StateStyles.assign(1, select);
    SelectRangeButton->ToolTip = "Opens the sample in the range selector, where a part of it can be chosen";
    // Acts on release and only sets the flag; the device opens the range selector on its next
    // idle.
    SelectRangeButton->RemoteFuncs.MouseUp.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { Device.openRangeSelector = true; }));
    SelectRangeButton->RemoteFuncs.MouseOut.push_back(
        std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    if (const VarTable::VarPtr row =
            table.AddVar("P_SelectRange", SelectRangeButton, -1, nullptr, false, false))
    {
        row->HeightFactor = 0.88;
        SelectRangeRow = row;
    }

    spacer(0.15);
    Editing.AddReadoutRows(InfoStyle);
    spacer(0.15);

    ButtonRow = std::make_shared<Plane>();
    if (const VarTable::VarPtr row = table.AddVar("SAMPLE:ButtonRow0", ButtonRow, -1, nullptr, false, false))
        ButtonRow0 = row;
    ButtonRow->ConstructAndRegister(hub, "SAMPLE:PL_ButtonRow0", -1, nullptr, nullptr, nullptr, false);
    ButtonRow->DrawStyleEnabled = false;
    // Runs on both draw and resize, so the buttons follow the row whenever the table moves it. Per
    // LayoutButtonRow, a row 300 wide and 40 high puts Sample to Devices at 0–100, Inv at 104–204
    // and Reset at 208–300.
    auto layoutButtons = std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane& p, const IRECT&)
        {
            SampleEditing::LayoutButtonRow(
                p.Rect(), {&SampleToDevicesButton, &Editing.InvertButton, &Editing.ResetButton});
        });
    ButtonRow->RemoteFuncs.Draw.push_back(layoutButtons);
    ButtonRow->RemoteFuncs.OnResize.push_back(layoutButtons);

    LoadRow = std::make_shared<Plane>();
    if (const VarTable::VarPtr row =
            table.AddVar("SAMPLE:P_LoadButtonPlane", LoadRow, -1, nullptr, false, false))
        LoadButtonRow = row;
    LoadRow->ConstructAndRegister(hub, "SAMPLE:P_LoadButtonPlane", -1, nullptr, nullptr, nullptr, false);
    LoadRow->DrawStyleEnabled = false;
    // The same on draw and resize: folder on the left, clipboard on the right.
    auto layoutLoad = std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane& p, const IRECT&)
        { LayoutLoadRow(p.Rect(), LoadFromFolderButton, LoadFromClipboardButton); });
    LoadRow->RemoteFuncs.Draw.push_back(layoutLoad);
    LoadRow->RemoteFuncs.OnResize.push_back(layoutLoad);
}

void SamplerEditor::ConstructButtons()
{
    Hub* hub = Device.mHub;
    // Reset and Inv come from SampleEditing with this device's button look.
    Editing.ConstructButtons(ButtonStyle);
    InstallSampleToDevices();

    // Icon-only buttons: the text is cleared, and the icon is loaded only when the hub has an
    // image manager.
    auto iconButton = [&](Button& button, const char* id, const char* icon, float scale)
    {
        button.Construct(hub, id, -1, nullptr, nullptr, nullptr, false, false);
        PlaneStyle look = ButtonStyle;
        look.Text.clear();
        look.IconScale = scale;
        if (hub && hub->ImageMan) look.Icon = hub->ImageMan->Load(icon, false);
        button.StateStyles.assign(1, look);
    };
    iconButton(LoadFromFolderButton, "SAMPLE:B_LoadSampleFromFolder", "b_folder.svg", 0.8f);
    // The folder button's background starts invisible; it is shown while the side panel is open or
    // the pointer is over it.
    LoadFromFolderButton.StateStyles[0].BGBlend.mWeight = 0.f;
    InstallFolderButton();

    iconButton(LoadFromClipboardButton, "SAMPLE:B_LoadSampleFromCB", "b_paste.svg", 0.8f);
    // Acts on the press itself, unlike Select Range, which acts on release.
    LoadFromClipboardButton.RemoteFuncs.MouseDown.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { Device.LoadSample(std::filesystem::path(), false, false); }));
    LoadFromClipboardButton.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [hub](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (hub && InsideEdges(p.Rect(), x, y))
                hub->SetToolTip(p.Rect(), "Pastes .wav/.aiff from the clipboard into this device");
        }));
}

void SamplerEditor::InstallSampleToDevices()
{
    Hub* hub = Device.mHub;
    Button& button = SampleToDevicesButton;
    button.Construct(hub, std::string(PelvonarSampler::kName) + "B:SampleToDevices", -1, nullptr, nullptr,
                     nullptr, false, false);
    PlaneStyle look = ButtonStyle;
    look.Text.clear();
    button.StateStyles.assign(1, look);
    const ChainWindow* window = ChainWindowOf(Device);
    PaletteColors* colors = window ? window->Colors : nullptr;
    // Three palette stops laid at 226 degrees over a fixed 1200 × 500 rect, rebuilt on each call
    // so that it follows the palette.
    auto gradient = [colors]
    {
        const std::vector<IColor> stops = {
            First(colors, "Devices.Sampler.STD.Gradient.1", IColor(255, 136, 0, 255)),
            First(colors, "Devices.Sampler.STD.Gradient.2", IColor(255, 0, 199, 255)),
            First(colors, "Devices.Sampler.STD.Gradient.3", IColor(255, 255, 255, 0))};
        return ZadrixColor("", GetGradient(stops, 226.f, IRECT(0.f, 0.f, 1200.f, 500.f)), IBlend(), 226.f);
    };
    // The first look is the gradient; the draw function below replaces it on every draw.
    button.StateStyles[0].BGColor = gradient();
    // Inserted at the front so that the background is chosen before the button draws: the gradient
    // only while the pointer is over it, the plain control-button background otherwise.
    button.OwnFuncs.Draw.insert(button.OwnFuncs.Draw.begin(),
                                std::make_shared<DrawFunc>(
                                    [&button, gradient, colors](IGraphics&, IControl&, Plane& p, const IRECT&)
                                    {
                                        button.StateStyles[0].BGColor =
                                            p.MouseIsOver
                                                ? gradient()
                                                : ZadrixColor(First(colors, "Devices.Sampler.ControlBtn.BG",
                                                                    IColor(255, 42, 38, 148)));
                                    }));
    button.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            // The icon follows the analysis panel: the finish icon at half size while it is shown,
            // the sparkle icon at 0.7 otherwise.
            const SamplerServices* services = Device.Services();
            const bool shown = services && services->AnalysisPanelShown();
            const ISVG svg = g.LoadSVG(shown ? "b_finish.svg" : "b_sparkle.svg", "px", 72.f);
            if (svg.IsValid())
                DrawSVGScaledAndPositioned(g, r, svg, nullptr, shown ? 0.5f : 0.7f, 0.5f, 0.5f);
        }));
    button.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this, colors](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            const ChainWindow* w = ChainWindowOf(Device);
            // Ignored while the window's options are shown.
            if (w && w->OptionsShown) return;
            // Set back to the plain background, as the pointer may leave before the next draw; the
            // analysis toggle itself waits in RunFollowUps for the render to finish.
            SampleToDevicesButton.StateStyles[0].BGColor =
                ZadrixColor(First(colors, "Devices.Sampler.ControlBtn.BG", IColor(255, 42, 38, 148)));
            SampleToDevicesButton.RePaint(nullptr);
            RepaintLaneTable(Device);
            Device.toggleAnalysis = true;
            if (Device.mBridge) Device.mBridge->Update();
        }));
    button.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [hub, &button](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (hub && InsideEdges(p.Rect(), x, y))
                hub->SetToolTip(p.Rect(),
                                "Sample to Devices:<br>Analyzes the audio of this sampler and attempts to "
                                "create a matching device chain that replicates the sound");
            // Repainted on each hover so that the draw function sees MouseIsOver and switches to
            // the gradient.
            button.RePaint(nullptr);
        }));
}

void SamplerEditor::DrawTitleIcon(IGraphics& g, const IRECT& r)
{
    // The icon takes 60% of the width and 80% of the height, centred.
    const IRECT box = r.GetCentredInside(r.W() * 0.6f, r.H() * 0.8f);
    IBlend blend;
    const std::vector<double>* data = Device.mFrame->mOscillogram.Signal;
    // The oscillogram's own signal when it has one, else the render's drawing audio.
    if (!data) data = &Device.mRender->mDrawAudio;
    // The line is 0.02 of a text unit thick, and the data is drawn about the middle of the box.
    Device.mFrame->mOscillogram.DrawDataSimple(Device.mHub, &g, box, *data,
                                               IPattern(IColor(255, 0x19, 0xE2, 0x44)), blend,
                                               0.02f * TextUnit(Device.mHub), true, false, box.MH());
}

// ---------------------------------------------------------------- rows and visibility

void SamplerEditor::HideButton(Plane& plane, bool hide)
{
    // The flag, the layout, the plane's hide function and a repaint together, so no part of the
    // plane is left on show.
    plane.Hidden = hide;
    if (plane.Layout) plane.Layout->Hide(hide);
    plane.HideFunc(hide);
    plane.RePaint(nullptr);
}

void SamplerEditor::UpdateVT_Controls()
{
    // Does nothing while the device is not selected.
    if (!Device.DeviceIsSelected()) return;
    // Every row that edits or names a sample is hidden while there is none.
    const bool h = Device.mSample == nullptr;
    for (const auto& weak : {SelectRangeRow, SampleNameRow, Editing.ReadoutRows[0], Editing.ReadoutRows[2],
                             Editing.ReadoutRows[1], Editing.ReadoutRows[3], ButtonRow0})
        if (const auto row = weak.lock()) row->Hidden = h;
    // The load row stays visible, as it is how a sample gets loaded.
    if (const auto row = LoadButtonRow.lock()) row->Hidden = false;
    RepaintLaneTable(Device);
    // The table recomputes its row rects after the hiding, before the load row is laid out again
    // below.
    Device.mFrame->mLaneTable.UpdateVarRects();
    // The buttons and the curve plane are attached as planes of their own (see Attach), so hiding
    // their rows does not hide them.
    for (Plane* plane :
         {static_cast<Plane*>(&SampleToDevicesButton), static_cast<Plane*>(&Editing.ResetButton),
          static_cast<Plane*>(&Editing.InvertButton), &mCurve.CurvePlane})
        HideButton(*plane, h);
    if (LoadButtonRow.lock())
    {
        // The load row may have moved with the table, so its buttons are placed again.
        LayoutLoadRow(LoadRow->Rect(), LoadFromFolderButton, LoadFromClipboardButton);
        LoadFromFolderButton.RePaint(nullptr);
        LoadFromClipboardButton.RePaint(nullptr);
    }
}

void SamplerEditor::LayoutLoadRow(const IRECT& row, Plane& folder, Plane& clipboard)
{
    // Each button takes 48% of the width, leaving a gap of 4% between them: a row 200 wide gives
    // the folder L to L + 96 and the clipboard R − 96 to R. Both planes need a layout.
    const float w = row.W();
    folder.Layout->SetRect(IRECT(row.L, row.T, row.L + 0.48f * w, row.B), true);
    clipboard.Layout->SetRect(IRECT(row.R - 0.48f * w, row.T, row.R, row.B), true);
}

void SamplerEditor::Attach(IGraphics* g, int z)
{
    // Any negative z is passed on as −1.
    const int at = z < 0 ? -1 : z;
    Editing.ControlPlane.Attach(g, at);
    // The curve plane goes right after the control plane at a given index, and both take −1
    // otherwise.
    mCurve.CurvePlane.Attach(g, at < 0 ? -1 : at + 1);
    // The buttons are inserted one after another right after the lane table's plane, in this
    // order.
    const int d = DeviceManagerEditor::IndexOf(g, &Device.mFrame->mLaneTable.TablePlane);
    int i = d + 1;
    for (Plane* plane :
         {static_cast<Plane*>(&Editing.ResetButton), static_cast<Plane*>(&SampleToDevicesButton),
          static_cast<Plane*>(&Editing.InvertButton), static_cast<Plane*>(&LoadFromClipboardButton),
          static_cast<Plane*>(&LoadFromFolderButton)})
        plane->Attach(g, i++);
    // A drag mode left from before the last detach would otherwise carry over.
    Editing.sampleAdjustMode = SampleEditing::kNone;
}

void SamplerEditor::Remove(IGraphics*)
{
    // Detaches every plane that Attach attaches.
    for (Plane* plane :
         {&Editing.ControlPlane, &mCurve.CurvePlane, static_cast<Plane*>(&Editing.ResetButton),
          static_cast<Plane*>(&SampleToDevicesButton), static_cast<Plane*>(&Editing.InvertButton),
          static_cast<Plane*>(&LoadFromClipboardButton), static_cast<Plane*>(&LoadFromFolderButton)})
        plane->Detach();
}

void SamplerEditor::UpdateBounds()
{
    const ChainViewPort* port = ChainViewPortOf(Device);
    if (port && port->DataPlane)
    {
        const IRECT view = port->DataPlane->Rect();
        const IRECT scale = port->ScalePlane ? port->ScalePlane->Rect() : view;
        // The control plane spans the data plane's width, from the oscillogram's top down to 5% of
        // the scale plane's height above its bottom; a scale plane from 400 to 500 gives a bottom
        // of 495. Without a scale plane the data plane's rect is used.
        const float bottom = scale.B - 0.05f * scale.H();
        Editing.ControlPlane.Layout->SetRect(
            IRECT(view.L, Device.mFrame->mOscillogram.Rect.T, view.R, bottom), true);
    }
    Editing.ControlPlane.RePaint(nullptr);
    Editing.UpdateBezierBounds();
    UpdateVT_Controls();
    UpdateSFBBounds();
}

void SamplerEditor::OnIdle()
{
    mCurve.OnIdle();
    mBrowser.OnIdle();
}

void SamplerEditor::Hide(bool hide)
{
    for (Plane* plane :
         {static_cast<Plane*>(&SampleToDevicesButton), static_cast<Plane*>(&Editing.ResetButton),
          static_cast<Plane*>(&Editing.InvertButton), static_cast<Plane*>(&LoadFromClipboardButton),
          static_cast<Plane*>(&LoadFromFolderButton)})
        HideButton(*plane, hide);
}

void SamplerEditor::SetControlsDrawWeight(float weight)
{
    // Only a weight of exactly 1 makes the control plane active.
    const bool active = weight == 1.f;
    SetDeviceCurveWeight(mCurve, Device.mGainCurve, weight);
    // A faded device lets the mouse through to the handles of the one on show.
    Editing.ControlPlane.SetActive(active, weight, true);
    // The curve takes the mouse only through the sample control plane.
    mCurve.CurvePlane.IgnoreMouse = true;
    if (mCurve.CurvePlane.Control) mCurve.CurvePlane.Control->SetIgnoreMouse(true);
}

bool SamplerEditor::IsHidden() const
{
    // The curve plane's Hidden flag, which UpdateVT_Controls sets while there is no sample; Hide
    // below does not touch the curve plane.
    return mCurve.CurvePlane.Hidden;
}

// ---------------------------------------------------------------- the browser panel

void SamplerEditor::SetupBrowser()
{
    Hub* hub = Device.mHub;
    FileBrowser& b = mBrowser;
    b.Construct(hub, "SampleFileBrowser", -1, nullptr, nullptr,
                hub && hub->Master ? &hub->Master->Node() : nullptr, false, false);
    const SamplerServices* services = Device.Services();
    // The services' default folder, or the user's documents folder without services.
    b.SetRootFolder(services ? services->DefaultBrowserPath() : std::filesystem::path(getDocumentsDir()));
    b.GetFileListRightGapFactor = [] { return 0.3f; };
    b.FileExtensions = {".wav", ".aiff", ".aif"};
    // A seventh of the menu's width times the UI scaling; a 210-wide menu at a scaling of 1 gives
    // 30, and without a window 200 / 7 × 1.25 ≈ 35.7.
    b.GetTextSize = [this]
    {
        const ChainWindow* window = ChainWindowOf(Device);
        const float menu = window ? window->MenuRect.W() : 200.f;
        return menu / 7.f * (window ? window->UIScaling : 1.25f);
    };
    const ChainWindow* window = ChainWindowOf(Device);
    if (PaletteColors* colors = window ? window->Colors : nullptr)
    {
        FileBrowser::Settings& s = b.BrowserSettings;
        // The setting points at the palette's entry instead of holding a colour of its own, so it
        // follows later palette changes.
        auto link = [colors](ZadrixColor& setting, PaletteKey key) { setting.Alias = &(*colors)[key]; };
        link(s.BG, "Devices.Sampler.Browser.BG.Start");
        link(s.Border, "Devices.Sampler.Browser.Border");
        link(s.FolderIconText, "Devices.Sampler.RootButton.Text");
        link(s.FolderIconBG, "Devices.Sampler.RootButton.BG");
        link(s.FolderIconBorder, "Devices.Sampler.RootButton.Border");
        link(s.FolderText, "Devices.Sampler.Folder.Text");
        link(s.FolderBG, "Devices.Sampler.Folder.BG");
        link(s.FolderBorder, "Devices.Sampler.Folder.Border");
        link(s.FolderSelectedText, "Devices.Sampler.Folder.Text");
        link(s.FolderSelectedBG, "Devices.Sampler.Folder.Selected.BG");
        link(s.FolderSelectedBorder, "Devices.Sampler.Folder.Border");
        link(s.SearchFieldText, "Devices.Sampler.Search.Text");
        link(s.SearchFieldBG, "Devices.Sampler.Search.BG");
        link(s.SearchFieldBorder, "Devices.Sampler.Search.Border");
        link(s.SearchEntryBG, "Devices.Sampler.TextEntry.BG");
        link(s.SearchEntryBorder, "Devices.Sampler.TextEntry.BG");
        link(s.SortBarBG, "Devices.Sampler.SortBar.BG");
        link(s.SortBarBorder, "Devices.Sampler.SortBar.Border");
        link(s.SortBarText, "Devices.Sampler.SortBar.Text");
        link(s.FileListText, "Devices.Sampler.FileList.Text");
        link(s.FileListBG, "Devices.Sampler.FileList.BG");
        link(s.FileListHoverBG, "Devices.Sampler.FileList.HoverItem.BG");
        link(s.FileListSelectedBorder, "Devices.Sampler.FileList.Selected.Border");
        for (ZadrixColor* bg : {&s.SpeakerBG, &s.NextButtonBG, &s.PrevButtonBG})
            link(*bg, "Devices.Sampler.SelectButtons.BG");
        for (ZadrixColor* border : {&s.SpeakerBorder, &s.NextButtonBorder, &s.PrevButtonBorder})
            link(*border, "Devices.Sampler.SelectButtons.Border");
    }
    b.FileTable.SelectFunc = [this](VarTable::VarPtr row)
    {
        const FileBrowser::FileItem* item = FileBrowser::ItemOf(row);
        if (!item) return;
        // Folders are skipped unless they are RAM files.
        if (item->IsFolder && !item->IsRamFile) return;
        // The file is heard at once only while the speaker button is active.
        ActivateFile(item->Path, mBrowser.SpeakerButton.GetActiveState() != 0);
    };
    // Plain string order on the first attribute, so it is case-sensitive; an item with no
    // attributes sorts as an empty name.
    b.DefineAttribute("Name", 1.f,
                      [](const FileBrowser::FileItem& a, const FileBrowser::FileItem& c)
                      {
                          const std::string x =
                              a.Attributes.size() > 0 ? a.Attributes[0].Value : std::string();
                          const std::string y =
                              c.Attributes.size() > 0 ? c.Attributes[0].Value : std::string();
                          return x < y;
                      });
    // Ordered by the milliseconds of the second attribute, not by its text: "00:01.250" (1250)
    // comes before "00:10.000" (10000).
    b.DefineAttribute("Length", 0.3f,
                      [](const FileBrowser::FileItem& a, const FileBrowser::FileItem& c)
                      {
                          const std::string x =
                              a.Attributes.size() > 1 ? a.Attributes[1].Value : std::string();
                          const std::string y =
                              c.Attributes.size() > 1 ? c.Attributes[1].Value : std::string();
                          return LengthTextMs(x) < LengthTextMs(y);
                      });
    b.FileItemSetupFunc = [](FileBrowser::FileItem& item)
    {
        AudioHandler::AudioMetadata metadata;
        // Each listed file's metadata is read once, as its item is set up, to give the Name and
        // Length columns.
        AudioHandler{}.ExtractMetadata(item.Path, metadata);
        item.AddAttribute("Name", metadata.FileName);
        item.AddAttribute("Length",
                          GetMillisecondsAsClockString(metadata.DurationMs, Minutes, Milliseconds, false));
    };
    // Fills the list once, with empty arguments.
    b.UpdateFileList({}, {}, {}, {});
}

SamplerEditor::Activation SamplerEditor::ActivateFile(const std::filesystem::path& path, bool listenOnClick)
{
    SampleLibrary* library = Device.Library();
    // Only a sampler with a library takes files; anything else, and a file that cannot be read,
    // gives Nothing.
    if (!library || Device.mType != PelvonarDevice::kSampler) return Activation::Nothing;
    std::optional<SampleLibrary::Sample> read = library->PathToSample(path);
    if (!read) return Activation::Nothing;
    SampleLibrary::Sample* stored = library->AddSampleToLibrary(*read);
    const double ms = stored->GetMs();
    const double record = Device.mDeviceManager ? Device.mDeviceManager->mRecordLength : 0;
    // The work area's length, from the record length in samples at the host's rate.
    const double workAreaMs = Editing.SamplesToMs(record);
    PelvonarSampler::SampleLoadRequest request;
    request.sample = stored;
    Activation result = Activation::Queued;
    // Both must hold: a 90000 ms file against a 30000 ms work area opens the range selector and
    // loads without adapting its length, while a 45000 ms file is below the limit and loads
    // adapted even into a shorter work area.
    if (ms > kLongFileMs && ms > workAreaMs)
    {
        request.adaptLength = false;
        Device.openRangeSelector = true;
        result = Activation::RangeSelector;
    }
    else
        request.adaptLength = true;
    // Only queued here; the device carries the request out on its next idle.
    Device.RequestLoad(std::move(request));
    if (listenOnClick)
    {
        // When heard on click, the kick is updated and playback is asked for once the render is
        // done.
        if (Device.mDeviceManager) Device.mDeviceManager->mProcessor.UpdateKick();
        if (SamplerServices* services = Device.Services()) services->PlayAfterRender();
    }
    return result;
}

IRECT SamplerEditor::SidePanelRect() const
{
    // The panel beside the menu, not the device's background, which reaches under the menu.
    const ChainWindow* window = ChainWindowOf(Device);
    // An empty rect while the panel is closed; UpdateSFBBounds reads its zero width as the signal
    // to hide.
    if (!Device.mSidePanelIsOpen || !window) return IRECT();
    return window->SidePanelRect;
}

void SamplerEditor::OpenedSidePanel()
{
    Hub* hub = Device.mHub;
    IGraphics* g = hub ? hub->GetUI() : nullptr;
    if (g)
    {
        const ChainWindow* window = ChainWindowOf(Device);
        const int p = DeviceManagerEditor::IndexOf(g, window ? window->SidePanelLayer : nullptr);
        // The browser goes at the side panel layer's index and the options right after it, each
        // attached only if it is not attached yet, so reopening never attaches twice.
        if (!mBrowser.MainPlane.Control) mBrowser.Attach(g, p);
        if (!mOptions.Control) mOptions.Attach(g, p >= 0 ? p + 1 : 0);
        UpdateSFBBounds();
        // The folder button keeps its background while the panel is open.
        LoadFromFolderButton.StateStyles[0].BGBlend.mWeight = 1.f;
    }
    LoadFromFolderButton.RePaint(nullptr);
    SampleToDevicesButton.RePaint(nullptr);
}

void SamplerEditor::ClosedSidePanel()
{
    Hub* hub = Device.mHub;
    if (hub && hub->GetUI())
    {
        // Removed only while attached.
        if (mBrowser.MainPlane.Control) mBrowser.Remove(hub->GetUI());
        if (mOptions.Control) mOptions.Detach();
        LoadFromFolderButton.StateStyles[0].BGBlend.mWeight = 0.f;
    }
    LoadFromFolderButton.RePaint(nullptr);
    SampleToDevicesButton.RePaint(nullptr);
}

void SamplerEditor::UpdateSFBBounds()
{
    const IRECT r = SidePanelRect();
    const bool empty = r.W() == 0.f;
    mBrowser.Hide(empty);
    const SamplerServices* services = Device.Services();
    // The options are neither shown nor hidden here while the range selector is open.
    if (!(services && services->RangeSelectorIsOpen())) HideButton(mOptions, empty);
    // The browser takes the top 95% of the panel and the options the bottom 5% (UpdateSBOBounds);
    // a panel 600 high gives the browser T to T + 570 and the options B − 30 to B.
    mBrowser.MainPlane.Layout->SetRect(IRECT(r.L, r.T, r.R, r.T + 0.95f * r.H()), true);
    mBrowser.UpdateBounds();
    UpdateSBOBounds();
}

void SamplerEditor::UpdateSBOBounds()
{
    const IRECT r = SidePanelRect();
    if (r.W() > 0.f)
        mOptions.Layout->SetRect(IRECT(r.L, r.B - 0.05f * r.H(), r.R, r.B), true);
    else
        HideButton(mOptions, true);
}

void SamplerEditor::ToggleSidePanel()
{
    const ChainWindow* window = ChainWindowOf(Device);
    const SamplerServices* services = Device.Services();
    // Does nothing while the window's options or the analysis panel are shown.
    if ((window && window->OptionsShown) || (services && services->AnalysisPanelShown())) return;
    // The frame opens or closes the panel; OpenedSidePanel and ClosedSidePanel are then reached
    // through the device's side-panel functions.
    if (Device.mFrame) Device.mFrame->mShowSidePanel(!Device.mSidePanelIsOpen, -1.f);
    LoadFromFolderButton.RePaint(nullptr);
    if (Device.mBridge) Device.mBridge->Update();
}

void SamplerEditor::InstallFolderButton()
{
    Hub* hub = Device.mHub;
    Button& button = LoadFromFolderButton;
    const ChainWindow* window = ChainWindowOf(Device);
    PaletteColors* colors = window ? window->Colors : nullptr;
    // Inserted at the front so the look is chosen before the button draws: on hover the background
    // is full and 1.1 times brighter; otherwise it shows only while the side panel is open.
    button.OwnFuncs.Draw.insert(button.OwnFuncs.Draw.begin(),
                                std::make_shared<DrawFunc>(
                                    [this, colors](IGraphics&, IControl&, Plane& p, const IRECT&)
                                    {
                                        PlaneStyle& look = LoadFromFolderButton.StateStyles[0];
                                        const IColor bg = First(colors, "Devices.Sampler.FolderButton.BG",
                                                                IColor(255, 37, 33, 119));
                                        if (p.MouseIsOver)
                                        {
                                            look.BGBlend.mWeight = 1.f;
                                            look.BGColor = ZadrixColor(ScaledColor(bg, 1.1f));
                                        }
                                        else
                                        {
                                            look.BGBlend.mWeight = Device.mSidePanelIsOpen ? 1.f : 0.f;
                                            look.BGColor = ZadrixColor(bg);
                                        }
                                        const SamplerServices* services = Device.Services();
                                        // While the analysis panel is shown the button stops its
                                        // own drawing.
                                        if (services && services->AnalysisPanelShown())
                                            p.OwnStop[kDraw] = true;
                                    }));
    button.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ToggleSidePanel(); }));
    // While the panel is open, the browser and options follow each resize.
    button.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            if (Device.mSidePanelIsOpen) UpdateSFBBounds();
        }));
    button.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this, hub](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (hub && InsideEdges(p.Rect(), x, y))
                hub->SetToolTip(p.Rect(), "Opens or closes the Sample Browser");
            // The whole lane table is repainted on hover so that the button's look updates along
            // with its row.
            RepaintLaneTable(Device);
            LoadFromFolderButton.RePaint(nullptr);
        }));
}

} // namespace ZADRIX
