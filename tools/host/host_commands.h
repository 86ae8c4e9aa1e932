// The modes of our command-line host. Each returns the process exit code and
// prints its report to out (errors to err).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZADRIX::Host
{

int RunHostCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The state text a host would hand the instrument to restore the sound of a preset document: the
// preset's samples, and its state as the first compare slot's, which is active. Empty when the
// document holds no state.
std::string PresetDocumentToHostText(const std::string& document);

// The component state with its text (the 32-bit length and the bytes it leads) replaced; false
// when the state has no such text.
bool ReplaceStateText(std::vector<uint8_t>& state, const std::string& text);

// The whole file at path into bytes (emptied first); false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

class PluginInstance;
// Restores a preset document into the instance as a host restores a state (its samples inside):
// the instance's own state with the preset's text in place of its text. False when the document
// holds no state or the instance refuses it.
bool LoadPresetDocument(PluginInstance& plug, const std::string& document);

} // namespace ZADRIX::Host
