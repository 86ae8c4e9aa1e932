// Deferred work of one instance outside the audio thread. The main object owns the
// queue and its idle pass runs it at the queue's two places; the Hub refers to it,
// so every part of the user interface can add to it.
#pragma once

#include <functional>
#include <vector>

namespace ZADRIX
{

struct IdleQueue
{
    // Run every pass, in order, for the instance's whole life (services that need
    // a call on every idle step add one when they are constructed).
    std::vector<std::function<void()>> OnIdleFuncs;
    // Run every pass until the call returns true, then dropped. Not owned: an
    // owner lists a member of its own and keeps it alive while it is listed.
    std::vector<std::function<bool()>*> OnIdleFuncStack;

    // Each of OnIdleFuncs; a function added meanwhile runs in this pass too.
    void RunOnIdleFuncs();
    // Each listed task once, dropping those that finished (and empty entries).
    void RunOnIdleFuncStack();
};

} // namespace ZADRIX
