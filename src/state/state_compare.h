#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ZADRIX
{

// The compare slots A, B and C: each keeps a work-state text; the active one always mirrors the
// instrument's current work state. The slot buttons of the main window drive it.
struct StateCompare
{
    struct State
    {
        std::string SlotText; // empty until the slot first holds a state
    };

    explicit StateCompare(int count = 3);

    State& Slot(int index) { return *States[static_cast<size_t>(index)]; }
    const State& Slot(int index) const { return *States[static_cast<size_t>(index)]; }
    bool IsSlot(int index) const { return index >= 0 && index < StateCount; }
    void SetCurrent(int index);

    int StateCount = 0;
    std::vector<std::shared_ptr<State>> States; // A, B, C
    State* CurrentState = nullptr;
    int CurrentIndex = 0;
};

// "A", "B", "C": the letter of a slot, as its button and its element in a host state name it.
std::string CompareSlotLetter(int index);

} // namespace ZADRIX
