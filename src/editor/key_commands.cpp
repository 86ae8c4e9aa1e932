/*
 * Turns key presses into commands on the main chain. DecideKeyCommand depends only on the virtual
 * key, the command modifier, whether the options are open and whether a device is selected.
 * OnKeyPress carries out the chosen command and returns whether the key was used, so the host does
 * not also act on it.
 */
#include "editor/key_commands.h"

#include "devices/chain/device_manager_editor.h"
#include "framework/graphics/igraphics_structs.h"
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

namespace
{
// These are Windows virtual-key codes; letters use their uppercase ASCII code.
constexpr int kVKControl = 17;
constexpr int kVKTab = 9;
constexpr int kVKUp = 38;
constexpr int kVKDown = 40;
constexpr int kVKDelete = 46;
constexpr int kVKC = 67;
constexpr int kVKD = 68;
constexpr int kVKV = 86;
constexpr int kVKX = 88;
} // namespace

KeyDecision DecideKeyCommand(int vk, bool command, bool optionsOpen, bool hasSelection)
{
    // Copy, cut, paste and duplicate need both the modifier and a selection. Delete needs only a
    // selection, and Tab needs neither.
    const bool onDevice = command && hasSelection;
    switch (vk)
    {
    // Control pressed alone is left unused, so the host receives it.
    case kVKControl:
        return {};
    case kVKUp:
        // The arrows pick presets only while the options are open; otherwise they go to the host.
        return optionsOpen ? KeyDecision{KeyCommand::PreviousPreset, true} : KeyDecision{};
    case kVKDown:
        return optionsOpen ? KeyDecision{KeyCommand::NextPreset, true} : KeyDecision{};
    case kVKDelete:
        return hasSelection ? KeyDecision{KeyCommand::Delete, true} : KeyDecision{};
    case kVKC:
        return onDevice ? KeyDecision{KeyCommand::Copy, true} : KeyDecision{};
    case kVKX:
        return onDevice ? KeyDecision{KeyCommand::Cut, true} : KeyDecision{};
    case kVKV:
        return onDevice ? KeyDecision{KeyCommand::Paste, true} : KeyDecision{};
    // The duplicate is as much the key's work as a paste: the host must not act on it too.
    case kVKD:
        return onDevice ? KeyDecision{KeyCommand::Duplicate, true} : KeyDecision{};
    // Tab is always used, even with no device selected.
    case kVKTab:
        return {KeyCommand::MoveSelection, true};
    default:
        return {};
    }
}

bool ZadrixPelvonar::OnKeyPress(Plane*, float, float, const IKeyPress& key)
{
    // Keys always act on the main chain, even while the wave designer's view is shown.
    DeviceManager& chain = MainChain;
    PelvonarDevice* selected = chain.GetSelectedDevice();
    const KeyDecision decision = DecideKeyCommand(key.VK, key.C, ShowOptions, selected != nullptr);
    DeviceManagerEditor* editor = chain.mEditor.get();
    // The paste goes right after the selected device in its parent. It is only reached for Paste
    // and Duplicate, which the decision grants only with a selection.
    auto paste = [&]
    {
        if (editor)
            editor->RequestPaste(selected->GetParent(), chain.GetPosFromDeviceInParent(selected) + 1, false);
    };
    // The range selector is let go of the device before the device is deleted.
    auto remove = [&]
    {
        CloseRangeSelectorBeforeDeleting(selected);
        chain.DeleteDevice(selected);
    };
    switch (decision.Command)
    {
    case KeyCommand::None:
        break;
    case KeyCommand::PreviousPreset:
        SelectAdjacentPreset(false);
        break;
    case KeyCommand::NextPreset:
        SelectAdjacentPreset(true);
        break;
    case KeyCommand::Delete:
        remove();
        break;
    case KeyCommand::Copy:
        if (editor) editor->CopyDeviceToClipBoard(selected);
        break;
    case KeyCommand::Cut:
        if (editor) editor->CopyDeviceToClipBoard(selected);
        remove();
        break;
    case KeyCommand::Paste:
        paste();
        break;
    case KeyCommand::Duplicate:
        // Duplicate replaces the clipboard with the selected device and then pastes it after
        // itself.
        if (editor) editor->CopyDeviceToClipBoard(selected);
        paste();
        break;
    case KeyCommand::MoveSelection:
    {
        const std::vector<PelvonarDevice*> pinned =
            editor ? editor->GetPinnedDevices(true) : std::vector<PelvonarDevice*>{};
        // Shift (key.S) reverses the step. Example: MoveRow with Shift calls MoveSelection(1),
        // without Shift MoveSelection(0). Otherwise a Select of 0 or more picks that pinned
        // device, and a negative Select does nothing.
        const TabStep step = NextPinned(pinned, selected, key.S);
        if (step.MoveRow)
            chain.MoveSelection(key.S ? 1 : 0);
        else if (step.Select >= 0)
            chain.SelectDevice(pinned[static_cast<size_t>(step.Select)], true, true);
        break;
    }
    }
    return decision.Used;
}

// The preset manager's next idle work loads the preset the browser now selects.
void ZadrixPelvonar::SelectAdjacentPreset(bool next)
{
    Presets.SelectAdjacent(next);
}

// The panel closes at the next idle step; the device it pointed at is never reached again.
void ZadrixPelvonar::CloseRangeSelectorBeforeDeleting(PelvonarDevice* device)
{
    // Only the sampler the selector holds is affected. Its pointer is cleared at once, and removal
    // is requested only while the selector is attached.
    if (!device || device != RangeSelect.Sampler) return;
    RangeSelect.Sampler = nullptr;
    if (RangeSelect.IsAttached()) RangeSelect.RemoveRequested = true;
}

} // namespace ZADRIX
