/*
 * Keeps a linear history of shared state texts indexed by Position. AddChange cuts off the redo
 * tail, appends, moves Position to the new last step and trims the oldest steps beyond MaxSteps.
 * StepBack and StepForward move Position by one and hand out the text stored there.
 */
#include "state/undo_redo.h"

#include <algorithm>

namespace ZADRIX
{

void UndoRedo::AddChange(const std::string& text)
{
    const int size = static_cast<int>(History.size());
    if (size > 0 && Position < size - 1)
        History.erase(History.begin() + std::max(Position + 1, 0), History.end());
    if (History.empty() || *History.back() != text)
    {
        History.push_back(std::make_shared<std::string>(text));
        History.shrink_to_fit();
    }
    const int last = static_cast<int>(History.size()) - 1;
    // Position lands on the last step whether or not text was appended. With [a, b, c] and
    // Position 0, AddChange("a") leaves [a] at Position 0.
    Position = Position < -1 ? 0 : std::max(0, std::min(Position + 1, last));
    // Every step is a whole work state; a long session would otherwise keep all of them.
    if (MaxSteps > 0 && static_cast<int>(History.size()) > MaxSteps)
    {
        // With MaxSteps 100 and 101 steps, one step is dropped and Position 100 becomes 99.
        const int drop = static_cast<int>(History.size()) - MaxSteps;
        History.erase(History.begin(), History.begin() + drop);
        Position = std::max(0, Position - drop);
    }
}

std::shared_ptr<const std::string> UndoRedo::StepBack()
{
    // Position 0 is the oldest step, so nothing lies before it.
    if (Position <= 0 || History.empty()) return nullptr;
    Position = std::max(0, std::min(Position - 1, static_cast<int>(History.size()) - 1));
    return History[static_cast<size_t>(Position)];
}

std::shared_ptr<const std::string> UndoRedo::StepForward()
{
    const int last = static_cast<int>(History.size()) - 1;
    if (History.empty() || Position >= last) return nullptr;
    Position = Position < -1 ? 0 : std::max(0, std::min(Position + 1, last));
    return History[static_cast<size_t>(Position)];
}

} // namespace ZADRIX
