// The built-in palette: the colour members that every view of the editor draws
// with, the keys under which the theme engine knows them, and the set-up that
// registers the keys and loads the default theme.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "theme/color_manager.h"
#include "theme/color_theme.h"
#include "theme/palette/palette_rows.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

// One connection of a row's base colour; offsets in percent.
struct PaletteWire
{
    std::string_view Output;
    float Saturation = 0.f;
    float Brightness = 0.f;
};

struct PaletteWiring
{
    std::string_view Base;
    PaletteWire Wires[2];
    int Count = 0;
};

// Every row feeds the output key of its own name with offsets 0, except these.
inline constexpr PaletteWiring kPaletteWiringExceptions[] = {
    // Transparent black either way; the offset belongs to the designed theme.
    {"Presets.Panel.Border", {{"Presets.Panel.Border", 0.f, -45.3333f}}, 1},
    // Frames in the wave-designer chain are drawn a little brighter.
    {"DeviceCtrl.Border.WTD", {{"DeviceCtrl.Border.WTD", 0.f, 3.11111f}}, 1},
    // A device's off background follows its on background, paler and darker.
    {"DeviceCtrl.BG.On", {{"DeviceCtrl.BG.On", 0.f, 0.f}, {"DeviceCtrl.BG.Off", -16.8889f, -50.2223f}}, 2},
    // Fed from "DeviceCtrl.BG.On": this base's own colour reaches no member.
    {"DeviceCtrl.BG.Off", {}, 0},
};

constexpr PaletteWiring PaletteWiringOf(std::string_view key)
{
    for (const PaletteWiring& wiring : kPaletteWiringExceptions)
        if (wiring.Base == key) return wiring;
    return {key, {{key, 0.f, 0.f}}, 1};
}

// Two keys share one member: "Presets.Panel.Var.TE.Text" (row 6) and
// "Presets.Variable.TE.Text" (row 69). The engine writes the members in row
// order, so the member shows the later key's colour.
inline constexpr size_t kSharedMemberRow = 68; // zero-based row of "Presets.Variable.TE.Text"
inline constexpr size_t kSharedMemberOwnerRow = 5;
inline constexpr size_t kPaletteMemberCount = kPaletteRows.size() - 1;

constexpr size_t PaletteMemberOfRow(size_t row)
{
    if (row == kSharedMemberRow) return kSharedMemberOwnerRow;
    return row > kSharedMemberRow ? row - 1 : row;
}

// The zero-based row of a key. In a constant expression an unknown key does
// not compile; at run time it gives kPaletteRows.size().
constexpr size_t PaletteRowOf(std::string_view key)
{
    for (size_t i = 0; i < kPaletteRows.size(); ++i)
        if (kPaletteRows[i].Key == key) return i;
    if (std::is_constant_evaluated()) throw "not a palette key";
    return kPaletteRows.size();
}

// A palette key checked while compiling: colors["Devices.EQ.Point"].
struct PaletteKey
{
    consteval PaletteKey(const char* key) : Member(PaletteMemberOfRow(PaletteRowOf(key))) {}
    size_t Member;
};

// The colour members the palette binds, one owner for all of them. Every
// member starts as one opaque black stop at angle 45 until the set-up runs.
struct PaletteColors
{
    ZadrixColor& operator[](PaletteKey key) { return Members[key.Member]; }
    const ZadrixColor& operator[](PaletteKey key) const { return Members[key.Member]; }
    ZadrixColor& ForRow(size_t row) { return Members[PaletteMemberOfRow(row)]; }

    std::array<ZadrixColor, kPaletteMemberCount> Members;
};

inline constexpr const char* kSkinExtension = "ZadrixPelvonarSkin";
inline constexpr const char* kMakerFolder = "Zadrix";
inline constexpr const char* kSkinsFolder = "PelvonarSkins";

// "<documents>/Zadrix/PelvonarSkins"; a "/" is put between parts only where the
// path so far is not empty and does not end in one.
std::string SkinFolderIn(const std::string& documents);

// Registers every key, in row order, bound to its member.
void RegisterPaletteKeys(class ColorManager::api& api, PaletteColors& colors);

// The default theme: one base per row with its gradient over the editor's
// design rectangle and its wiring.
ColorManager::Theme BuildDefaultTheme();

// The engine as the set-up leaves it, computed once per process: the bases and
// connections of the default theme and the output keys, in row order, with the
// colours derived for them (bound to no member).
struct DefaultPaletteEngine
{
    std::shared_ptr<const ColorGraph> Graph;
    StableList<OutputGraphNode> Outputs; // named by the rows' keys
};
const DefaultPaletteEngine& DefaultPalette();

// Empties the engine, names the theme files' extension and folder (the
// Documents folder asked anew at every use), registers the keys, loads the
// default theme and keeps its code as the text Reset returns to.
void SetupPalette(ColorManager& engine, PaletteColors& colors, std::function<std::string()> documents);

} // namespace ZADRIX
