#include "plugin/preset_link.h"

#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "presets/factory_presets.h"
#include "state/state_sections.h"
#include "theme/palette/palette.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{

PlaneStyle PageButtonStyle(const char* text)
{
    PlaneStyle look(0.25f, IColor(255, 70, 70, 96), IBlend());
    look.Text = text;
    look.TextColor = ZadrixColor(IColor(255, 225, 228, 240));
    look.TextStyle.mFGColor = IColor(255, 225, 228, 240);
    look.ContentScale = 0.7f;
    return look;
}

// The preset page's colours and its file browser's, linked to the built-in palette.
void LinkPalette(PresetManager& p, PaletteColors& colors)
{
    for (const PresetManager::PaletteLink& link : PresetManager::PaletteLinks())
        if (const size_t row = PaletteRowOf(link.Key); row < kPaletteRows.size())
            (p.Colours.*link.Member).Alias = &colors.ForRow(row);
    using S = FileBrowser::Settings;
    struct BrowserLink
    {
        ZadrixColor S::*Member;
        PaletteKey Key;
    };
    static const BrowserLink links[] = {
        {&S::BG, "Presets.FB.BG"},
        {&S::Border, "Presets.FB.Border"},
        {&S::FolderIconText, "Presets.FB.FolderBar.RootButton.Text"},
        {&S::FolderIconBG, "Presets.FB.FolderBar.RootButton.BG"},
        {&S::FolderIconBorder, "Presets.FB.FolderBar.RootButton.Border"},
        {&S::FolderText, "Presets.FB.FolderBar.Folder.Text"},
        {&S::FolderBG, "Presets.FB.FolderBar.Folder.BG"},
        {&S::FolderBorder, "Presets.FB.FolderBar.Folder.Border"},
        {&S::FolderSelectedText, "Presets.FB.FolderBar.Folder.Selected.Text"},
        {&S::FolderSelectedBG, "Presets.FB.FolderBar.Folder.Selected.BG"},
        {&S::FolderSelectedBorder, "Presets.FB.FolderBar.Folder.Selected.Border"},
        {&S::SearchFieldText, "Presets.FB.Search.Var.Text"},
        {&S::SearchFieldBG, "Presets.FB.Search.Var.BG"},
        {&S::SearchFieldBorder, "Presets.FB.Search.Var.Border"},
        {&S::SearchEntryText, "Presets.FB.Search.Var.TE.Text"},
        {&S::SearchEntryBG, "Presets.FB.Search.Var.TE.BG"},
        {&S::SearchEntryBorder, "Presets.FB.Search.Var.TE.Border"},
        {&S::SortBarBG, "Presets.FB.SortBar.BG"},
        {&S::SortBarBorder, "Presets.FB.SortBar.Border"},
        {&S::SortBarText, "Presets.FB.SortBar.Text"},
        {&S::SortBarArrow, "Presets.FB.SortBar.Arrow"},
        {&S::SortBarArrowHighlight, "Presets.FB.SortBar.Arrow.Highlight"},
        {&S::FileListText, "Presets.FB.FileList.Text"},
        {&S::FileListBG, "Presets.FB.FileList.BG"},
        {&S::FileListHoverBG, "Presets.FB.FileList.HoverItem.BG"},
        {&S::FileListSelectedBG, "Presets.FB.FileList.Selected.BG"},
        {&S::FileListSelectedBorder, "Presets.FB.FileList.Selected.Border"},
        {&S::FileListSelectedText, "Presets.FB.FileList.Selected.Text"},
        {&S::SelectButtonsBG, "Presets.FB.SelectButtons.BG"},
        {&S::SelectButtonsBorder, "Presets.FB.SelectButtons.Border"},
        {&S::SpeakerBG, "Presets.FB.SelectButtons.Speaker.BG"},
        {&S::SpeakerBorder, "Presets.FB.SelectButtons.Speaker.Border"},
        {&S::PrevButtonBG, "Presets.FB.SelectButtons.Prev.BG"},
        {&S::PrevButtonBorder, "Presets.FB.SelectButtons.Prev.Border"},
        {&S::NextButtonBG, "Presets.FB.SelectButtons.Next.BG"},
        {&S::NextButtonBorder, "Presets.FB.SelectButtons.Next.Border"},
    };
    for (const BrowserLink& link : links)
        (p.Browser.BrowserSettings.*link.Member).Alias = &colors[link.Key];
}

} // namespace

