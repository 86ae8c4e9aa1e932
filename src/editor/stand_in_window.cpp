/*
 * Builds a self-contained editor scene on a graphics context: a gradient background, an editable
 * title, a coloured pad with a right-click menu, a hint, a table of the window's own values,
 * buttons that open the widget, curve and device pages, and a sample browser. Everything built per
 * editor lives in a Scene that Attach creates and Release destroys. The values being edited
 * (Title, Limiter, Octave, Drive, LevelDb, PadColorIndex, Length) are members of StandInWindow, so
 * they outlive each scene. The device page is created once by MakeDevicePage and is kept across
 * attaches. OnIdle drives the curve page and the browser only while a scene exists.
 */
#include "editor/stand_in_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "browser/file_browser.h"
#include "editor/curve_page.h"
#include "editor/device_page.h"
#include "editor/widget_gallery.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/note_envelope_editor.h"
#include "theme/color_functions.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plane.h"
#include "ui/plug_master.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{

// PadColorIndex picks one of these by position, and the pad menu's three entries set the index 0,
// 1 or 2.
const std::array<IColor, 3> kPadColors{IColor(255, 230, 120, 30), IColor(255, 14, 180, 160),
                                       IColor(255, 110, 60, 200)};
const IColor kTextColor(255, 230, 230, 230);

// A text-only style: no background, a transparent colour and zero radius. The text colour goes
// both into the plane's colour and into the text style's foreground.
PlaneStyle LabelStyle(const std::string& text, const IColor& color)
{
    PlaneStyle style(0.f, IColor(0, 0, 0, 0), IBlend());
    style.BGOn = false;
    style.Text = text;
    style.TextColor = ZadrixColor(color);
    style.TextStyle.mFGColor = color;
    return style;
}

} // namespace

// Holds everything one editor needs; Attach creates a new one each time.
struct StandInWindow::Scene
{
    explicit Scene(Hub& h) : hub(h) {}
    Hub& hub; // the instance's; outlives the scene
    ZadrixColor backdrop;
    // The sample browser's palette: its colours are linked to these.
    ZadrixColor panel{IColor(255, 30, 32, 46)}, line{IColor(255, 84, 90, 118)},
        control{IColor(255, 52, 56, 78)};
    ZadrixColor label{IColor(255, 225, 228, 240)}, accent{IColor(255, 14, 150, 140)};
    ZadrixColor header{IColor(255, 44, 48, 68)}, list{IColor(255, 22, 24, 36)},
        hover{IColor(255, 60, 64, 92)};
    // These planes are built in Attach; their stacking is set there by index.
    Plane background, title, pad, name, hint;
    VarTable table;
    Button widgets; // opens the page of widgets
    std::unique_ptr<WidgetGallery> gallery;
    Button curves; // opens the page with a curve to edit
    std::unique_ptr<CurvePage> curvePage;
    Button devices; // opens the page with the device chain
    // Declared last, so it is destroyed before the colours its settings refer to.
    FileBrowser browser;

    void SetUpBrowser(const IRECT& rect);
};

