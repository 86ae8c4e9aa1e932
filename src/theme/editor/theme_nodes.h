// The node graph of the theme editor: one node per base colour in the left
// list, one per output key in the right list, and the layer under both that
// draws the connections between them.
#pragma once

#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

struct Hub;
struct BaseColorWrapper;
struct OutputGraphNode;
class ColorManager;
class ThemeEditorPanel;

// One base colour: its gradient with the stops, the angle, the debug view,
// copy and paste, and the port from which a connection starts.
class ColorNodePlane : public Plane
{
  public:
    // Where everything sits in a node of rect r.
    struct Geometry
    {
        explicit Geometry(const IRECT& r);
        IRECT Inner, Name, DebugBox, AngleBox, Preview, PortPress, PasteBox, CopyBox;
        float PortX, PortY, PortRadius;
        float TitleBottom;
        float StopRadius;    // of a marker; 1.8 times for the selected stop
        float PickThreshold; // horizontal distance within which a stop is picked
        float StopX(float offset) const { return Preview.L + offset * Preview.W(); }
    };

    ColorNodePlane(Hub* hub, ThemeEditorPanel* panel, const std::string& name);
    ColorNodePlane(const ColorNodePlane&) = delete;
    ColorNodePlane& operator=(const ColorNodePlane&) = delete;

    BaseColorWrapper* GetBase() const;
    void SetupRemotes();

    Hub* NodeHub = nullptr;
    ThemeEditorPanel* Panel = nullptr; // not owned; outlives its nodes
    bool PanelMoving = false;
    std::string Name;
    Variable AngleVariable{0.0, 360.0, 90.0, 0, 200};
    double AngleValue = 90.0;
    std::function<void()> AngleChanged;
    bool AngleEditing = false;
    int DraggedStop = -1;
    bool StopDragging = false;

  private:
    void Draw(IGraphics& g, IControl& c, const IRECT& r);
    void Press(IControl& c, const IRECT& r, float x, float y, const IMouseMod& mod);
    void Drag(IControl& c, const IRECT& r, float x, float y, float dx, float dy, const IMouseMod& mod);
    void Release(IControl& c, const IRECT& r, float x, float y, const IMouseMod& mod);
    void DoubleClick(const IRECT& r, float x, float y);
    // The stop nearest in x within the threshold (the earlier on a tie), or -1.
    int PickStop(const Geometry& geometry, float x) const;
};

// One output key: its computed colour and the offsets of the connection that
// feeds it.
class OutputNodePlane : public Plane
{
  public:
    struct Geometry
    {
        Geometry(const IRECT& r, float unit);
        IRECT Inner, Name, SatBox, BriBox, Preview;
        float PortX, PortY, PortRadius;
    };

    OutputNodePlane(Hub* hub, ThemeEditorPanel* panel, const std::string& name);
    OutputNodePlane(const OutputNodePlane&) = delete;
    OutputNodePlane& operator=(const OutputNodePlane&) = delete;

    OutputGraphNode* GetOutput() const;
    void SetupRemotes();

    Hub* NodeHub = nullptr;
    ThemeEditorPanel* Panel = nullptr;
    std::string Name;
    Variable SatVariable{-100.0, 100.0, 0.0, 0, 200};
    Variable BriVariable{-100.0, 100.0, 0.0, 0, 200};
    double SatValue = 0.0;
    double BriValue = 0.0;
    std::function<void()> SatChanged;
    std::function<void()> BriChanged;
    bool SatEditing = false;
    bool BriEditing = false;
};

// The connections, as curves from base nodes to output nodes; a press on it
// moves the panel, its release ends a pending connection.
class GraphLayer : public Plane
{
  public:
    GraphLayer() = default;
    GraphLayer(const GraphLayer&) = delete;
    GraphLayer& operator=(const GraphLayer&) = delete;

    // Registers "GraphLayer"; the callbacks come only with a panel.
    void Construct(Hub* hub, ThemeEditorPanel* panel);
    void SetupRemotes();

    Hub* LayerHub = nullptr;
    ThemeEditorPanel* Panel = nullptr;
    bool PanelMoving = false;

  private:
    void Draw(IGraphics& g);
};

// Sets up a Variable drawn and pressed inside another plane's rectangle.
void SetupInnerVariable(Variable& variable, Hub* hub, const std::string& id, const std::string& label,
                        double* target, std::function<void()>* changed);
// Runs a variable's draw or mouse callbacks in box, the variable's rectangle for that moment.
void DrawInnerVariable(Variable& variable, IGraphics& g, IControl& c, const IRECT& box);
void PressInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y,
                        const IMouseMod& mod);
void DragInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y, float dx,
                       float dy, const IMouseMod& mod);
void ReleaseInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y,
                          const IMouseMod& mod);

} // namespace ZADRIX
