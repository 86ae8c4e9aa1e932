// What the editor shows until the main window exists: a scene of planes with
// the instance's services (tooltips, context menu, text entry) and a table
// with every kind of row. The scene's planes live only while an editor is
// open; the services and the values it edits outlive it, so a reopened editor
// shows the last edits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "curves/bezier_chain.h"
#include "ui/plane.h"
#include "ui/tables/sample_length_mod.h"

namespace ZADRIX
{

class IGraphics;
class NoteEnvelope;
class ThemeEditorPanel;
class DevicePage;
struct Hub;
struct PaletteColors;
struct DeviceContext;

class StandInWindow
{
  public:
    StandInWindow();
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    // The master-output panel "P:Limiter" on which the note envelope's switch sits; built once,
    // with the instance, since the switch hangs from it for the instance's life.
    void ConstructMasterOut(Hub& hub);

    // Builds the scene into the newly opened editor g with the instance's services;
    // an earlier scene is released first.
    void Attach(IGraphics& g, Hub& hub);
    // Takes the scene out of the editor that is closing (its context still alive).
    // Without a scene: nothing to do.
    void Release();
    bool IsAttached() const { return mScene != nullptr; }
    // The scene's idle work (the curve page's); the main object's idle pass calls it.
    void OnIdle();
    // The page that shows the instrument's device chain and stands in for the main window that
    // the chains' editors read; made once by the main object before its chains.
    DevicePage& MakeDevicePage(Hub& hub, DeviceContext& context, PaletteColors* colors);

    // The values the table and the planes edit.
    bool Limiter = true;
    int32_t Octave = 0;
    float Drive = 0.35f;
    double LevelDb = -6.0;
    int32_t Resets = 0; // presses of the function row
    std::string Title = "Kick 01";
    std::string PadName = "Pelvonar";
    SampleLengthMod Length;
    int32_t PadColorIndex = 0;
    BezierChain PageCurve; // the curve page's points
    // Opened from the pad's menu; the main object's.
    ThemeEditorPanel* ThemeEditor = nullptr;
    // The master-output panel and the blend weight of its drawings.
    Plane MasterOut;
    float MasterOutOpacity = 0.95f;
    // The main object's note envelope, whose switch shows on the master-output panel.
    NoteEnvelope* Envelope = nullptr;

  private:
    struct Scene;
    std::unique_ptr<Scene> mScene;
    // The device chain's page; it lives as long as the window.
    std::unique_ptr<DevicePage> mDevicePage;
    std::function<void()> mResetFunc;
    std::function<void()> mTitleChanged;
    std::function<void()> mLengthChanged;
    std::string mLastLengthText = "1 / 4";
};

} // namespace ZADRIX
