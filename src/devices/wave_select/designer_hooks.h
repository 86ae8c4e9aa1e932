#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devices/chain/stored_designer_work.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

class DeviceManager;
class PelvonarDevice;
class PelvonarWaveSelector;

// The wave designer as a wavetable's owner (an oscillator or a distortion) uses it: the table's
// designer hooks, the opening of one wave in the designer chain, and the take-over of the cycle
// the chain cut once its render is ready. The designer chain is shared by every owner; the one
// that opened a wave last holds its hooks until another opens one or the switch's record clears.
namespace WaveDesigner
{

// The designer text's element: a devices text of the designer chain without its wrapper.
inline constexpr const char* kDesignerTag = kStoredDesignerTag;
// The name and rate of the library sample that holds a designed cycle.
inline constexpr const char* kSampleName = "WaveTableWave";
inline constexpr double kSampleRate = 48000.0;

// Installs the table's designer hooks for owner: edits reported as the owner's, the open, text
// and render hooks. rebuild is the owner's panel rebuild, called through the pointer so that an
// editor that installs its own later is the one called.
void InstallHooks(PelvonarDevice& owner, WaveTable& table, std::function<void()>* rebuild);

// The designer chain's devices wrapped in kDesignerTag; an empty element without a chain.
std::string ChainToText(const DeviceManager* designer);
// Rebuilds the designer chain from a designer text with owner as the device it designs for; then,
// for a given wave, its modifiers go to the switched-on wave select devices. False (the chain
// untouched) when the text holds no designer element.
bool TextToChain(PelvonarDevice& owner, const std::string& text, WaveTable::Wave* wave);
// Records the wave as the edited one and arms the designer chain for it (Algorithms of the open:
// a default chain for a wave without designer text, render length, hooks, modifiers, an update
// of every device) and asks the switch to open the designer unless it already shows the chain.
void OpenWave(PelvonarDevice& owner, WaveTable& table, WaveTable::Wave* wave, std::function<void()>* rebuild);
// After a render of the designer chain: the cut cycle of its last switched-on wave select device
// becomes a library sample that the edited wave points to, with the chain's text as its designer
// state. Nothing is touched unless the switch's record is still valid and names owner.
void TakeRenderedCycle(PelvonarDevice& owner, WaveTable& table, std::function<void()>* rebuild);

// The modifier group that travels between a wave and the wave select devices.
void CopyModifiers(const WaveTable::Wave& from, WaveTable::Wave& to);
// Into every switched-on wave select device of the chain, last to first.
void CopyModifiersToSelectors(const DeviceManager& designer, const WaveTable::Wave& wave);

} // namespace WaveDesigner

} // namespace ZADRIX
