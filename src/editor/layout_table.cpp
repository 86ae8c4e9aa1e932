/*
 * Builds the main window's layout tree from a flat static list of rows. MainWindowLayoutRows holds
 * the rows. FillMainWindowLayoutTable walks them in order and puts each entry under the first
 * entry it finds with the row's parent name. MainWindowLayoutTable runs that fill once and hands
 * every caller the same read-only tree. A row can only land under a parent that an earlier row
 * already added. If the parent name is not found, because it comes later or differs by a single
 * character, the row goes to the top level instead.
 */
#include "editor/layout_table.h"

#include <string>

namespace ZADRIX
{

// The vector is a function-local static, so it is built on the first call and the returned
// reference stays valid for the rest of the program. The language makes that first initialization
// happen once even when callers race.
const std::vector<LayoutTableRow>& MainWindowLayoutRows()
{
    // Left, top, right, bottom in design pixels. A child's rectangle is absolute, not relative to
    // its parent's, and may reach beyond it; the nesting only orders the search.
    static const std::vector<LayoutTableRow> rows{
        {"PlugMaster", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"PlugMaster:PlugBounds", "PlugMaster", 0.f, 0.f, 1200.f, 500.f},
        {"VT:DebugMenu", "PlugMaster:PlugBounds", 962.4022f, 490.4308f, 1022.5514f, 503.0066f},
        {"DataPixelBridge", "PlugMaster:PlugBounds", 0.f, 60.f, 1200.f, 500.f},
        {"ScalePixelBridge", "PlugMaster:PlugBounds", 1177.5204f, 60.f, 1200.f, 500.f},
        {"Plane:DecibelScale:Lines", "PlugMaster:PlugBounds", 161.3729f, 60.f, 1200.f, 500.f},
        {"KeyboardPixelBridge", "PlugMaster:PlugBounds", 131.9467f, 60.f, 154.4263f, 500.f},
        {"BackGround", "PlugMaster:PlugBounds", 0.f, 0.f, 1200.f, 500.f},
        {"BackGround2", "BackGround", 0.f, 0.f, 1203.0029f, 503.0066f},
        {"SirPaintAlot", "PlugMaster:PlugBounds", 0.f, 0.f, 1203.0029f, 503.0066f},
        {"P:BlueScreen", "SirPaintAlot", 0.f, 0.f, 1203.0029f, 503.0066f},
        {"B:Show_MainMenu", "PlugMaster:PlugBounds", 959.9998f, 0.f, 1200.f, 500.f},
        {"Plane:MenuAndOptionsBG", "PlugMaster:PlugBounds", 0.f, 0.f, 959.9998f, 500.f},
        {"Plane:GPhaseStart", "PlugMaster:PlugBounds", 1166.5204f, 62.2f, 1177.5204f, 82.f},
        {"P:Limiter", "PlugMaster:PlugBounds", 1046.7251f, 7.2949f, 1192.7051f, 55.9549f},
        {"Variable:GainAdjuster", "P:Limiter", 1123.3677f, 38.9254f, 1160.1508f, 53.5219f},
        {"V:Velocity", "P:Limiter", 1132.8533f, 9.7279f, 1185.4061f, 22.8661f},
        {"B:StrokeFill", "P:Limiter", 1054.0242f, 21.1143f, 1106.5768f, 42.1355f},
        {"P_ViewControl:", "P:Limiter", 1054.0242f, 43.5174f, 1106.5768f, 54.573f},
        {"Plane:PhaseStart", "PlugMaster:PlugBounds", 1166.5204f, 62.2f, 1177.5204f, 82.f},
        {"VT:DebugTable", nullptr, 285.f, 95.f, 385.f, 195.f},
        {"Plane:GridLines", nullptr, 161.3729f, 60.f, 1200.f, 500.f},
        {"Mix-Vol:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1800.f, 750.f},
        {"Pan:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1800.f, 750.f},
        {"Width:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1800.f, 750.f},
        {"DESIGN:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1800.f, 750.f},
        {"Gain:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1800.f, 750.f},
        {"SampleToDevices:VT_Settings", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"AddSampleVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"SplitFrequencyVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"SmoothPitchVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"PitchPrecisionVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"SmoothEnvelopeVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"EnvelopePrecisionVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"BuildWaveTableVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"MaxWavesVar", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"AnalyseButton", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"Plane:MenuBorder", nullptr, 7.2949f, 7.2949f, 125.f, 492.7051f},
        {"B:MenuisPinned", "Plane:MenuBorder", 10.5369f, 10.343f, 18.9274f, 490.3276f},
        {"B:Show_ZadrixOptions", "Plane:MenuBorder", 92.5717f, 12.f, 121.6134f, 58.f},
        {"StateCompare", "Plane:MenuBorder", 10.3003f, 12.f, 90.1649f, 58.f},
        {"B:Speaker", "Plane:MenuBorder", 67.7301f, 362.0001f, 119.9792f, 381.7416f},
        {"P:DevicePanel", "Plane:MenuBorder", 9.2606f, 111.9999f, 122.2399f, 355.9999f},
        {"P_LabelAdjuster", "Plane:MenuBorder", 11.9979f, 386.1291f, 64.2469f, 405.8711f},
        {"V_LabelAdjuster", "P_LabelAdjuster", 11.9979f, 386.1291f, 64.2469f, 405.8711f},
        {"B:KeySnap", "Plane:MenuBorder", 67.7301f, 386.1291f, 119.9792f, 405.8711f},
        {"B:Export", "Plane:MenuBorder", 11.9979f, 362.0001f, 64.2469f, 381.7416f},
        {"B:ShowGrid", "Plane:MenuBorder", 67.7301f, 410.2584f, 119.9792f, 430.f},
        {"B:GridAutomaticScaling", "B:ShowGrid", 67.7301f, 410.2584f, 80.7924f, 416.839f},
        {"B:DecibelScale", "Plane:MenuBorder", 11.9979f, 410.2584f, 64.2469f, 430.f},
        {"B:Undo", "Plane:MenuBorder", 18.5212f, 66.f, 61.1199f, 82.f},
        {"B:Redo", "Plane:MenuBorder", 66.6763f, 66.f, 109.2751f, 82.f},
        {"ViewLoop", "Plane:MenuBorder", 12.017f, 434.0001f, 120.1699f, 488.f},
        {"ViewLoop:SLS0", "ViewLoop", 12.017f, 451.1815f, 120.1699f, 469.5916f},
        {"ViewLoop:SLS1", "ViewLoop", 12.017f, 469.5916f, 120.1699f, 488.f},
        {"B:KeepLength", "Plane:MenuBorder", 24.5706f, 436.0775f, 107.5076f, 449.8809f},
        {"PresetManager:PresetRemoteControl", "Plane:MenuBorder", 9.2606f, 88.f, 122.2399f, 106.0004f},
        {"PresetManager:PresetRemoteControl:B_Prev", "PresetManager:PresetRemoteControl", 9.2606f, 88.f,
         27.2608f, 106.0004f},
        {"PresetManager:PresetRemoteControl:B_Next", "PresetManager:PresetRemoteControl", 104.2396f, 88.f,
         122.2399f, 106.0004f},
        {"PresetManager:PresetRemoteControl:V_PresetName", "PresetManager:PresetRemoteControl", 9.2606f, 88.f,
         122.2399f, 106.0004f},
        {"PresetManager:PresetRemoteControl:B_SaveCopy", "PresetManager:PresetRemoteControl", 29.061f, 89.8f,
         102.4395f, 104.2003f},
        {"Plane:Options", nullptr, 125.f, 12.f, 960.f, 488.f},
        {"Plane:OptionsPresets", "Plane:Options", 153.75f, 12.f, 960.f, 488.f},
        {"PresetManager", "Plane:OptionsPresets", 157.4003f, 12.f, 965.5574f, 488.f},
        {"PresetManager:FileBrowser", "PresetManager", 157.3263f, 46.0093f, 958.9929f, 487.9897f},
        {"PresetManager:FileBrowser:VT_Files", "PresetManager:FileBrowser", 161.5301f, 99.8173f, 954.7891f,
         483.786f},
        {"PresetManager:FileBrowser:VT_Folder", "PresetManager:FileBrowser", 190.9564f, 50.213f, 904.3441f,
         75.4355f},
        {"PresetManager:FileBrowserP:FolderIcon", "PresetManager:FileBrowser", 162.7912f, 51.4742f, 185.4915f,
         74.1744f},
        {"PresetManager:FileBrowserP:SortBar", "PresetManager:FileBrowser", 161.5301f, 79.6393f, 954.7891f,
         99.8173f},
        {"PresetManager:FileBrowserV:Search", "PresetManager:FileBrowser", 904.3441f, 50.213f, 954.7891f,
         75.4355f},
        {"PresetManager:FileBrowserB:Speaker", "PresetManager:FileBrowser", 164.3676f, 165.7513f, 177.6095f,
         225.3045f},
        {"PresetManager:FileBrowserB:NextButton", "PresetManager:FileBrowser", 164.3676f, 228.8076f,
         177.6095f, 267.3421f},
        {"PresetManager:FileBrowserB:PrevButton", "PresetManager:FileBrowser", 164.3676f, 270.8452f,
         177.6095f, 309.3796f},
        {"PresetManager:B_AddPreset", "PresetManager", 160.0301f, 14.f, 213.3105f, 38.f},
        {"PresetManager:B_NewFolder", "PresetManager", 221.2046f, 14.f, 288.2982f, 38.f},
        {"PresetManager:B_FactoryPresets", "PresetManager", 713.6345f, 14.f, 953.6345f, 38.f},
        {"Plane:OptionsConfig", "Plane:Options", 165.75f, 65.8195f, 948.f, 434.1805f},
        {"Plane:About", "Plane:OptionsConfig", 589.9865f, 65.8195f, 948.f, 434.1805f},
        {"B:SaveGlobal", "Plane:OptionsConfig", 382.3796f, 409.4501f, 569.256f, 433.4774f},
        {"B:LoadGlobal", "Plane:OptionsConfig", 183.0455f, 409.4501f, 369.9217f, 433.4774f},
        {"VT:Options", "Plane:OptionsConfig", 185.006f, 66.5225f, 569.256f, 400.7134f},
        {"B:S:Presets", "Plane:Options", 125.f, 12.f, 153.75f, 103.3438f},
        {"B:S:Config", "Plane:Options", 125.f, 106.7303f, 153.75f, 198.0741f},
        {"Plane:OptionsClose", nullptr, 960.f, 55.9549f, 1200.f, 500.f},
        {"B:Show_Scale", nullptr, 1177.5204f, 60.f, 1200.f, 500.f},
        {"PresetManager:V_NewFolder", nullptr, 149.2768f, 12.0002f, 667.7663f, 194.0001f},
        {"PresetManager:V_RenameFolder", nullptr, 368.8279f, 325.5766f, 807.6478f, 368.2447f},
        {"RangeSelector:FinishButton", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"RangeSelector:CloseButton", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:Env_DSP:BPC_DSP:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:BPC:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:K_Attack", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:K_Decay", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:K_Sustain", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"NoteEnvelope:K_Release", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"OSC:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"KeyBoard", nullptr, 131.9467f, 82.f, 154.4263f, 478.f},
        {"OSC:DA_WaveMorph:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"OSC:DA_HarmoMix:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"EQ:EQ:DPB", nullptr, 161.3729f, 82.f, 1177.5204f, 500.f},
        {"EQ:EQ:BezierChain", "EQ:EQ:DPB", 161.3729f, -569.1057f, 1177.5204f, 1129.4308f},
        {"EQ:EQ:KeyBoard", "EQ:EQ:DPB", 161.3729f, 478.f, 1155.5204f, 500.f},
        {"EQ:EQ:GDPB", "EQ:EQ:DPB", 1155.5204f, 82.f, 1177.5204f, 500.f},
        {"EQ:EQPlane:FitView", "EQ:EQ:GDPB", 1162.5604f, 262.4f, 1175.7604f, 297.6f},
        {"EQ:EQPlane:DecibelScale", "EQ:EQ:DPB", 161.3729f, 82.f, 1177.5204f, 500.f},
        {"EQ:EQB:Spectrum", "EQ:EQ:DPB", 1155.5204f, 478.f, 1177.5198f, 500.f},
        {"EQ:EQPlane:Spectrum", "EQ:EQ:DPB", 161.3729f, 82.f, 1155.5204f, 500.f},
        {"EQ:EQ:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"ENV:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
        {"S:EQ:DPB", nullptr, 161.3729f, 82.f, 1177.5204f, 500.f},
        {"S:EQ:BezierChain", "S:EQ:DPB", 161.3729f, -604.7144f, 1177.5204f, 1186.7144f},
        {"S:EQ:KeyBoard", "S:EQ:DPB", 161.3729f, 82.f, 1177.5204f, 500.f},
        {"S:EQ:GDPB", "S:EQ:DPB", 161.3729f, 82.f, 1177.5204f, 500.f},
        {"S:EQPlane:FitView", "S:EQ:GDPB", 161.3729f, 82.f, 1177.5204f, 500.f},
        {"S:EQPlane:DecibelScale", "S:EQ:DPB", 161.3729f, 82.f, 1075.9056f, 500.f},
        {"S:EQB:Spectrum", "S:EQ:DPB", 161.3729f, 82.f, 1177.5204f, 500.f},
        {"S:EQPlane:Spectrum", "S:EQ:DPB", 262.9877f, 82.f, 1075.9056f, 500.f},
        {"S:EQ:BezierChain:V_SimplifyTolerance", nullptr, 0.f, 0.f, 1200.f, 500.f},
    };
    // Callers get a reference to the one static vector, not a copy, so iterating it costs no
    // allocation.
    return rows;
}

namespace
{
// Searches depth first in pre-order: an entry is checked before its children, and a whole subtree
// before the next sibling. It returns the first entry whose name matches exactly, or nullptr when
// no entry matches. The pointer is into a vector element, so any push_back into that vector or an
// ancestor's vector may leave it dangling. It must be used at once and not kept.
LayoutManager::ControlLayout* FindEntry(std::vector<LayoutManager::ControlLayout>& entries,
                                        const std::string& name)
{
    for (LayoutManager::ControlLayout& entry : entries)
    {
        if (entry.Name == name) return &entry;
        // The recursion's depth is the table's nesting depth. An entry with no children ends it at
        // once, because the loop over an empty vector does nothing.
        if (LayoutManager::ControlLayout* found = FindEntry(entry.Children, name)) return found;
    }
    return nullptr;
}
} // namespace

// Clears first so that calling it twice gives one copy of each entry, not two. For example, the
// row "B:GridAutomaticScaling" with parent "B:ShowGrid" is handled like this: the search walks the
// "PlugMaster" subtree without a match, then reaches "Plane:MenuBorder" at the top level, finds
// "B:ShowGrid" among its children, and appends the new entry to that entry's Children.
void FillMainWindowLayoutTable(std::vector<LayoutManager::ControlLayout>& table)
{
    table.clear();
    for (const LayoutTableRow& row : MainWindowLayoutRows())
    {
        // The row's four floats become the rectangle unchanged, as absolute design coordinates.
        // Each entry starts with no children; later rows naming it as parent fill them.
        LayoutManager::ControlLayout entry{row.Name, IRECT(row.L, row.T, row.R, row.B), {}};
        // The parent is looked up afresh for every row, because a pointer kept from an earlier row
        // could have been left dangling by the push_backs since. Both a null parent and a name
        // that is not found send the entry to the top level.
        LayoutManager::ControlLayout* parent = row.Parent ? FindEntry(table, row.Parent) : nullptr;
        (parent ? parent->Children : table).push_back(std::move(entry));
    }
}

// The static shared pointer is set once by the immediately invoked lambda. Every later call
// returns a copy of that same pointer, so all holders share one tree and keep it alive. The
// pointee is const, so no holder can change the tree under the others.
std::shared_ptr<const LayoutManager::LayoutTable> MainWindowLayoutTable()
{
    static const std::shared_ptr<const LayoutManager::LayoutTable> table = []
    {
        std::vector<LayoutManager::ControlLayout> filled;
        FillMainWindowLayoutTable(filled);
        // The filled vector is moved into the shared tree, so its entries are not copied a second
        // time.
        return std::make_shared<const LayoutManager::LayoutTable>(std::move(filled));
    }();
    return table;
}

} // namespace ZADRIX
