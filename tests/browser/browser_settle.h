// Waiting for a browser's scans without waiting on time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "browser/file_browser.h"

namespace ZADRIX::test
{

// Runs the idle step (the browser's own, or its owner's) until the browser's scans are done, their
// results shown and sorted. The worker is joined, so nothing here waits on time.
inline void Settle(FileBrowser& b, const std::function<void()>& idle = {})
{
    for (int pass = 0; pass < 50; ++pass)
    {
        if (idle)
            idle();
        else
            b.OnIdle();
        if (b.Worker.joinable()) b.Worker.join();
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(b.RequestMutex);
            pending = !b.PendingRequests.empty();
        }
        if (!pending && !b.WorkerBusy.load() && !b.ResultReady.load() && !b.SortPending) return;
    }
    ADD_FAILURE() << "the browser did not settle";
}

} // namespace ZADRIX::test
