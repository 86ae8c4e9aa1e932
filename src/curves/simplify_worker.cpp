/*
 * Simplifies a recorded point chain on a background thread. The constructor starts the thread,
 * which first binary-searches the largest useful tolerance and then loops waiting on Wake for
 * pending requests. Request replaces any pending position under the mutex and marks the worker
 * Busy. Each fit runs outside the lock, and its result is stored in Finished, from which TakeFit
 * moves it out. Busy and Idle let WaitUntilIdle and Settled observe progress. The Stop flag, set
 * and signalled by the destructor, ends the loop before the thread is joined.
 */
#include "curves/simplify_worker.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

namespace
{
// Half the slider's travel gives 0.5 to this power, about 0.02 of the tolerance range.
constexpr double kTolerancePower = 5.644;
// Twenty halvings narrow the 0..1 bracket to about a millionth.
constexpr int kToleranceSearchSteps = 20;
} // namespace

double SimplifyToleranceAt(double minTolerance, double maxTolerance, double p)
{
    p = std::clamp(p, 0.0, 1.0);
    // With a minimum of 0.001, a maximum of 1 and p of 0.5, the tolerance is about 0.021.
    return minTolerance + (maxTolerance - minTolerance) * std::pow(p, kTolerancePower);
}

SimplifyWorker::SimplifyWorker(std::vector<Point> recorded, double minTolerance)
    : Recorded(std::move(recorded)), MinTolerance(minTolerance), Thread([this] { Run(); })
{
}

SimplifyWorker::~SimplifyWorker()
{
    // Stop is set before the notify, and the notify is sent under the mutex, so a worker waiting
    // on Wake sees Stop in its predicate.
    Stop.store(true, std::memory_order_relaxed);
    {
        std::lock_guard lock(Mutex);
        Wake.notify_all();
    }
    // The fits also receive Stop.
    Thread.join();
}

void SimplifyWorker::Request(double p)
{
    std::lock_guard lock(Mutex);
    // A newer position overwrites one the worker has not started.
    Pending = std::clamp(p, 0.0, 1.0);
    Busy = true;
    Wake.notify_all();
}

std::optional<double> SimplifyWorker::MaxTolerance() const
{
    std::lock_guard lock(Mutex);
    return FoundMaxTolerance;
}

bool SimplifyWorker::TakeFit(Fit& out)
{
    std::lock_guard lock(Mutex);
    if (!Finished) return false;
    // A fit is handed out once; resetting Finished lets Settled report true afterwards.
    out = std::move(*Finished);
    Finished.reset();
    return true;
}

void SimplifyWorker::WaitUntilIdle()
{
    std::unique_lock lock(Mutex);
    Idle.wait(lock, [this] { return !Busy; });
}

bool SimplifyWorker::Settled() const
{
    std::lock_guard lock(Mutex);
    return !Busy && !Finished;
}

double SimplifyWorker::SearchMaxTolerance()
{
    // The largest useful tolerance: just past the smallest one that leaves a single
    // segment.
    double lo = 0.0;
    double hi = 1.0;
    for (int step = 0; step < kToleranceSearchSteps && !Stop.load(std::memory_order_relaxed); ++step)
    {
        const double m = 0.5 * (lo + hi);
        // If a single segment fits at m, the answer lies at or below m. If none fits anywhere, hi
        // stays 1 and the result is 1.05.
        if (BezierAlgos::FitsOneSegment(Recorded, m, &Fits, &Stop))
            hi = m;
        else
            lo = m;
    }
    // For example, hi of 0.4 gives 0.42.
    return 1.05 * hi;
}

void SimplifyWorker::Run()
{
    const double maxTolerance = SearchMaxTolerance();
    std::unique_lock lock(Mutex);
    // The tolerance is published under the mutex, for MaxTolerance.
    FoundMaxTolerance = maxTolerance;
    while (true)
    {
        // Busy is cleared only when no request waits, so a request made during the search or a fit
        // keeps it set.
        if (!Pending)
        {
            Busy = false;
            Idle.notify_all();
        }
        Wake.wait(lock, [this] { return Pending || Stop.load(std::memory_order_relaxed); });
        // Stop takes precedence over a pending request.
        if (Stop.load(std::memory_order_relaxed)) break;
        const double position = *Pending;
        Pending.reset();
        // The lock is released for the fit, so Request and TakeFit do not wait on it. A request
        // made meanwhile is picked up on the next turn.
        lock.unlock();
        Fit fit;
        fit.position = position;
        fit.sections = BezierAlgos::SimplifyPointChain(
            Recorded, SimplifyToleranceAt(MinTolerance, maxTolerance, position), &Fits, &Stop);
        lock.lock();
        // A fit that finishes after Stop is discarded.
        if (Stop.load(std::memory_order_relaxed)) break;
        // An older fit not yet taken is replaced.
        Finished = std::move(fit);
    }
    // Busy is cleared and Idle notified on exit, so WaitUntilIdle does not block after a stop.
    Busy = false;
    Idle.notify_all();
}

} // namespace ZADRIX