// The scene's sample browser: the Documents folder's audio files with their
// sizes, themed like an owner themes one.
void StandInWindow::Scene::SetUpBrowser(const IRECT& rect)
{
    // Each browser colour refers to one of the scene's palette members, which live exactly as long
    // as the browser's scene. The aliases are set before Construct.
    FileBrowser& b = browser;
    FileBrowser::Settings& c = b.BrowserSettings;
    for (auto [member, colour] : {std::pair{&c.BG, &panel},        {&c.Border, &line},
                                  {&c.FolderIconBG, &control},     {&c.FolderIconBorder, &line},
                                  {&c.FolderText, &label},         {&c.FolderBG, &control},
                                  {&c.FolderBorder, &line},        {&c.FolderSelectedText, &label},
                                  {&c.FolderSelectedBG, &accent},  {&c.FolderSelectedBorder, &line},
                                  {&c.SearchFieldText, &label},    {&c.SearchFieldBG, &control},
                                  {&c.SearchFieldBorder, &line},   {&c.SearchEntryBG, &control},
                                  {&c.SearchEntryBorder, &accent}, {&c.SortBarBG, &header},
                                  {&c.SortBarBorder, &line},       {&c.SortBarText, &label},
                                  {&c.FileListText, &label},       {&c.FileListBG, &list},
                                  {&c.FileListHoverBG, &hover},    {&c.FileListSelectedBorder, &accent},
                                  {&c.SpeakerBG, &accent},         {&c.SpeakerBorder, &line},
                                  {&c.NextButtonBG, &control},     {&c.NextButtonBorder, &line},
                                  {&c.PrevButtonBG, &control},     {&c.PrevButtonBorder, &line}})
        member->Alias = colour;
    b.Construct(&hub, "SampleFileBrowser", -1, &rect, nullptr, nullptr, false, false);
    b.GetTextSize = [] { return 18.f; };
    b.FileExtensions = {".wav", ".aiff", ".aif"};
    using Item = FileBrowser::FileItem;
    // The two attributes are defined with widths 1 and 0.45.
    b.DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.DefineAttribute("Size", 0.45f,
                      [](const Item& x, const Item& y) {
                          // Sorts by the number at the start of the text: atof reads "12 KB" as
                          // 12, so "9 KB" sorts before "12 KB".
                          return std::atof(x.GetAttributeValue("Size").c_str()) <
                                 std::atof(y.GetAttributeValue("Size").c_str());
                      });
    // Runs on the browser's scan worker.
    b.FileItemSetupFunc = [](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        std::error_code ec;
        // Sizes round up to whole kilobytes: 1 byte and 1024 bytes both give "1 KB", and 1025
        // bytes give "2 KB". Folders, and files whose size cannot be read, get no Size attribute.
        const auto bytes = item.IsFolder ? 0 : std::filesystem::file_size(item.Path, ec);
        if (!item.IsFolder && !ec) item.AddAttribute("Size", std::to_string((bytes + 1023) / 1024) + " KB");
    };
    b.SetRootFolder("");
    b.SetCurrentFolder("");
    b.UpdateFileList(b.RootFolder, b.CurrentFolder, "", "");
}

// The reset restores the same defaults the table rows declare, and counts how often it ran. The
// title, pad colour and length are left as they are.
StandInWindow::StandInWindow()
{
    Length.Text = "1 / 4";
    mResetFunc = [this]
    {
        ++Resets;
        Limiter = true;
        Octave = 0;
        Drive = 0.35f;
        LevelDb = -6.0;
    };
}

// Release closes any pending text entry or menu before the scene's planes go.
StandInWindow::~StandInWindow()
{
    Release();
}

// The master-out panel is registered here but attached only in Attach, and only once constructed.
void StandInWindow::ConstructMasterOut(Hub& hub)
{
    const IRECT rect(40.f, 450.f, 320.f, 492.f);
    PlaneStyle style(0.2f, IColor(255, 14, 12, 36), IBlend());
    style.BorderOn = true;
    style.BorderColor = ZadrixColor(IColor(255, 41, 40, 82));
    MasterOut.ConstructAndRegister(&hub, "P:Limiter", -1, &rect, &style, nullptr, false);
}

