#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "ui/plane.h"

namespace ZADRIX
{

// Flashes two small arrows, one above and one below a point, that fade out
// while moving apart: the mark of a place where a vertical drag acts. Its
// overlay control is attached on request and removed by the idle step.
class CursorAnimation
{
  public:
    static constexpr int64_t kDurationMs = 444;

    struct Centre2
    {
        double x;
        double y;
    };

    // Geometry of one frame; exposed so the numbers can be checked.
    struct Arrows
    {
        IRECT Upper;
        IRECT Lower;
        float Opacity = 0.f;
    };

    CursorAnimation(Hub* hub, const std::string& name);
    void Construct(Hub* hub, const std::string& name);
    void SetDrawArrows(const IRECT& rect);
    // Idle step: removes the overlay control once the animation has finished.
    void OnIdle();
    Arrows ArrowsAt(double progress) const;

    Hub* HubPtr = nullptr;
    Plane Overlay;
    bool Requested = false;
    bool Running = false;
    int64_t DurationMs = 0;
    int64_t StartTime = 0; // ns
    Centre2 Centre{DBL_MAX, DBL_MAX};
    Centre2 LastCentre{-DBL_MAX, -DBL_MAX};
    bool Finished = false;

  private:
    void DrawFrame(IGraphics& g);
    IRECT EditorRect() const;
};

// A blend between two vectors of values over a duration, with repeat modes:
// 0 once then From, 1 once then hold To, 2 repeat, 3 back and forth.
struct Animation
{
    std::vector<double> GetValues();
    // The same at a given time in milliseconds of the system clock.
    std::vector<double> GetValues(int64_t nowMs);

    int LoopMode = 0;
    int MaxCycles = 0;
    int Cycle = 0;
    int Reversed = 0;
    std::vector<double> From;
    int64_t DurationMs = 0;
    std::vector<double> To;
    int64_t StartMs = 0;
    bool Running = false;
};

struct Animation2
{
    struct Key
    {
        std::vector<double> Values;
        double Time = 0.0; // after the previous key; 0 for the first
    };

    void AddKey(const std::vector<double>& values, double time);

    int64_t Length = 0;
    int64_t StartTime = 0; // ns
    bool Done = false;
    std::vector<Key> Keys;
    double Total = 0.0;
};

struct ANI_Spreading
{
    void StartAnimation();

    double Duration = 0.0;
    Animation2 Anim;
};

// Milliseconds of the system clock.
int64_t SystemNowMs();

} // namespace ZADRIX