void ZadrixPelvonar::SetupPresetManager()
{
    Hub& hub = *HubPtr;
    PresetManager& p = Presets;
    p.AttributeStopTag = "ViewLoopLength";
    p.AddPresetAttributes = LengthAndNoteReader(p.LengthSelectors);
    p.AddHardcodedPresets = [] { return GetFactoryPresets(); };
    p.SendPlugState = [this] { Presets.PlugStateText = State.SaveState(kPresetStateText); };
    PlaneStyle style = DefaultPlaneStyle();
    style.BGColor = ZadrixColor(IColor(255, 30, 32, 46));
    style.TextColor = ZadrixColor(IColor(255, 225, 228, 240));
    style.TextStyle.mFGColor = IColor(255, 225, 228, 240);
    p.FactoryPresetMode = Settings.FactoryPresetMode;
    LinkPalette(p, Colors);
    p.Construct(&hub, "PresetManager", -1, nullptr, &style, &hub.Master->Node(), true, false);
    p.AddHardCodePresets();
    p.RemoteControl.Construct(&p, &hub, "PresetManager:PresetRemoteControl", -1, nullptr, nullptr,
                              &hub.Master->Node(), true, false);
    PresetPage.Construct();
}

void ZadrixPelvonar::AttachPresetRemoteControl(IGraphics& g)
{
    PresetPage.Attach(g);
}

void PresetLink::Construct()
{
    Hub& hub = *Main.HubPtr;
    PlaneStyle backdrop(0.f, IColor(255, 18, 18, 28), IBlend());
    Backdrop.ConstructAndRegister(&hub, "P:PresetsPage", -1, nullptr, &backdrop, nullptr, false);
    Backdrop.Hide(true);
    const PlaneStyle open = PageButtonStyle("Presets");
    OpenButton.Construct(&hub, "B:Presets", -1, nullptr, &open, nullptr, false, false);
    OpenButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ShowPage(true); }));
    const PlaneStyle back = PageButtonStyle("Back");
    BackButton.Construct(&hub, "B:PresetsBack", -1, nullptr, &back, nullptr, false, false);
    BackButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ShowPage(false); }));
    BackButton.Hide(true);
    KeepValues();
}

void PresetLink::LayOut(float w, float h)
{
    PresetManager& p = Main.Presets;
    Backdrop.Layout->SetRect(IRECT(0.f, 0.f, w, h), true);
    OpenButton.Layout->SetRect(IRECT(860.f, 410.f, 990.f, 450.f), true);
    BackButton.Layout->SetRect(IRECT(w - 130.f, 4.f, w - 20.f, 32.f), true);
    p.RemoteControl.MainPlane.Layout->SetRect(IRECT(620.f, 4.f, std::max(660.f, w - 300.f), 28.f), true);
    p.RemoteControl.SetBounds(false, false);
    const float top = 44.f, row = 32.f;
    p.AddPresetButton.Layout->SetRect(IRECT(20.f, top, 20.f + 1.4f * row, top + row), true);
    p.NewFolderButton.Layout->SetRect(IRECT(30.f + 1.4f * row, top, 30.f + 2.8f * row, top + row), true);
    p.FactoryPresetsButton.Layout->SetRect(IRECT(std::max(200.f, w - 320.f), top, w - 20.f, top + row), true);
    p.Browser.MainPlane.Layout->SetRect(
        IRECT(20.f, top + row + 10.f, w - 20.f, std::max(top + 2.f * row, h - 20.f)), true);
    p.Browser.UpdateBounds();
}

