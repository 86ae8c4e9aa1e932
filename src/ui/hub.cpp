#include "ui/hub.h"

#include "framework/graphics/ig_editor_delegate.h"

namespace ZADRIX
{

Hub::Hub() : OwnedGlobals(std::make_unique<HubGlobals>())
{
    Globals = OwnedGlobals.get();
    Globals->Owner = this;
}

Hub::~Hub() = default;

IGraphics* Hub::GetUI() const
{
    return EditorDelegate ? EditorDelegate->GetUI() : nullptr;
}

float Hub::EditorWidth() const
{
    return EditorDelegate ? static_cast<float>(EditorDelegate->GetEditorWidth()) : 1200.f;
}

float Hub::EditorHeight() const
{
    return EditorDelegate ? static_cast<float>(EditorDelegate->GetEditorHeight()) : 500.f;
}

void Hub::RunOnIdleFuncs()
{
    // By index: a function may append another (which then runs this pass too).
    for (size_t i = 0; i < OnIdleFuncs.size(); ++i)
    {
        auto f = OnIdleFuncs[i];
        if (f) f();
    }
}

void Hub::RunOnIdleFuncStack()
{
    auto& stack = Globals->OnIdleFuncStack;
    for (size_t i = 0; i < stack.size();)
    {
        std::function<bool()>* task = stack[i];
        if (task && *task && !(*task)())
            ++i;
        else
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace ZADRIX
