#pragma once

#include <cstdint>
#include <string>

#include "ui/plane.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

// A message for the user about something the instrument did on its own and that no control of the
// window shows (a host's state it refused): a box at the top of the editor, lines separated by
// "<br>". It waits while the window is closed and shows from the first frame that draws it, for
// kShowMs or until a press on it; a newer message replaces it. An overlay over the whole editor
// that covers only its box while it shows, and nothing otherwise.
class Notice
{
  public:
    static constexpr int64_t kShowMs = 10'000;

    Notice(Hub* hub, const std::string& name);
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

    void Show(const std::string& text);
    // The message waiting or showing; empty when there is none.
    const std::string& Text() const { return mText; }
    // Attaches the overlay at list position z of g (negative: on top).
    void Attach(IGraphics* g, int z);

    Hub* HubPtr = nullptr;
    Plane Overlay;
    PlaneStyle Style;

  private:
    // The per-frame logic: the box while the message lasts, nothing after.
    void OnFrame(IGraphics& g);
    void Dismiss();

    std::string mText;
    int64_t mShownSince = 0; // ns of the hub's clock: the first frame that drew it; 0 before
};

} // namespace ZADRIX
