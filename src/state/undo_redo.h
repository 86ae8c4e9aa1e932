#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ZADRIX
{

// One history of work-state texts with the position the current state corresponds to.
class UndoRedo
{
  public:
    // Drops the steps that could have been redone and appends text unless it equals the last
    // step. Beyond MaxSteps the oldest steps go.
    void AddChange(const std::string& text);

    bool CanUndo() const { return Position > 0; }
    bool CanRedo() const { return !History.empty() && static_cast<int>(History.size()) - 1 > Position; }
    // Moves the position one step back or forward and returns the text there; null when there is
    // no step to move to.
    std::shared_ptr<const std::string> StepBack();
    std::shared_ptr<const std::string> StepForward();

    std::vector<std::shared_ptr<std::string>> History; // oldest first
    int Position = 0;
    int MaxSteps = 100;
};

} // namespace ZADRIX
