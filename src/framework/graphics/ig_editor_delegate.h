// What the graphics context asks of the plug-in that owns the editor, on top of the
// shell's editor delegate (parameter edits, resize constraints, open and close).
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "framework/shell/iplug_editor_delegate.h"

#include <functional>
#include <memory>
#include <string>

namespace ZADRIX
{

class IGraphics;
class IControl;

struct ISizeConstraints
{
    int mMinWidth = 1;
    int mMaxWidth = 100000;
    int mMinHeight = 1;
    int mMaxHeight = 100000;
};

class IGEditorDelegate : public IEditorDelegate
{
  public:
    explicit IGEditorDelegate(int width = 0, int height = 0) : mEditorWidth(width), mEditorHeight(height) {}
    ~IGEditorDelegate() override;
    IGEditorDelegate(const IGEditorDelegate&) = delete;
    IGEditorDelegate& operator=(const IGEditorDelegate&) = delete;

    // Makes the graphics context for a newly opened editor; the layout function then
    // attaches its controls.
    std::function<std::unique_ptr<IGraphics>()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

    // The open editor's graphics context, or null while no editor is open.
    IGraphics* GetUI() const { return mGraphics; }

    // Called by the editor view: makes the context (at the stored editor size when no
    // factory is set), runs the layout function and OnUIOpen. The caller owns the result.
    std::unique_ptr<IGraphics> OpenGraphics();
    // Called by the editor view before it destroys the context: OnUIClose, then the
    // delegate forgets the context.
    void CloseGraphics();

    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    void SetEditorSize(int width, int height)
    {
        mEditorWidth = width;
        mEditorHeight = height;
    }

    // Set before any editor exists; every new graphics context takes them over.
    void SetSizeConstraints(int minW, int maxW, int minH, int maxH);
    const ISizeConstraints& GetSizeConstraints() const { return mSizeConstraints; }

    // A resize the editor asks for itself (corner resizer): stores the size and asks
    // the host through mResizeHostWindowFunc, which the open view sets.
    virtual bool EditorResizeFromUI(int width, int height, bool needsPlatformResize);
    std::function<bool(int width, int height)> mResizeHostWindowFunc;

    // The host chose a size: the open context follows without asking the host back.
    void OnHostSelectedViewConfiguration(int width, int height) override;

    // No host behind a bare delegate (headless editors): edits go nowhere. The
    // plug-in's shell overrides these.
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override {}
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override {}
    void EndInformHostOfParamChangeFromUI(int paramIdx) override {}

    // Normalised value of a host parameter, for controls bound to it (0 when unknown).
    virtual double GetParamNormalized(int paramIdx) const { return 0.0; }
    virtual bool OnKeyDown(const IKeyPress& key) { return false; }
    virtual bool OnKeyUp(const IKeyPress& key) { return false; }
    virtual void PopupHostContextMenuForParam(int paramIdx, float x, float y) {}
    // Finds a bundled resource (font, PNG, SVG) by file name: by default in the
    // Resources folder of the bundle this module was loaded from.
    virtual bool LocateResource(const char* fileName, std::string& path) const;

  protected:
    IGraphics* mGraphics = nullptr;
    int mEditorWidth;
    int mEditorHeight;
    ISizeConstraints mSizeConstraints;
};

} // namespace ZADRIX
