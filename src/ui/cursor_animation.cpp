/*
 * Plays a short mark of two arrows over a point: SetDrawArrows records the centre and attaches an
 * overlay square that fits inside the UI, each redraw of that always-dirty overlay runs DrawFrame,
 * which starts a 444 ms run, draws the frame and marks the run finished, and OnIdle then detaches
 * the overlay. Animation blends From toward To by elapsed milliseconds with a repeat mode,
 * Animation2 keeps keyed values with their summed time, and ANI_Spreading fills one with a 0 to 1
 * ramp.
 */
#include "ui/cursor_animation.h"

#include <algorithm>

#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

int64_t SystemNowMs()
{
    // Whole milliseconds; the remainder of the nanoseconds is dropped.
    return SystemNowNs() / 1'000'000;
}

CursorAnimation::CursorAnimation(Hub* hub, const std::string& name)
{
    Construct(hub, name);
}

void CursorAnimation::Construct(Hub* hub, const std::string& name)
{
    HubPtr = hub;
    Overlay.ConstructAndRegister(hub, "PL:" + name, -1, nullptr, nullptr, nullptr, false);
    Overlay.Layered = false;
    // Always dirty, the overlay is redrawn every frame while attached, which is what advances the
    // animation; it takes no mouse input, so clicks pass to the controls beneath.
    Overlay.AlwaysDirty = true;
    Overlay.IgnoreMouse = true;
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(true);
    Overlay.DrawStyleEnabled = false;
    Overlay.Disabled = true;
    Overlay.RemoteFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { DrawFrame(g); }));
}

IRECT CursorAnimation::EditorRect() const
{
    return EditorArea(HubPtr);
}

void CursorAnimation::SetDrawArrows(const IRECT& rect)
{
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (!g) return;
    Requested = true;
    Centre = {rect.MW(), rect.MH()};
    Overlay.Attach(g, -1);
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(true);

    // The square's side is half the editor's reference length and it is shifted to stay inside the
    // UI: with side 200 and a centre x of 50, left is -50, so dx 50 places it from 0 to 200.
    const double side = ReferenceLength(EditorRect()) * 0.5;
    const double left = Centre.x - side / 2.0, top = Centre.y - side / 2.0;
    double dx = 0.0, dy = 0.0;
    if (left < 0) dx = -left;
    if (top < 0) dy = -top;
    if (left + side > g->Width()) dx -= left + side - g->Width();
    if (top + side > g->Height()) dy -= top + side - g->Height();
    Overlay.Layout->SetRect(IRECT(left + dx, top + dy, left + dx + side, top + dy + side), true);
}

void CursorAnimation::OnIdle()
{
    if (!Finished) return;
    Finished = false;
    Overlay.Detach();
}

CursorAnimation::Arrows CursorAnimation::ArrowsAt(double p) const
{
    // The arrows move apart by 0.3 s times progress and fade from opacity 0.5 at progress 0 to 0
    // at progress 1.
    const double s = ReferenceLength(EditorRect()) * 0.25 * 0.7;
    const double m = s * 0.3 * p;
    Arrows a;
    a.Opacity = static_cast<float>(std::clamp(0.5 - 0.5 * p, 0.0, 1.0));
    const double cx = Centre.x, cy = Centre.y;
    a.Upper = IRECT(cx - s / 4, cy - 0.35 * s - m, cx + s / 4, cy - 0.25 * s - m);
    a.Lower = IRECT(cx - s / 4, cy + 0.25 * s + m, cx + s / 4, cy + 0.35 * s + m);
    return a;
}

void CursorAnimation::DrawFrame(IGraphics& g)
{
    const int64_t now = HubPtr ? HubPtr->NowNs() : SystemNowNs();
    if (Requested || Running)
    {
        bool draw = true;
        if (Requested && !Running)
        {
            // A request at the centre of the previous run does not restart it and draws nothing;
            // Requested stays set.
            if (Centre.x == LastCentre.x && Centre.y == LastCentre.y)
                draw = false;
            else
            {
                Finished = false;
                DurationMs = kDurationMs;
                StartTime = now;
                LastCentre = Centre;
                Requested = false;
                Running = true;
            }
        }
        if (draw)
        {
            double p = 0.0;
            if (StartTime != 0 && DurationMs > 0)
                p = std::clamp(static_cast<double>((now - StartTime) / 1'000'000) / DurationMs, 0.0, 1.0);
            const Arrows a = ArrowsAt(p);
            const IBlend additive(EBlend::Add, a.Opacity);
            const IPattern white(COLOR_WHITE);
            DrawTriangleInRectV2(g, a.Upper, white, &additive, 0.f, 0.f);
            // The lower arrow is the same triangle turned 180 degrees; both are added onto what
            // lies beneath.
            DrawTriangleInRectV2(g, a.Lower, white, &additive, 180.f, 0.f);
        }
    }
    // Checked on every frame, so once 444 ms have passed Finished is set again each frame until
    // OnIdle detaches the overlay.
    if (StartTime != 0 && DurationMs > 0 && (now - StartTime) / 1'000'000 / DurationMs >= 1)
    {
        Running = false;
        Finished = true;
    }
}

std::vector<double> Animation::GetValues()
{
    return GetValues(SystemNowMs());
}

std::vector<double> Animation::GetValues(int64_t nowMs)
{
    std::vector<double> values;
    if (Running)
    {
        // A duration of zero or less jumps straight to the end; Reversed plays the blend from To
        // back to From.
        const float t =
            DurationMs > 0
                ? std::min(1.f, static_cast<float>(nowMs - StartMs) / static_cast<float>(DurationMs))
                : 1.f;
        const float u = Reversed == 1 ? 1.f - t : t;
        values.resize(From.size());
        for (size_t i = 0; i < From.size(); ++i)
        {
            // An index past the end of To keeps its From value.
            const double to = i < To.size() ? To[i] : From[i];
            values[i] = From[i] + (to - From[i]) * u;
        }
        if (t >= 1.f)
        {
            if (LoopMode == 0 || LoopMode == 1)
                Running = false;
            else
            {
                StartMs = nowMs;
                Cycle += 1;
                if (LoopMode == 3) Reversed = Reversed == 1 ? 0 : 1;
                // With MaxCycles 0 the first completed cycle already reaches the limit and stops a
                // repeating mode.
                if (Cycle >= MaxCycles) Running = false;
            }
        }
    }
    // Once stopped, including on the frame that ends the run, mode 1 unreversed holds To and every
    // other case returns From.
    if (!Running) values = LoopMode == 1 && Reversed == 0 ? To : From;
    return values;
}

void Animation2::AddKey(const std::vector<double>& values, double time)
{
    // The first key always gets time 0, so Total is the time from the first key to the last.
    Key key{values, Keys.empty() ? 0.0 : time};
    Total += key.Time;
    Keys.push_back(std::move(key));
}

void ANI_Spreading::StartAnimation()
{
    Anim.Keys.clear();
    Anim.Total = 0.0;
    Anim.AddKey({0.0}, 0.0);
    Anim.AddKey({1.0}, Duration);
    // Length is Total truncated to a whole number.
    Anim.Length = static_cast<int64_t>(Anim.Total);
    Anim.Done = false;
    Anim.StartTime = SystemNowNs();
}

} // namespace ZADRIX
