// Shared fixtures: a delegate that records host calls and a control that records events.
#pragma once

#include "framework/graphics/igraphics.h"

#include <string>
#include <vector>
#include "support/test_paths.h"

namespace ZADRIX::test
{

// Logs each host-facing call as a short string, such as "begin 3" or "resize 600x250", in log. The
// default size is 1200 by 500.
class RecordingDelegate : public IGEditorDelegate
{
  public:
    RecordingDelegate(int w = 1200, int h = 500) : IGEditorDelegate(w, h) {}
    void BeginInformHostOfParamChangeFromUI(int p) override { log.push_back("begin " + std::to_string(p)); }
    void EndInformHostOfParamChangeFromUI(int p) override { log.push_back("end " + std::to_string(p)); }
    void SendParameterValueFromUI(int p, double v) override { log.push_back("send " + std::to_string(p)); }
    void PopupHostContextMenuForParam(int p, float x, float y) override
    {
        log.push_back("menu " + std::to_string(p));
    }
    // When constrain is set, the size is held to at least 600 by 250, with the height no greater
    // than the width. For example, 400 by 900 becomes 600 by 600. It returns true in both cases.
    bool ConstrainEditorResize(int& w, int& h) const override
    {
        if (constrain)
        {
            w = std::max(w, 600);
            h = std::max(h, 250);
            h = std::min(h, w);
        }
        return true;
    }
    bool EditorResizeFromUI(int w, int h, bool needsPlatformResize) override
    {
        log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
        // After logging, the base class carries out the resize.
        return IGEditorDelegate::EditorResizeFromUI(w, h, needsPlatformResize);
    }
    bool OnKeyDown(const IKeyPress& key) override
    {
        log.push_back("plugkey " + std::to_string(key.VK));
        // Returns false, so the key is reported as not handled by the delegate.
        return false;
    }
    bool constrain = false;
    std::vector<std::string> log;
};

// Records every event as "<name> <event>" into a shared log.
class RecordingControl : public IControl
{
  public:
    // Keeps a reference to log, which must outlive the control, because the destructor still
    // writes to it.
    RecordingControl(std::vector<std::string>& log, std::string name, const IRECT& r,
                     int param = kNoParameter)
        : IControl(r, param), mLog(log), mName(std::move(name))
    {
    }
    // Logging destruction lets tests see when the framework deletes a control.
    ~RecordingControl() override { mLog.push_back(mName + " destroyed"); }
    void Draw(IGraphics& g) override { ++draws; }
    void OnMouseDown(float x, float y, const IMouseMod& m) override { Add("down"); }
    // Keeps the position and modifiers of the last mouse up for tests to inspect.
    void OnMouseUp(float x, float y, const IMouseMod& m) override
    {
        Add("up");
        upX = x;
        upY = y;
        upMod = m;
    }
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& m) override { Add("drag"); }
    void OnMouseDblClick(float x, float y, const IMouseMod& m) override { Add("dbl"); }
    void OnMouseWheel(float x, float y, const IMouseMod& m, float d) override { Add("wheel"); }
    void OnMouseOver(float x, float y, const IMouseMod& m) override
    {
        // The base call runs before logging, so whatever IControl does on hover still happens.
        IControl::OnMouseOver(x, y, m);
        Add("over");
    }
    void OnMouseOut() override
    {
        IControl::OnMouseOut();
        Add("out");
    }
    bool OnKeyDown(float x, float y, const IKeyPress& k) override
    {
        Add("key");
        // handlesKeys decides what OnKeyDown returns for each key.
        return handlesKeys;
    }
    void OnDrop(const char* s) override { Add(std::string("drop ") + s); }
    void OnDropMultiple(const std::vector<const char*>& p) override
    {
        Add("dropmany " + std::to_string(p.size()));
    }
    void OnTextEntryCompletion(const char* s, int) override { Add(std::string("text ") + s); }
    void Add(const std::string& e) { mLog.push_back(mName + " " + e); }
    const std::string& Name() const { return mName; }

    int draws = 0;
    bool handlesKeys = false;
    float upX = -1, upY = -1;
    IMouseMod upMod;

  private:
    std::vector<std::string>& mLog;
    std::string mName;
};

// Wraps one point, with modifier IMouseMod(true) unless another is given, in the vector form that
// IGraphics mouse calls take.
inline std::vector<IMouseInfo> Point(float x, float y, const IMouseMod& m = IMouseMod(true))
{
    IMouseInfo p;
    p.x = x;
    p.y = y;
    p.ms = m;
    return {p};
}

// The bundle carries copies of these Debian fonts; tests read the originals.
inline void AddFontPaths(IGraphics& g)
{
    g.AddResourcePath("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
    g.AddResourcePath("/usr/share/fonts/truetype/comfortaa");
    g.AddResourcePath(PELVONAR_TEST_RESOURCE_DIR);
}

} // namespace ZADRIX::test

namespace ZADRIX::test
{

struct Pixel
{
    int a, r, g, b; // premultiplied
};

// ARGB32 stores each pixel as a native-endian 32-bit word with alpha in the top byte, so the
// shifts read the channels whatever the byte order. x and y must lie inside the surface; nothing
// here checks them.
inline Pixel PixelAt(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
            static_cast<int>(v & 255)};
}

// A control whose Draw is a lambda.
class LambdaControl : public IControl
{
  public:
    LambdaControl(const IRECT& r, std::function<void(IGraphics&, IControl&)> f)
        : IControl(r), mFunc(std::move(f))
    {
    }
    // Draw runs the stored function with the graphics context and the control itself.
    void Draw(IGraphics& g) override { mFunc(g, *this); }

  private:
    std::function<void(IGraphics&, IControl&)> mFunc;
};

} // namespace ZADRIX::test
