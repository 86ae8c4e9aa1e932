#include "plugin/preset_link.h"

#include <optional>
#include <utility>

#include "editor/main_window/callbacks.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "presets/factory_presets.h"
#include "state/state_sections.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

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
    PlaneStyle factory = BaseStyle;
    factory.BorderOn = true;
    factory.BGColor.Alias = &Colors["Presets.FactoryPresets.BG"];
    factory.BorderColor.Alias = &Colors["Presets.FactoryPresets.Border"];
    factory.TextColor.Alias = &Colors["Presets.FactoryPresets.Text"];
    p.FactoryButtonStyle = factory;
    p.FactoryPresetMode = Settings.FactoryPresetMode;
    LinkPalette(p, Colors);
    // The scan worker reads the stop tag and the column reader of every row it lists without a
    // lock: both are in place before the construction asks for the first listing.
    p.AttributeStopTag = "ViewLoopLength";
    p.AddPresetAttributes = LengthAndNoteReader(p.LengthSelectors);
    // Construct fills the browser's in-memory rows from it once.
    p.AddHardcodedPresets = [] { return GetFactoryPresets(); };
    // A copy: the manager gives the style its text entries' colour.
    PlaneStyle options = OptionsStyle;
    p.Construct(&hub, "PresetManager", -1, nullptr, &options, OptionsPresetsPlane.Layout.get(), true, false);
    // The browser's text follows the menu's width and the window's scaling, as the sampler's does.
    p.GetTextSize = [this] { return MenuRect.W() / 7.f * Settings.UIScaling; };
    p.SendPlugState = [this]
    {
        PresetPage.KeepWorkPreset();
        Presets.PlugStateText = State.SaveState(kPresetStateText);
    };
    p.RemoteControl.Construct(&p, &hub, "PresetManager:PresetRemoteControl", -1, nullptr, nullptr,
                              MenuBorderPlane.Layout.get(), true, false);
    p.RemoteControl.MainPlane.Style = ButtonStyle;
    p.FactoryPresetsButton.Style = BaseStyle;
    // The factory mode is part of the interface the state carries.
    p.FactoryPresetsButton.RemoteFuncs.MouseUp.push_back(
        MainWindowCallbacks::Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                   { State.InterfaceChanged = true; }));
    PresetPage.Construct();
}

void ZadrixPelvonar::AttachPresetRemoteControl(IGraphics& g)
{
    Presets.RemoteControl.Remove(&g);
    Presets.RemoteControl.Attach(&g, Layers.ZI_MENU.Position(g));
}

void PresetLink::Construct()
{
    KeepValues();
}

void PresetLink::Release()
{
    IGraphics* g = Main.HubPtr->GetUI();
    if (!g) return;
    Main.Presets.Remove(g);
    Main.Presets.RemoteControl.Remove(g);
}

void PresetLink::DetachForReset()
{
    PresetManager& p = Main.Presets;
    p.Browser.FileTable.ResetSelection();
    p.Work.Detach();
    p.RemoteControl.RePaintName();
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
        // The binding the restored sound was stored with wins over the row the list has selected,
        // and the list selects that preset's row: a save must write into the preset the sound came
        // from.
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
    KeepWorkPreset();
}

void PresetLink::KeepWorkPreset()
{
    // Until a pick's load is applied (a large file is read on its worker first, and the load may be
    // refused), the sound is the one the binding before the pick names: that is what a host saves
    // and an undo step records.
    Record = Main.Settings.WorkPresetRecord = Main.Presets.LoadedWorkPreset().WorkPresetToString();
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
    p.LengthSelectors.Set({selectors.begin(), selectors.end()}, Main.Engine.Sync.Timing(), pitch);
    p.OnIdle();
    if (p.PlugStateLoadPending)
    {
        p.PlugStateLoadPending = false;
        // The preset's ask is held until its load has asked for the render (a refused one asks none).
        const RenderRequest::Hold asked = std::move(p.LoadAsked);
        // A state its worker parsed is loaded from that tree: this pass parses nothing of it.
        using Outcome = InstrumentState::LoadOutcome;
        constexpr const char* kOrigin = "A preset";
        Outcome outcome = Outcome::Failed;
        if (std::optional<StorageProcessor::StorageItem> tree = std::exchange(p.PlugStateTree, std::nullopt))
            outcome = Main.State.LoadState(p.PlugStateText, std::move(*tree), kPresetLoad,
                                           InstrumentState::LoadTiming::Now, false, kOrigin);
        else
            outcome = Main.State.LoadState(p.PlugStateText, kPresetLoad, InstrumentState::LoadTiming::Now,
                                           false, kOrigin);
        if (outcome != Outcome::Loaded)
        {
            // The sound is still the one the work preset named before the pick.
            p.StateLoadRefused(outcome == Outcome::Refused);
            p.AuditionRequested = false;
        }
        else
        {
            p.StateLoaded();
            // The undo step holds the sound with the preset it was loaded from, which undo and redo
            // bring back together.
            KeepWorkPreset();
            // A picked preset shows the whole sound in this window, as a host's restore of it does;
            // fitted before the undo step, which then holds the view shown.
            Main.FitLoadedViews(true);
            Main.State.AddUndoState(nullptr);
            if (p.ListenOnClickActive && p.AuditionRequested)
            {
                p.AuditionRequested = false;
                Main.Samplers.PlayAfterRenderPending = true;
            }
        }
    }
    EndNoticeOnceTheSoundMoves();
    KeepValues();
}

void PresetLink::EndNoticeOnceTheSoundMoves()
{
    PresetManager& p = Main.Presets;
    const InstrumentState& state = Main.State;
    const UndoRedo& history = state.UndoRedoSlots[static_cast<size_t>(state.ComparePanel.CurrentIndex)];
    std::shared_ptr<const std::string> step;
    if (history.Position >= 0 && static_cast<size_t>(history.Position) < history.History.size())
        step = history.History[static_cast<size_t>(history.Position)];
    const std::string notice = p.Notice.Text + p.Notice.WorkPresetWhenRefused;
    if (notice != NoticeSeen)
    {
        NoticeSeen = notice;
        NoticeStep = step;
    }
    else if (!p.Notice.Text.empty() && step != NoticeStep.lock())
        p.EndLoadNotice();
}

} // namespace ZADRIX
