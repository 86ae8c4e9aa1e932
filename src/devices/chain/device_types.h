#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ZADRIX
{

// The two kinds of device chain of an instance: the one the instrument plays and the one the
// wave designer renders single cycles with. Each refuses a few device types.
enum class ChainKind
{
    Main,
    WaveDesigner
};

// One row of the device type table: the type number, the element name of its stored text, the
// add-device menu label (empty: created only from stored text) and which chains accept it.
struct DeviceTypeInfo
{
    int Type = 0;
    std::string_view Tag;
    std::string_view MenuLabel;
    bool InMainChain = true;
    bool InWaveDesignerChain = true;
};

inline constexpr int kDeviceTypeCount = 15;

// Indexed by type number - 1.
inline constexpr std::array<DeviceTypeInfo, kDeviceTypeCount> kDeviceTypes{{
    {1, "QX-OSC", "Oscillator", true, false},
    {2, "QX-WD", "Wave Design", false, true},
    {3, "QX-WS", "Wave Select", false, true},
    {4, "QX-ENV", "Envelope", true, true},
    {5, "QX-EQ", "Equalizer", true, true},
    {6, "QX-SMPLR", "Sampler", true, true},
    {7, "QX-PTCH", "Pitch", true, true},
    {8, "QX-SAT", "Saturator", true, true},
    {9, "QX-CLIP", "Clipper", true, true},
    {10, "QX-DIST", "Distortion", true, false},
    {11, "QX-TOOL", "Tool", true, true},
    {12, "QX-ROOM", "Reverb", true, true},
    {13, "QX-DSPR", "", true, true},
    {14, "QX-MB", "", true, true},
    {15, "QX-FILT", "", true, true},
}};

// The table row of a type number, or null for a number outside 1..15.
const DeviceTypeInfo* FindDeviceType(int type) noexcept;

// Whether a chain of the given kind accepts the type (false for an unknown type).
bool ChainAcceptsType(ChainKind kind, int type) noexcept;

// The 15 stored tags in the order the chain storage lists them.
std::vector<std::string> AllDeviceTags();

} // namespace ZADRIX