void StandInWindow::Attach(IGraphics& g, Hub& hub)
{
    // Dropping the previous scene first closes any entry or menu still bound to its planes.
    Release();
    mScene = std::make_unique<Scene>(hub);
    Scene& s = *mScene;
    const float w = hub.EditorWidth(), h = hub.EditorHeight();
    const IRECT whole(0.f, 0.f, w, h);
    // The pad menu clamps itself into this rectangle.
    hub.Master->Node().Rect = whole;

    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.EnableMouseOver(true);
    // The bottom control never takes mouse-over; planes sit above it.
    g.AttachPanelBackground(IPattern(COLOR_TRANSPARENT));

    // A two-stop gradient at 90 degrees over the whole editor; the background plane's colour
    // refers to it.
    s.backdrop = GetGradient({{IColor(255, 40, 44, 70), 0.f}, {IColor(255, 16, 16, 26), 1.f}}, 90.f, whole);
    PlaneStyle panel(0.f, IColor(255, 24, 24, 30), IBlend());
    panel.BGColor.Alias = &s.backdrop;
    s.background.ConstructAndRegister(&hub, "P:Background", -1, &whole, &panel, nullptr, false);

    const IRECT titleRect(40.f, 30.f, 560.f, 80.f);
    const PlaneStyle titleStyle = LabelStyle(Title, IColor(255, 200, 220, 255));
    s.title.ConstructAndRegister(&hub, "P:Title", -1, &titleRect, &titleStyle, nullptr, false);
    s.title.ToolTip = "The preset's name<br>Double-click to rename";

    const IRECT padRect(40.f, 110.f, 320.f, 330.f);
    // The modulo keeps any stored index, negative ones included after the cast, within the three
    // colours.
    PlaneStyle padStyle(0.08f, kPadColors[static_cast<size_t>(PadColorIndex) % kPadColors.size()], IBlend());
    padStyle.BorderOn = true;
    padStyle.BorderWidth = 3.f;
    padStyle.BorderColor = ZadrixColor(IColor(255, 255, 230, 200));
    padStyle.Text = PadName;
    padStyle.TextColor = ZadrixColor(IColor(255, 20, 20, 20));
    padStyle.TextStyle.mFGColor = IColor(255, 20, 20, 20);
    s.pad.ConstructAndRegister(&hub, "B:Pad", -1, &padRect, &padStyle, nullptr, false);
    s.pad.ToolTip = "The pad<br>Right-click for its colour";

    const IRECT hintRect(40.f, 345.f, 320.f, 370.f);
    const PlaneStyle hintStyle = LabelStyle("Right-click the pad, double-click the title", kTextColor);
    s.hint.ConstructAndRegister(&hub, "P:Hint", -1, &hintRect, &hintStyle, nullptr, false);

    // A right click on the pad opens its menu at the pointer, inside the editor.
    Scene* scene = &s;
    s.pad.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, scene](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!mod.R || !scene->hub.Menu) return;
            ContextMenu::Menu menu;
            const float mw = 200.f, mh = 160.f;
            const IRECT editor = scene->hub.Master->Node().Rect;
            // The upper bound keeps the menu inside the editor, and the max keeps the clamp's
            // bounds ordered when the editor is narrower than the menu. For example, a click at x
            // = 1100 in a 1200-wide editor gives left = 1000.
            const float left = std::clamp(x, editor.L, std::max(editor.L, editor.R - mw));
            const float top = std::clamp(y, editor.T, std::max(editor.T, editor.B - mh));
            menu.Rect = IRECT(left, top, left + mw, top + mh);
            menu.Style.BorderOn = true;
            menu.Style.BorderColor = ZadrixColor(IColor(255, 120, 120, 140));
            const std::array<const char*, 3> names{"Amber", "Teal", "Violet"};
            for (size_t i = 0; i < names.size(); ++i)
                menu.Points.emplace_back(names[i],
                                         [this, scene, i]
                                         {
                                             // Picking an entry changes the stored index and the
                                             // pad's colour at once.
                                             PadColorIndex = static_cast<int32_t>(i);
                                             scene->pad.Style.BGColor = ZadrixColor(kPadColors[i]);
                                             scene->pad.RePaint(nullptr);
                                         });
            menu.Points.emplace_back("Theme editor",
                                     [this]
                                     {
                                         if (ThemeEditor) ThemeEditor->ToggleUIFunc();
                                     });
            scene->hub.Menu->SetContextMenu(std::move(menu));
        }));

    // A double click on the title types a new one in place.
    s.title.RemoteFuncs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this, scene](IControl&, Plane& p, const IRECT& r, float, float, const IMouseMod&)
        {
            if (!scene->hub.TextEntry) return;
            IText style(24.f);
            style.mFGColor = kTextColor;
            scene->hub.TextEntry->Create(
                &p, r, Title, style,
                [this, scene](const char* text)
                {
                    // A null text leaves the title unchanged.
                    if (!text) return;
                    Title = text;
                    scene->title.Style.Text = Title;
                    scene->title.RePaint(nullptr);
                },
                0.2f, 0.05f, IPattern(kPadColors[0]));
        }));

    PlaneStyle tableStyle = DefaultPlaneStyle();
    tableStyle.BGColor = ZadrixColor(IColor(255, 40, 40, 48));
    tableStyle.Radius = 0.03f;
    tableStyle.TextColor = ZadrixColor(kTextColor);
    tableStyle.TextStyle.mFGColor = kTextColor;
    tableStyle.ShadeAdditionalColors();
    // For a 1200 x 500 editor, the table fills (620, 30) to (1160, 470).
    const IRECT tableRect(620.f, 30.f, w - 40.f, h - 30.f);
    VarTable& table = s.table;
    table.Construct(&hub, "VT_StandIn", -1, &tableRect, &tableStyle, nullptr, false, false);
    table.RowHeight = 34.f;
    table.TableSettings.RowPitch = 1.15f;
    table.AddVar(true, "Limiter", &Limiter, 1.0);
    // Octave runs from -4 to 4 with no decimals; Drive runs from 0 to 1 with two decimals.
    table.AddVar(true, "Octave", &Octave, -4.0, 4.0, 0.0, 0.0);
    table.AddVar(true, "Drive", &Drive, 0.0, 1.0, 0.35, 2.0);
    // A number of the scene's own, not the instrument's Gain parameter.
    table.AddVar(true, "Level dB", &LevelDb, -20.0, 10.0, -6.0, 2.0);
    // The reset row runs mResetFunc.
    table.AddVar(true, "Reset values", &mResetFunc);

    // Typed rows: the value is text, entered on a click.
    auto textRow = [&](const std::string& rowName, std::string* target, std::function<void()>* onChange)
    {
        auto variable = std::make_shared<Variable>();
        variable->Changer.Kind = VarChanger::kText;
        variable->Changer.StringTarget = target;
        variable->Changer.ChangeFunc = onChange;
        variable->RemoteFunctions();
        variable->HubPtr = &hub;
        VarTable::Var row(rowName, variable, true, false);
        row.IsVariableRow = true;
        row.SplitRow = true;
        row.FitsText = true;
        table.AddVar(row, -1, nullptr, false, false);
    };
    textRow("Title", &Title, &mTitleChanged);
    textRow("Length", &Length.Text, &mLengthChanged);
    mTitleChanged = [scene, this]
    {
        scene->title.Style.Text = Title;
        scene->title.RePaint(nullptr);
    };
    mLengthChanged = [this]
    {
        // Without a tempo from the host a length has no samples yet; the text
        // still has to be one the length understands.
        if (Length.GetInputType(Length.Text) == SampleLengthMod::kInvalid)
            Length.Text = mLastLengthText;
        else if (SamplesPerBeat.load() > 0.0 && SampleRate.load() > 0.0)
            Length.UpdateStringAndSampleLength(440.0);
        mLastLengthText = Length.Text;
    };

    // Rows draw their value field (the slider's track, the toggle's off track)
    // in their style's background: a shade lighter than the table's, so the
    // range a bar fills is visible.
    PlaneStyle rowStyle = tableStyle;
    rowStyle.BGColor = ZadrixColor(IColor(255, 66, 66, 82));
    rowStyle.ShadeAdditionalColors();
    // Only rows whose planes are not yet constructed get the lighter row style.
    for (const auto& row : table.TopLevel())
        if (row && row->RowPlane && !row->RowPlane->Constructed)
            row->RowPlane->ConstructAndRegister(&hub, row->Name, -1, nullptr, &rowStyle, nullptr, false);

    const IRECT widgetsRect(40.f, 400.f, 170.f, 440.f);
    PlaneStyle widgetsStyle(0.25f, IColor(255, 70, 70, 96), IBlend());
    widgetsStyle.Text = "Widgets";
    widgetsStyle.TextColor = ZadrixColor(kTextColor);
    widgetsStyle.TextStyle.mFGColor = kTextColor;
    widgetsStyle.ContentScale = 0.7f;
    s.widgets.Construct(&hub, "B:Widgets", -1, &widgetsRect, &widgetsStyle, nullptr, false, false);
    s.gallery = std::make_unique<WidgetGallery>(hub);
    s.widgets.RemoteFuncs.MouseUp.push_back(
        std::make_shared<MouseFunc>([scene](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { scene->gallery->Show(true); }));

    const IRECT curvesRect(180.f, 400.f, 310.f, 440.f);
    PlaneStyle curvesStyle = widgetsStyle;
    curvesStyle.Text = "Curve";
    s.curves.Construct(&hub, "B:Curve", -1, &curvesRect, &curvesStyle, nullptr, false, false);
    // The curve page edits PageCurve, which belongs to the window, not to the scene.
    s.curvePage = std::make_unique<CurvePage>(hub, PageCurve);
    s.curves.RemoteFuncs.MouseUp.push_back(
        std::make_shared<MouseFunc>([scene](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { scene->curvePage->Show(true); }));
    // In the free lower part of the values panel: the master-output panel has the corner below Widgets.
    const IRECT devicesRect(1000.f, 410.f, 1130.f, 450.f);
    PlaneStyle devicesStyle = widgetsStyle;
    devicesStyle.Text = "Devices";
    s.devices.Construct(&hub, "B:Devices", -1, &devicesRect, &devicesStyle, nullptr, false, false);
    // The button gets a handler only if the device page existed when Attach ran. A page made later
    // takes effect at the next Attach.
    if (DevicePage* devicePage = mDevicePage.get())
    {
        s.devices.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
            [devicePage](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            { devicePage->Show(true); }));
    }
    s.SetUpBrowser(IRECT(340.f, 90.f, 600.f, 470.f));

    // Background, title, pad and hint take indexes 1 to 4, above the panel background. z ends at
    // 5, so the browser is attached at index 4.
    int z = 1;
    for (Plane* p : {&s.background, &s.title, &s.pad, &s.hint})
        p->Attach(&g, z++);
    s.browser.Attach(&g, z - 1);
    // The rest go on top in this order, and the menu and tooltips come last so they sit above
    // everything else.
    table.Attach(&g, -1);
    s.widgets.Attach(&g, -1);
    s.curves.Attach(&g, -1);
    if (mDevicePage) s.devices.Attach(&g, -1);
    if (MasterOut.Constructed) MasterOut.Attach(&g, -1);
    if (Envelope && Envelope->Switch) Envelope->Switch->Attach(&g, -1);
    s.gallery->Attach(g);
    s.curvePage->Attach(g);
    if (mDevicePage) mDevicePage->Attach(g);
    hub.Menu->Attach(&g, -1);
    hub.Tips->Attach(&g, -1);
}