void PresetLink::Attach(IGraphics& g)
{
    Graphics = &g;
    Hub& hub = *Main.HubPtr;
    LayOut(hub.EditorWidth(), hub.EditorHeight());
    Backdrop.Attach(&g, -1);
    BackButton.Attach(&g, -1);
    OpenButton.Attach(&g, -1);
    // New controls show what the planes say: the closed page takes no mouse from the window.
    Backdrop.Hide(!Shown);
    BackButton.Hide(!Shown);
    OpenButton.Hide(Shown);
    // Counted from the top: the file browser's controls go from one above the position given.
    if (Shown) Main.Presets.Attach(&g, g.NControls());
    Main.Presets.RemoteControl.Attach(&g, -1);
    // The menu and the tool tips stay above the open page.
    if (!Shown) return;
    if (hub.Menu) hub.Menu->Attach(&g, -1);
    if (hub.Tips) hub.Tips->Attach(&g, -1);
}

void PresetLink::Release()
{
    if (!Graphics) return;
    Main.Presets.Remove(Graphics);
    Main.Presets.RemoteControl.Remove(Graphics);
    for (Plane* p : {&Backdrop, static_cast<Plane*>(&OpenButton), static_cast<Plane*>(&BackButton)})
        p->Detach();
    Graphics = nullptr;
}

void PresetLink::ShowPage(bool show)
{
    Shown = show;
    Backdrop.Hide(!show);
    BackButton.Hide(!show);
    OpenButton.Hide(show);
    PresetManager& p = Main.Presets;
    if (!Graphics) return;
    if (show)
    {
        // The browser goes on top of the page; the strip, the menu and the tool tips above it.
        Attach(*Graphics);
        p.Hide(false);
        p.InitView();
    }
    else
        p.Remove(Graphics);
}

void PresetLink::TakeRestoredValues()
{
    InstrumentSettings& st = Main.Settings;
    PresetManager& p = Main.Presets;
    if (st.FactoryPresetMode != Mode) p.SetShowFactoryPresets(st.FactoryPresetMode, true);
    if (st.PresetsRootFolder != Root || st.PresetsCurrentFolder != Current)
        p.RestoreFolders(st.PresetsRootFolder, st.PresetsCurrentFolder);
    if (st.WorkPresetRecord != Record)
    {
        p.Work.StringToWorkPreset(st.WorkPresetRecord);
        p.RemoteControl.RePaintName();
    }
}

void PresetLink::KeepValues()
{
    InstrumentSettings& st = Main.Settings;
    PresetManager& p = Main.Presets;
    Mode = st.FactoryPresetMode = p.FactoryPresetMode;
    Root = st.PresetsRootFolder = p.GetRootFolder();
    Current = st.PresetsCurrentFolder = p.GetCurrentFolder();
    Record = st.WorkPresetRecord = p.Work.WorkPresetToString();
}

void PresetLink::Exchange()
{
    TakeRestoredValues();
    KeepValues();
}

void PresetLink::OnIdle()
{
    PresetManager& p = Main.Presets;
    TakeRestoredValues();
    const double pitch = Main.HubPtr->Globals ? Main.HubPtr->Globals->ConcertPitch : 440.0;
    const auto& selectors = Main.Settings.ViewLoop.Selectors;
    p.LengthSelectors.Set({selectors.begin(), selectors.end()}, pitch);
    p.OnIdle();
    if (p.PlugStateLoadPending)
    {
        p.PlugStateLoadPending = false;
        Main.State.LoadState(p.PlugStateText, kPresetLoad, InstrumentState::LoadTiming::Now, false);
        Main.State.AddUndoState(nullptr);
        if (p.ListenOnClickActive && p.AuditionRequested)
        {
            p.AuditionRequested = false;
            Main.Samplers.PlayAfterRenderPending = true;
        }
    }
    KeepValues();
}

} // namespace ZADRIX
