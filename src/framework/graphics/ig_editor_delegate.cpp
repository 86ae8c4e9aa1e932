/*
 * Manages a plug-in's editor graphics. OpenGraphics builds an IGraphics, from a custom factory or
 * the default maker at the stored size, keeps a non-owning pointer to it, then runs the layout
 * function and OnUIOpen. CloseGraphics runs OnUIClose and drops the pointer. Size constraints and
 * host resizes are forwarded to the graphics only while it is open.
 */
#include "framework/graphics/ig_editor_delegate.h"

#include "framework/graphics/igraphics.h"
#include "framework/shell/bundle_resources.h"

namespace ZADRIX
{

IGEditorDelegate::~IGEditorDelegate() = default;

std::unique_ptr<IGraphics> IGEditorDelegate::OpenGraphics()
{
    // The caller owns the result, while mGraphics only points at it, so CloseGraphics must run
    // before the caller destroys it.
    std::unique_ptr<IGraphics> graphics =
        mMakeGraphicsFunc ? mMakeGraphicsFunc() : MakeGraphics(*this, mEditorWidth, mEditorHeight, 60, 1.f);
    if (!graphics) return nullptr;
    mGraphics = graphics.get();
    if (mLayoutFunc) mLayoutFunc(mGraphics);
    OnUIOpen();
    return graphics;
}

void IGEditorDelegate::CloseGraphics()
{
    // A second call, or one made before opening, does nothing.
    if (!mGraphics) return;
    OnUIClose();
    mGraphics = nullptr;
}

void IGEditorDelegate::SetSizeConstraints(int minW, int maxW, int minH, int maxH)
{
    // Stored even while closed.
    mSizeConstraints = {minW, maxW, minH, maxH};
    if (mGraphics) mGraphics->SetSizeConstraints(minW, maxW, minH, maxH);
}

bool IGEditorDelegate::EditorResizeFromUI(int width, int height, bool needsPlatformResize)
{
    mEditorWidth = width;
    mEditorHeight = height;
    // Without a platform resize or a host callback, the new size is simply recorded and reported
    // as accepted.
    if (needsPlatformResize && mResizeHostWindowFunc) return mResizeHostWindowFunc(width, height);
    return true;
}

void IGEditorDelegate::OnHostSelectedViewConfiguration(int width, int height)
{
    if (!mGraphics) return;
    mGraphics->SetHostResizing(true);
    mGraphics->Resize(width, height, 1.f, true);
    mGraphics->SetHostResizing(false);
}

bool IGEditorDelegate::LocateResource(const char* fileName, std::string& path) const
{
    return fileName && LocateBundleResource(fileName, path);
}

} // namespace ZADRIX
