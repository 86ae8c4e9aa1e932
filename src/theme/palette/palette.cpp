#include "theme/palette/palette.h"

#include <memory>
#include <type_traits>

#include "theme/color_functions.h"

namespace ZADRIX
{

namespace
{

constexpr bool IsPaletteColorText(std::string_view text)
{
    if (text.size() != 9 || text[0] != '#') return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
    return true;
}

constexpr bool RowsAreWellFormed()
{
    for (const PaletteRow& row : kPaletteRows)
    {
        const int n = row.StopCount();
        if (n == 0) return false;
        for (int i = 0; i < n; ++i)
        {
            const PaletteStop& stop = row.Stops[i];
            if (!IsPaletteColorText(stop.Color) || stop.Position < 0.f || stop.Position > 1.f) return false;
            if (i > 0 && !(stop.Position > row.Stops[i - 1].Position)) return false;
        }
    }
    return true;
}

constexpr int RowsWithStops(int n)
{
    int rows = 0;
    for (const PaletteRow& row : kPaletteRows)
        rows += row.StopCount() == n ? 1 : 0;
    return rows;
}

constexpr bool WiringNamesRows()
{
    for (const PaletteWiring& wiring : kPaletteWiringExceptions)
    {
        bool found = false;
        for (const PaletteRow& row : kPaletteRows)
            found = found || row.Key == wiring.Base;
        if (!found) return false;
    }
    return true;
}

static_assert(RowsAreWellFormed(), "a palette row has a malformed colour or unordered positions");
static_assert(RowsWithStops(1) == 300 && RowsWithStops(2) == 32 && RowsWithStops(3) == 33);
static_assert(WiringNamesRows());
static_assert(kPaletteRows[kSharedMemberRow].Key == "Presets.Variable.TE.Text" &&
              kPaletteRows[kSharedMemberOwnerRow].Key == "Presets.Panel.Var.TE.Text");

// The rectangle over which every palette gradient is laid: the editor's design size.
const IRECT kDesignRect(0.f, 0.f, 1200.f, 500.f);

} // namespace

std::string SkinFolderIn(const std::string& documents)
{
    std::string path = documents;
    for (const char* part : {kMakerFolder, kSkinsFolder})
    {
        if (!path.empty() && path.back() != '/') path += '/';
        path += part;
    }
    return path;
}

void RegisterPaletteKeys(class ColorManager::api& api, PaletteColors& colors)
{
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
        api.AddOutputColor(std::string(kPaletteRows[row].Key), &colors.ForRow(row));
}

ColorManager::Theme BuildDefaultTheme()
{
    ColorManager::Theme theme;
    theme.Bases.reserve(kPaletteRows.size());
    for (const PaletteRow& row : kPaletteRows)
    {
        // The stops are read through the same colour reader as theme files.
        ZadrixColor color = GetGradient({}, row.Angle, kDesignRect);
        for (int i = 0; i < row.StopCount(); ++i)
            color.AddStop(WebColor(row.Stops[i].Color), row.Stops[i].Position);
        const PaletteWiring wiring = PaletteWiringOf(row.Key);
        std::vector<ColorManager::Theme::ConnectionInfo> connections;
        for (int i = 0; i < wiring.Count; ++i)
            connections.push_back({std::string(wiring.Wires[i].Output), wiring.Wires[i].Saturation,
                                   wiring.Wires[i].Brightness});
        theme.SetBaseColor(std::string(row.Key), color, connections);
    }
    return theme;
}

const DefaultPaletteEngine& DefaultPalette()
{
    static const DefaultPaletteEngine built = []
    {
        ColorManager engine;
        engine.api.ClearBaseColors();
        engine.api.ClearOutputColors();
        // Each palette key adds a base and a connection.
        engine.BaseColors().reserve(2 * kPaletteRows.size());
        engine.Connections().reserve(2 * kPaletteRows.size());
        const auto members = std::make_unique<PaletteColors>();
        RegisterPaletteKeys(engine.api, *members);
        engine.api.LoadTheme(BuildDefaultTheme());

        DefaultPaletteEngine palette;
        palette.Graph = std::make_shared<const ColorGraph>(
            ColorGraph{std::move(engine.BaseColors()), std::move(engine.Connections())});
        palette.Outputs.reserve(kPaletteRows.size());
        size_t row = 0;
        for (const OutputGraphNode& output : engine.OutputColors)
        {
            OutputGraphNode& kept = palette.Outputs.emplace_back();
            // Named by the row's key, text that lives as long as the program: this engine's own
            // copies of the names go with it.
            kept.Name = kPaletteRows[row++].Key;
            kept.Color = output.Color;
            if (output.Color.Alias == &output.Color) kept.Color.Alias = &kept.Color;
        }
        return palette;
    }();
    return built;
}

void SetupPalette(ColorManager& engine, PaletteColors& colors, std::function<std::string()> documents)
{
    class ColorManager::api& api = engine.api;
    api.ClearBaseColors();
    api.ClearOutputColors();
    engine.SkinExtension = kSkinExtension;
    engine.GetSkinFolder = [documents = std::move(documents)]
    { return SkinFolderIn(documents ? documents() : std::string()); };
    // The keys registered and the default theme loaded: the same for every instance, so the
    // engine takes the state that was computed once (its bases and connections shared until the
    // theme is edited) and the members their colours.
    const DefaultPaletteEngine& palette = DefaultPalette();
    engine.AdoptTheme(palette.Graph, palette.Outputs, [&colors](size_t row) { return &colors.ForRow(row); });
    // The reset builds the default theme again and writes it only when the theme editor's reset
    // asks for it.
    engine.KeepResetTheme(&BuildDefaultTheme);
}

} // namespace ZADRIX
