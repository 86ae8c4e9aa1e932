#pragma once

#include <filesystem>

namespace ZADRIX
{

// Moves a file or folder into the user's trash (the freedesktop.org trash:
// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; on another mount that
// mount's .Trash-$uid), so it can be restored from there. The entry keeps its
// name, or gets the first free "stem n.ext" (kick.wav, kick 1.wav, ...); its
// .trashinfo is reserved exclusively and the move is one rename that never
// replaces anything. False, with nothing changed, when the entry is missing,
// no trash can be had, or the rename fails (never copies across mounts).
// The root, the home folder and the trash itself are refused.
bool FileRecycle(const std::filesystem::path& path);

} // namespace ZADRIX
