#include "framework/graphics/ig_editor_delegate.h"

#include "framework/graphics/igraphics.h"

#include <dlfcn.h>

#include <filesystem>

namespace ZADRIX
{

IGEditorDelegate::~IGEditorDelegate() = default;

std::unique_ptr<IGraphics> IGEditorDelegate::OpenGraphics()
{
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
    if (!mGraphics) return;
    OnUIClose();
    mGraphics = nullptr;
}

void IGEditorDelegate::SetSizeConstraints(int minW, int maxW, int minH, int maxH)
{
    mSizeConstraints = {minW, maxW, minH, maxH};
    if (mGraphics) mGraphics->SetSizeConstraints(minW, maxW, minH, maxH);
}

bool IGEditorDelegate::EditorResizeFromUI(int width, int height, bool needsPlatformResize)
{
    mEditorWidth = width;
    mEditorHeight = height;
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
    if (!fileName || !*fileName) return false;
    // This module is <bundle>/Contents/<arch>/<name>.so; resources sit in Contents/Resources.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&MakeGraphics), &info) || !info.dli_fname) return false;
    std::error_code ec;
    const std::filesystem::path module = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return false;
    const std::filesystem::path candidate = module.parent_path().parent_path() / "Resources" / fileName;
    if (!std::filesystem::is_regular_file(candidate, ec)) return false;
    path = candidate.string();
    return true;
}

} // namespace ZADRIX
