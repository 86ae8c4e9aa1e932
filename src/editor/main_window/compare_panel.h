// The compare slots' panel in the menu: one select button per slot, labelled with its letter, and
// above it a "COPY" button that copies the active slot's state into the slot. The slots' texts and
// which one is active are the state's (StateCompare); the panel shows them and reports clicks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/plane.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class IGraphics;
struct Hub;
struct StateCompare;

class CompareSlotsPanel
{
  public:
    struct Slot
    {
        Plane SlotPlane; // hidden; carries the slot's layout node
        Button SelectButton;
        Button CopyButton;
        int Index = 0;
    };

    // count slots side by side over the panel, each 90 % of its share wide; the copy button takes
    // the top 30 % of a slot (the bottom with copyBelow).
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, int count, bool copyBelow,
                   const StateCompare& model);
    // Every slot's two buttons, on top of the control list.
    void Attach(IGraphics& g);
    // Clicks on the slots are taken or ignored; the buttons show which.
    void SetEnabled(bool enabled);
    void RePaint();

    Hub* HubPtr = nullptr;
    Plane Panel;
    // A slot was selected or copied into (its index); the owner loads or copies.
    std::function<void(int)> RemoteLoad = [](int) {};
    std::function<void(int)> RemoteCopy = [](int) {};
    std::vector<std::unique_ptr<Slot>> Slots;

  private:
    void DrawSelect(Slot& slot);
    bool IsActive(const Slot& slot) const;

    const StateCompare* Model = nullptr;
    bool CopyBelow = false;
};

} // namespace ZADRIX
