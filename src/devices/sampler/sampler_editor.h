#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "browser/file_browser.h"
#include "curves/editor/curve_editor.h"
#include "devices/sampler/sample_browser_options_editor.h"
#include "devices/sampler/sample_editing_editor.h"
#include "devices/sampler/sampler_model.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

// The sampler in the editor: its gain curve and sample handles over the work area, the rows of its
// control table (the sample's name, "Select Range", the four read-outs, the analysis, Reset and
// Inv buttons, the folder and clipboard buttons), its side panel with the sample browser and the
// browser options, and its title icon, a small oscillogram of its output.
class SamplerEditor
{
  public:
    // What activating a file in the browser did.
    enum class Activation
    {
        Nothing,       // no file, or one that does not read
        Queued,        // queued with the work area's adaption
        RangeSelector, // a long file: queued without adaption, and the range selector opens on it
    };

    explicit SamplerEditor(PelvonarSampler& device);
    ~SamplerEditor();
    void Construct();

    void UpdateVT_Controls();
    void Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    void UpdateBounds();
    // The idle work of the editor's parts: the curve, the browser, the clipboard button.
    void OnIdle();
    void Hide(bool hide);
    void SetControlsDrawWeight(float weight);
    bool IsHidden() const;

    // --- the browser panel ---
    Activation ActivateFile(const std::filesystem::path& path, bool listenOnClick);
    void OpenedSidePanel();
    void ClosedSidePanel();
    // The side panel's rectangle, whose width is 0 while it is closed.
    IRECT SidePanelRect() const;
    void UpdateSFBBounds();
    void UpdateSBOBounds();
    // The folder button: the side panel opens or closes, unless another panel covers it.
    void ToggleSidePanel();

    // The rows of the load buttons laid out in their row: 48 % each, 4 % between.
    static void LayoutLoadRow(const IRECT& row, Plane& folder, Plane& clipboard);

    // The browser takes the device's stored browser state (the one store of it, mBrowserText) and
    // notes what it shows then; a later difference is the user's change.
    void TakeBrowserText();

    PelvonarSampler& Device;
    CurveEditor mCurve; // "SAMPLE:BezierChain"
    FileBrowser mBrowser;
    std::string mBrowserShownAtRead; // the browser's own text right after it took the stored one
    SampleBrowserOptions mOptions;
    SampleEditing Editing;
    PlaneStyle ButtonStyle = DefaultPlaneStyle();
    PlaneStyle InfoStyle = DefaultPlaneStyle();

    Button SampleToDevicesButton;   // "SAMPLEB:SampleToDevices"
    Button LoadFromFolderButton;    // "SAMPLE:B_LoadSampleFromFolder"
    Button LoadFromClipboardButton; // "SAMPLE:B_LoadSampleFromCB"
    std::shared_ptr<Button> SelectRangeButton;
    std::shared_ptr<Plane> ButtonRow; // "SAMPLE:PL_ButtonRow0"
    std::shared_ptr<Plane> LoadRow;   // "SAMPLE:P_LoadButtonPlane"
    std::shared_ptr<Plane> NameRow;   // "P_SampleName"
    std::weak_ptr<VarTable::Var> SelectRangeRow, SampleNameRow, ButtonRow0, LoadButtonRow;

  private:
    void ConstructRows();
    void ConstructButtons();
    void SetupBrowser();
    void InstallFolderButton();
    void InstallSampleToDevices();
    void DrawTitleIcon(IGraphics& g, const IRECT& r);
    void HideButton(Plane& plane, bool hide);
};

} // namespace ZADRIX