// The page is made once; later calls return it and ignore their arguments.
DevicePage& StandInWindow::MakeDevicePage(Hub& hub, DeviceContext& context, PaletteColors* colors)
{
    if (!mDevicePage) mDevicePage = std::make_unique<DevicePage>(hub, context, colors);
    return *mDevicePage;
}

void StandInWindow::OnIdle()
{
    if (!mScene) return;
    if (mScene->curvePage) mScene->curvePage->OnIdle();
    mScene->browser.OnIdle();
}

// Closes what still refers to the scene, then releases the device page without destroying it, and
// destroys the scene last.
void StandInWindow::Release()
{
    if (!mScene) return;
    Hub& hub = mScene->hub;
    // An entry still open holds a control of the closing editor that reports
    // back into the scene: take it out while both still exist.
    if (TextEntryHelper* entry = hub.TextEntry.get(); entry && entry->Facilitator)
    {
        // The done callback is emptied first, so removing the entry writes nothing back into the
        // scene.
        entry->OnDone = [](const char*) {};
        entry->RemovePending = true;
        entry->OnIdle();
    }
    // The pad's menu acts on the scene's planes: it closes with them.
    if (hub.Menu && hub.Menu->IsOpen())
    {
        hub.Menu->KeepOpen = false;
        hub.Menu->CloseMenu(hub.LastMouseX, hub.LastMouseY);
    }
    if (mDevicePage) mDevicePage->Release();
    mScene.reset();
}

} // namespace ZADRIX
