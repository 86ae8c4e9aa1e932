/*
 * Builds at least one empty slot (a count of 0 or less gives 1) and selects slot 0; SetCurrent
 * moves the index and pointer together and ignores any index outside the slots.
 */
#include "state/state_compare.h"

namespace ZADRIX
{

StateCompare::StateCompare(int count) : StateCount(count > 0 ? count : 1)
{
    for (int i = 0; i < StateCount; ++i)
        States.push_back(std::make_shared<State>());
    SetCurrent(0);
}

void StateCompare::SetCurrent(int index)
{
    if (!IsSlot(index)) return;
    CurrentIndex = index;
    CurrentState = States[static_cast<size_t>(index)].get();
}

std::string CompareSlotLetter(int index)
{
    return std::string(1, static_cast<char>('A' + index));
}

} // namespace ZADRIX
