// What the graphics context asks of the plug-in that owns the editor. The plug-in
// class derives from this and forwards the host-facing calls to its host.
#pragma once

#include "framework/graphics/igraphics_structs.h"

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

class IGEditorDelegate
{
  public:
    IGEditorDelegate(int width, int height) : mEditorWidth(width), mEditorHeight(height) {}
    virtual ~IGEditorDelegate();
    IGEditorDelegate(const IGEditorDelegate&) = delete;
    IGEditorDelegate& operator=(const IGEditorDelegate&) = delete;

    // Makes the graphics context for a newly opened editor; the layout function then
    // attaches its controls.
    std::function<std::unique_ptr<IGraphics>()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

    // The open editor's graphics context, or null while no editor is open.
    IGraphics* GetUI() const { return mGraphics; }

    // Called by the editor view: makes the context, runs the layout function and
    // OnUIOpen. Returns the context (owned by the caller) or null.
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

    // --- called by the graphics context; the plug-in overrides what reaches the host
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) {}
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) {}
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) {}
    // Normalised value of a host parameter, for controls bound to it (0 when unknown).
    virtual double GetParamNormalized(int paramIdx) const { return 0.0; }
    // May change width and height; the caller keeps the changed values.
    virtual bool ConstrainEditorResize(int& width, int& height) const { return true; }
    // A resize asked for by the editor itself (corner resizer); passes it to the host.
    virtual bool EditorResizeFromUI(int width, int height, bool needsPlatformResize);
    virtual bool OnKeyDown(const IKeyPress& key) { return false; }
    virtual bool OnKeyUp(const IKeyPress& key) { return false; }
    virtual void PopupHostContextMenuForParam(int paramIdx, float x, float y) {}
    virtual void OnUIOpen() {}
    virtual void OnUIClose() {}
    // Finds a bundled resource (font, PNG, SVG) by file name; false when absent.
    virtual bool LocateResource(const char* fileName, std::string& path) const { return false; }

  protected:
    IGraphics* mGraphics = nullptr;
    int mEditorWidth;
    int mEditorHeight;
    ISizeConstraints mSizeConstraints;
};

} // namespace ZADRIX
