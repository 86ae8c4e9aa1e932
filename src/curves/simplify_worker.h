#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "curves/bezier_algos.h"
#include "foundation/point.h"

namespace ZADRIX
{

// The tolerance a simplify slider position p in 0..1 stands for. The travel is
// shaped so that most of it covers the small tolerances that keep a drawn curve
// recognisable.
double SimplifyToleranceAt(double minTolerance, double maxTolerance, double p);

// Fits the recorded points of one simplify gesture on a thread of its own, so that
// the editor keeps drawing and answering the pointer while a long curve is fitted.
// It first finds the largest useful tolerance, then fits each requested slider
// position; a newer request replaces one that has not started yet. Results wait
// for the editor thread to take them. Destruction stops the thread promptly.
class SimplifyWorker
{
  public:
    using Sections = std::vector<BezierAlgos::BezierSection<Point>>;

    struct Fit
    {
        double position = 0.0;
        Sections sections;
    };

    // At least three recorded points; minTolerance is the slider's low end.
    SimplifyWorker(std::vector<Point> recorded, double minTolerance);
    ~SimplifyWorker();
    SimplifyWorker(const SimplifyWorker&) = delete;
    SimplifyWorker& operator=(const SimplifyWorker&) = delete;

    // Asks for the fit at slider position p (clamped to 0..1).
    void Request(double p);
    // The largest useful tolerance, once found.
    std::optional<double> MaxTolerance() const;
    // The newest finished fit not taken before, if any. Never waits.
    bool TakeFit(Fit& out);
    // Blocks until the search is done and no request is waiting or running.
    void WaitUntilIdle();
    // Whether every fit asked for is taken: the search is done, no request waits or runs and no
    // finished fit waits to be taken. Never waits.
    bool Settled() const;

  private:
    void Run();
    double SearchMaxTolerance();

    const std::vector<Point> Recorded;
    const double MinTolerance;
    BezierAlgos::FitCache<Point> Fits; // the worker thread's alone

    mutable std::mutex Mutex;
    std::condition_variable Wake; // a request came or the worker must stop
    std::condition_variable Idle; // the worker finished what it was asked
    std::optional<double> FoundMaxTolerance;
    std::optional<double> Pending;
    bool Busy = true; // the search runs from the start
    std::optional<Fit> Finished;
    std::atomic<bool> Stop{false};
    std::thread Thread; // last, so that it starts after everything it reads
};

} // namespace ZADRIX
