#include "plugin/engine/idle_queue.h"

namespace ZADRIX
{

void IdleQueue::RunOnIdleFuncs()
{
    // By index and by copy: a function may append another, which moves the list.
    for (size_t i = 0; i < OnIdleFuncs.size(); ++i)
    {
        auto f = OnIdleFuncs[i];
        if (f) f();
    }
}

void IdleQueue::RunOnIdleFuncStack()
{
    for (size_t i = 0; i < OnIdleFuncStack.size();)
    {
        std::function<bool()>* task = OnIdleFuncStack[i];
        if (task && *task && !(*task)())
            ++i;
        else
            OnIdleFuncStack.erase(OnIdleFuncStack.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace ZADRIX
