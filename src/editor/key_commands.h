// What a key press on the main window does, as a pure decision: the arrows browse presets while
// the options page is open; Delete, Control-C, -X, -V and -D work on the selected device of the
// main chain; Tab moves the device selection.
#pragma once

#include <cstddef>
#include <vector>

namespace ZADRIX
{

enum class KeyCommand
{
    None,
    PreviousPreset,
    NextPreset,
    Delete,
    Copy,
    Cut,
    Paste,
    Duplicate,
    MoveSelection,
};

struct KeyDecision
{
    KeyCommand Command = KeyCommand::None;
    // The key counts as used and the host does not see it.
    bool Used = false;
};

// vk: the virtual key code; command: the command modifier (Control on Linux).
KeyDecision DecideKeyCommand(int vk, bool command, bool optionsOpen, bool hasSelection);

// Tab over the pinned devices: the index in pinned of the device to select (-1: none). When fewer
// than two devices are pinned apart from the selected one, the table's selection moves a row
// instead (moveRow true).
struct TabStep
{
    bool MoveRow = false;
    int Select = -1;
};
template <class T> TabStep NextPinned(const std::vector<T*>& pinned, const T* selected, bool shift)
{
    TabStep step;
    const int n = static_cast<int>(pinned.size());
    if (n == 0 || (n == 1 && pinned.front() == selected))
    {
        step.MoveRow = true;
        return step;
    }
    for (int i = 0; i < n; ++i)
        if (selected && pinned[static_cast<size_t>(i)] == selected)
            step.Select = shift ? (i - 1 + n) % n : (i + 1) % n;
    return step;
}

} // namespace ZADRIX
