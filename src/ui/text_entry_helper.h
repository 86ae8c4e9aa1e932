#pragma once

#include <functional>
#include <string>

#include "framework/graphics/icontrol.h"

namespace ZADRIX
{

struct Hub;

// Runs the editor's one text entry at a time. Opening attaches a temporary
// control over the whole window that frames the entry, asks the framework for
// its text field on the next draw and takes every other press and wheel event
// (each of which cancels the entry) until the idle step removes it.
class TextEntryHelper
{
  public:
    class TextEntryControlFacilitator : public IControl
    {
      public:
        explicit TextEntryControlFacilitator(TextEntryHelper* service);
        ~TextEntryControlFacilitator() override;

        void OnMouseDown(float x, float y, const IMouseMod& mod) override;
        // The second click of a double click whose first click opened the entry
        // over the same place: the entry was not wanted; it closes unchanged and
        // the double click goes to what lies beneath.
        void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
        void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
        void OnRescale() override;
        void OnTextEntryCompletion(const char* str, int valIdx) override;
        void Draw(IGraphics& g) override;
        // Once the entry is done it lets everything through until the idle step removes it.
        bool IsHit(float x, float y) const override { return EntryService && EntryService->Owner; }

        TextEntryHelper* EntryService = nullptr;
        bool PressedSinceOpen = false;
        IText Style;
        IRECT EntryRect;
        float FrameRadius = 5.f;
        float FrameWidth = 0.f;
        IPattern FramePattern{COLOR_TRANSPARENT};
    };

    static constexpr int kMaxEntryLength = 200;

    explicit TextEntryHelper(Hub* hub);

    void Create(void* owner, const IRECT& rect, const std::string& text, const IText& style,
                std::function<void(const char*)> onDone, float cornerFactor, float borderFactor,
                const IPattern& framePattern);
    // The idle step's removal of a finished entry.
    void OnIdle();
    // Closes the open entry without reporting to its owner.
    void Cancel();
    bool IsOpen() const { return Owner != nullptr; }

    bool RemovePending = false;
    bool CreatePending = false;
    IRECT NativeRect;
    std::string Text;
    std::function<void(const char*)> OnDone;
    Hub* HubRef = nullptr;
    TextEntryControlFacilitator* Facilitator = nullptr; // owned by the graphics context
    void* Owner = nullptr;                              // who opened the open entry
};

} // namespace ZADRIX
