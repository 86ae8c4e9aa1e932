// The tool tips of the main window's controls, written once per instance: a heading line where a
// control takes several gestures, then one gesture per line ("<br>" breaks the lines).
#include "plugin/zadrix_pelvonar.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// Shared by the selector pair's own plane and each of its fields, so every part of the pair reads
// the same text; editing it here changes all of them.
constexpr const char* kLengthTip = "Sets the current kick's length, either in ms or in beat fraction";

// Given to the bridge plane of the scale strip in both the chain view port and the wave designer
// view port; a port whose strip has no bridge plane gets nothing.
constexpr const char* kScaleStripTip =
    "Scale:<br>- Drag up or down: Moves the amplitude view<br>- Drag "
    "left or right: Zooms the amplitude<br>- Double-click: Resets the view";

// The options page's rows, by label; the folder row shows its folder instead.
struct OptionsRowTip
{
    // Must match the row's name exactly as OptionsTable knows it: the lookup is by name, and a
    // label that finds no row is skipped without any warning.
    const char* Label;
    const char* Text;
};
// Walked in order by the last loop of SetToolTipTexts; a new options row gets its tip by adding an
// entry here, not by touching that loop.
constexpr OptionsRowTip kOptionsRowTips[] = {
    {"UI Scaling", "UI Scaling:<br>- Drag: Sets the size of the texts and controls<br>- Click: Enter a "
                   "value<br>- Double-click: Resets the value"},
    {"Tooltips", "Turns these tool tips on or off"},
    {"save window size in plugin state",
     "When on, a project reopens the window at the size it was saved with"},
    {"Invert Zoom", "Reverses the zoom direction of a drag in the views"},
    {"MouseWheel Zoom", "Turns zooming with the mouse wheel on or off"},
    {"MouseWheel Zoom Speed", "MouseWheel Zoom Speed:<br>- Drag: Sets how fast the mouse wheel zooms<br>- "
                              "Click: Enter a value<br>- Double-click: Resets the value"},
    {"Concert Pitch", "Concert Pitch:<br>- Drag: Sets the pitch of A4 in whole Hz<br>- Click: Enter a value "
                      "in Hz<br>- Double-click: Resets the value"},
    {"Advanced Device Oscillogram handling",
     "When on, each device remembers which device oscillograms were shown while it was edited and "
     "shows them again when it is selected"},
};
} // namespace

// Each ToolTip is a plain assignment, so calling this again only writes the same text over itself;
// a control not named here keeps whatever tip it had.
void ZadrixPelvonar::SetToolTipTexts()
{
    GPhaseStartPlane.ToolTip = kPhaseAdjusterToolTip;
    GainAdjusterVariable.ToolTip = "Output Gain:<br>- Left-drag: Broad adjustment<br>- Right-drag: Fine "
                                   "adjustment<br>- Click: Enter a value";
    // The first of the two "P:Limiter" planes; the second, the envelope switch's anchor, has none.
    LimiterPlane.ToolTip = "Auto Gain:<br>- AUTO: Keeps the maximum output at a specific level<br>- DIGITS: "
                           "Shows the current peak output in dB";
    MenuIsPinnedButton.ToolTip = "Pins or unpins the menu";
    ShowScaleButton.ToolTip = "Shows or hides the scale";
    ShowOptionsButton.ToolTip = "Opens the main menu";
    SpeakerButton.ToolTip = "Plays the current kick";
    VelocityVariable.ToolTip = "Velocity Sensitivity:<br>- OFF: Output is not sensitive to note input "
                               "velocity<br>- 100%: Output is fully sensitive to note input velocity";
    LabelAdjusterVariable.ToolTip = "Tags:<br>- Drag: Sets the tag size<br>- Click: Turns tags on or "
                                    "off<br>- Double-click: Resets the tag size";
    KeySnapButton.ToolTip = "Key Snapping:<br>- Snaps points or the Pitch Shifter to the closest full note";
    ExportButton.ToolTip = "WAV Export:<br>- Click: Copies the current kick as a .wav file to the "
                           "clipboard<br>- Drag: Drags and drops the current kick as a .wav file";
    ShowGridButton.ToolTip = "Grid:<br>- Click: Turns the grid on or off<br>- Drag: Adjusts the grid spacing";
    GridAutomaticScalingButton.ToolTip = "Grid, Adaptive/Static:<br>- 'A' On: Grid is adaptive to "
                                         "zoom<br>- 'A' Off: Grid is static and does not change on zoom";
    StrokeFillPlane.ToolTip =
        "Device Oscillogram Settings:<br>- Click the circle/lamp: Turns the device oscillogram on or "
        "off<br>- Click the wave/line: Switches between stroked and filled drawing<br>- Drag the wave/line: "
        "Adjusts the oscillogram transparency<br>- Double-click: Resets the oscillogram settings for this "
        "device";
    DecibelScaleButton.ToolTip = "Turns the decibel scale on or off";
    UndoButton.ToolTip = "Undo";
    RedoButton.ToolTip = "Redo";
    SaveGlobalButton.ToolTip =
        "Sets the current state of the plugin as the initial state for all future instances";
    // The selector pair and both of its fields.
    for (const auto& selector : ViewLoopSelector.Selectors)
        if (selector) selector->SelectorPlane.ToolTip = kLengthTip;
    // The pair's own plane takes the same text as its fields, so the tip does not change as the
    // pointer moves between them.
    ViewLoopSelector.PairPlane.ToolTip = kLengthTip;
    KeepLengthButton.ToolTip =
        "Length Mode:<br>- Stretch: Stretches the kick into the newly adjusted "
        "length<br>- Preserve: Keeps the kick as is and only extends the workspace length";

    // The other controls that act say what they do as well.
    LoadGlobalButton.ToolTip =
        "Loads the default config: the state saved with \"save as default config\", or "
        "the initial state when none is saved";
    PresetsTabButton.ToolTip = "Shows the presets";
    ConfigTabButton.ToolTip = "Shows the settings";
    OptionsClosePlane.ToolTip = "Closes the main menu";
    AboutPlane.ToolTip = "Opens the maker's web page";
    // Both ports are visited through pointers to the members; the null check covers a scale strip
    // without a BridgePlane, which would otherwise be dereferenced.
    for (ViewPort* port : {&ChainViewPort, &WaveDesignerViewPort})
        if (port->ScalePlane.BridgePlane) port->ScalePlane.BridgePlane->ToolTip = kScaleStripTip;
    // Two conditions guard each entry: the label must name a row of OptionsTable and that row must
    // own a RowPlane; otherwise the entry is passed over, so a renamed row quietly loses its tip.
    for (const OptionsRowTip& tip : kOptionsRowTips)
        if (VarTable::Var* row = OptionsTable.GetVariableByName(tip.Label); row && row->RowPlane)
            row->RowPlane->ToolTip = tip.Text;
}

} // namespace ZADRIX
