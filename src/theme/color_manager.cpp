/*
 * Keeps a graph of named base gradients, output nodes and connections that carry saturation and
 * brightness offsets from a base to an output. UpdateAllOutputs derives each output from the first
 * connection feeding it and the first base of that name, copies the result into the member bound
 * to the output, and links that member's Alias to the node. A graph adopted through AdoptTheme
 * stays shared until OwnGraph copies it for an edit. Themes move between the graph and text
 * through api, and the reset theme is kept as an object or a maker until its text is first asked
 * for. File dialogs are opened by ServeFileRequests; their callbacks only record a choice, which
 * ServeDialogResults carries out later.
 */
#include "theme/color_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "foundation/interpolation.h"
#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "theme/color_text.h"
#include "theme/color_theme.h"

namespace ZADRIX
{

namespace
{

// The line from (0, 0) to (100, 0) on which the engine keeps its gradients:
// the geometry is laid afresh over every drawn rectangle anyway.
IPattern EmptyLinear()
{
    return IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
}

ZadrixColor EmptyOutputColor()
{
    // An unconnected output shows this: a line with no stops.
    return ZadrixColor("Empty", IPattern::CreateLinearGradient(0.f, 0.f, 10.f, 0.f), IBlend(), 90.f);
}

// One stop of an output: the base's stop in HSV, saturation and value scaled by
// the connection's factors. The hue goes through a single-precision fraction of
// the circle, as every other HSV adjustment of the editor does, so the derived
// channels match the designed palette to the step.
IColor DeriveStopColor(const IColor& color, float fs, float fv)
{
    const HSV hsv = ColorToHSV(color);
    const double v = std::clamp(static_cast<double>(fv) * hsv.v, 0.0, 1.0);
    const double s = static_cast<double>(fs) * hsv.s;
    // A negative factor, for example a connection saturation of -150 which gives fs = -0.5,
    // produces a grey of the scaled value.
    if (s < 0.0) return HSVToColor({0.0, 0.0, v}, color.A);
    const double saturation = std::min(1.0, s);
    // A saturation of zero, or one that is not a number, also gives a grey with hue 0.
    if (!(saturation > 0.0)) return HSVToColor({0.0, 0.0, v}, color.A);
    // The hue passes through a float fraction before going back to degrees.
    const float fraction = static_cast<float>(hsv.h / 360.0);
    return HSVToColor({static_cast<double>(fraction) * 360.0, saturation, v}, color.A);
}

std::string FileNameOf(const std::string& path)
{
    // Status messages show only the file's name, not its folder.
    return std::filesystem::path(path).filename().string();
}

} // namespace

// ------------------------------------------------------------------ search

bool MatchesSearch(std::string_view name, const std::string& search)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = search.size();
    while (begin < end && blank(search[begin]))
        ++begin;
    while (end > begin && blank(search[end - 1]))
        --end;
    // A search that is empty or only blanks matches every name.
    if (begin == end) return true;

    auto lower = [](std::string_view view)
    {
        std::string text(view);
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string haystack = lower(name);
    const std::string words = lower(search.substr(begin, end - begin));
    // Every space-separated word must occur somewhere in the lower-cased name. "deep oc" matches
    // "Deep Ocean" but "ocean x" does not. Only spaces split words, and empty words from doubled
    // spaces are skipped.
    size_t at = 0;
    while (at < words.size())
    {
        const size_t space = words.find(' ', at);
        const size_t stop = space == std::string::npos ? words.size() : space;
        if (stop > at && haystack.find(words.substr(at, stop - at)) == std::string::npos) return false;
        at = stop + 1;
    }
    return true;
}

// ------------------------------------------------------------------ api

void ColorManager::api::ClearBaseColors()
{
    // An api without a manager leaves everything unchanged.
    if (!Manager) return;
    // Both the shared graph and the own graph are dropped, connections included. Output nodes
    // stay.
    Manager->mShared.reset();
    Manager->mOwn = {};
    Manager->RefreshLists();
}

void ColorManager::api::ClearOutputColors()
{
    if (!Manager) return;
    // Members keep their last colour as a plain value before the nodes go.
    Manager->DropOutputs();
    Manager->Connections().clear();
    Manager->RefreshLists();
}

void ColorManager::api::AddOutputColor(const std::string& key, ZadrixColor* member)
{
    if (!Manager) return;
    OutputGraphNode output;
    // Name is a view of the copy kept by KeepName.
    output.Name = Manager->KeepName(key);
    output.Color = member ? *member : ZadrixColor();
    // A member's link may point at a node of an earlier registration.
    output.Color.Alias = nullptr;
    output.Target = member;
    // The output is bound to member, and a base of the same name feeds it with zero offsets. With
    // zero global adjustments both factors are 1, so the output shows the member's own stops after
    // a round trip through HSV.
    Manager->OutputColors.push_back(std::move(output));

    BaseColorWrapper base;
    base.Name = key;
    if (member)
    {
        base.Angle = member->Angle;
        base.Color = std::make_shared<ZadrixColor>(*member);
        base.Color->Alias = nullptr;
    }
    else
    {
        base.Angle = 90.f;
        base.Color = std::make_shared<ZadrixColor>(key, EmptyLinear(), IBlend(), 90.f);
    }
    // Goes through OwnGraph so that a shared graph is copied rather than changed.
    ColorGraph& graph = Manager->OwnGraph();
    graph.BaseColors.push_back(std::move(base));
    graph.Connections.push_back({key, key, 0.f, 0.f});
    Manager->RefreshLists();
}

void ColorManager::api::LoadTheme(const Theme& theme)
{
    if (!Manager) return;
    ColorManager& engine = *Manager;
    ColorGraph& m = engine.OwnGraph();
    // Names looked up once each: the first base and the outputs of each name, as GetBase and
    // GetOutput find them.
    // The names are looked up as views: the bases' vector is given its room first so that no
    // name moves, output nodes never move, and the theme outlives the merge.
    m.BaseColors.reserve(m.BaseColors.size() + theme.Bases.size());
    std::unordered_map<std::string_view, std::size_t> bases;
    bases.reserve(m.BaseColors.size() + theme.Bases.size());
    for (std::size_t k = 0; k < m.BaseColors.size(); ++k)
        bases.emplace(m.BaseColors[k].Name, k);
    std::unordered_set<std::string_view> outputs;
    outputs.reserve(engine.OutputColors.size());
    for (const OutputGraphNode& output : engine.OutputColors)
        outputs.insert(output.Name);
    // Each entry's connections replace every connection of its base that came before: those of
    // the engine, and those of an earlier entry of the same name.
    std::unordered_map<std::string_view, std::size_t> lastEntry;
    for (std::size_t e = 0; e < theme.Bases.size(); ++e)
        lastEntry[theme.Bases[e].Name] = e;
    // Example: entries "A" at 0 and "A" at 2 give lastEntry A = 2. Both entries set the base's
    // colour, with the later one winning, and only entry 2's connections are added.
    std::erase_if(m.Connections, [&](const GraphConnection& c) { return lastEntry.count(c.BaseName) != 0; });
    for (std::size_t e = 0; e < theme.Bases.size(); ++e)
    {
        const Theme::BaseData& entry = theme.Bases[e];
        // An existing base is updated in place. A new one is appended and registered, so that a
        // later entry of the same name finds it.
        const auto found = bases.find(entry.Name);
        if (found != bases.end())
        {
            BaseColorWrapper* base = &m.BaseColors[found->second];
            // The entry replaces what a global debug view showed; a node's
            // debug view stays on, with the entry as the colour it hides.
            base->GlobalDebugRed = false;
            // A base without a colour object gets one before it is written.
            if (!base->Color) base->Color = std::make_shared<ZadrixColor>();
            if (base->DebugRed)
            {
                base->SavedColor = entry.Color;
                *base->Color = DebugColor(entry.Color.Angle);
            }
            else
                *base->Color = entry.Color;
            base->Angle = entry.Color.Angle;
        }
        else
        {
            BaseColorWrapper added;
            added.Name = entry.Name;
            added.Angle = entry.Color.Angle;
            added.Color = std::make_shared<ZadrixColor>(entry.Color);
            m.BaseColors.push_back(std::move(added));
            bases.emplace(entry.Name, m.BaseColors.size() - 1);
        }
        for (const Theme::ConnectionInfo& info : entry.Connections)
            if (outputs.insert(info.OutputName).second) engine.AddOutput(info.OutputName);
        if (lastEntry[entry.Name] != e) continue;
        for (const Theme::ConnectionInfo& info : entry.Connections)
            m.Connections.push_back({entry.Name, info.OutputName, info.Saturation, info.Brightness});
    }
    // Lists refresh first, then every output is derived again from the merged graph.
    engine.RefreshLists();
    engine.UpdateAllOutputs();
}

void ColorManager::api::LoadTheme(const std::string& text)
{
    if (!Manager) return;
    Theme theme;
    // After loading, this text becomes the reset theme.
    theme.FromCode(text);
    LoadTheme(theme);
    Manager->SetResetThemeCode(text);
}

ColorManager::Theme ColorManager::api::SaveThemeObject() const
{
    Theme theme;
    if (!Manager) return theme;
    // Each base's connections in their order, gathered in one walk.
    std::unordered_map<std::string_view, std::vector<Theme::ConnectionInfo>> byBase;
    const ColorManager& engine = *Manager;
    // Connections are grouped by base, keeping their order, so each base's list is found with one
    // lookup.
    for (const GraphConnection& c : engine.Connections())
        byBase[c.BaseName].push_back({c.OutputName, c.Saturation, c.Brightness});
    static const std::vector<Theme::ConnectionInfo> none;
    theme.Bases.reserve(engine.BaseColors().size());
    for (const BaseColorWrapper& base : engine.BaseColors())
    {
        // Bases without a colour object are left out of the saved theme.
        if (!base.Color) continue;
        const auto found = byBase.find(base.Name);
        // RealColor saves the colour a debug view hides, not the red and green shown.
        theme.SetBaseColor(base.Name, RealColor(base), found != byBase.end() ? found->second : none);
    }
    return theme;
}

std::string ColorManager::api::SaveTheme() const
{
    if (!Manager) return {};
    return SaveThemeObject().ToCode();
}

// ------------------------------------------------------------------ model

ColorManager::ColorManager()
{
    // The seeded theme, or a graph already present, becomes the reset target as a theme object.
    SeedDemonstrationTheme();
    KeepResetTheme();
}

const std::string& ColorManager::ResetThemeCode()
{
    // The reset text is rendered once, from the kept object or by calling the maker. Both are then
    // dropped, so later calls return the cached text.
    if (ResetTheme)
        ResetText = ResetTheme->ToCode();
    else if (MakeResetTheme)
        ResetText = MakeResetTheme().ToCode();
    ResetTheme.reset();
    MakeResetTheme = nullptr;
    return ResetText;
}

void ColorManager::KeepResetTheme()
{
    ResetTheme = std::make_unique<Theme>(api.SaveThemeObject());
    MakeResetTheme = nullptr;
    ResetText.clear();
}

// The maker runs only when ResetThemeCode is first called.
void ColorManager::KeepResetTheme(Theme (*make)())
{
    ResetTheme.reset();
    MakeResetTheme = make;
    ResetText.clear();
}

// Plain text replaces any kept object or maker.
void ColorManager::SetResetThemeCode(std::string text)
{
    ResetTheme.reset();
    MakeResetTheme = nullptr;
    ResetText = std::move(text);
}

// Callbacks holding a weak pointer to mAlive find it null and return without touching this object.
ColorManager::~ColorManager()
{
    *mAlive = nullptr;
}

void ColorManager::SeedDemonstrationTheme()
{
    // Seeds only when there are no bases yet.
    if (!Graph().BaseColors.empty()) return;
    auto addStops = [this](const std::string& name, std::initializer_list<IColorStop> stops)
    {
        IPattern pattern = EmptyLinear();
        for (const IColorStop& stop : stops)
            pattern.AddStop(stop.mColor, stop.mOffset);
        // The base was just added under this name, so GetBase finds it.
        GetBase(name)->Color->SetIPattern(pattern);
    };
    AddBase("Deep Ocean", 135.f);
    addStops("Deep Ocean",
             {{WebColor("#0f2027"), 0.f}, {WebColor("#203a43"), 0.5f}, {WebColor("#2c5364"), 1.f}});
    AddBase("Neon Life", 90.f);
    addStops("Neon Life", {{WebColor("#fc466b"), 0.f}, {WebColor("#3f5efb"), 1.f}});
    const float angles[] = {90.f, 135.f, 180.f, 225.f, 270.f, 315.f, 0.f, 45.f};
    // Each channel is a random value rounded within 0..255. The generated bases 3 to 10 take their
    // angles from angles[n - 3].
    auto channel = [] { return static_cast<int>(std::round(GetRandomDouble(0.0, 255.0))); };
    for (int n = 3; n <= 10; ++n)
    {
        const std::string name = "Base " + std::to_string(n);
        AddBase(name, angles[n - 3]);
        addStops(name, {{IColor(255, channel(), channel(), channel()), 0.f},
                        {IColor(255, channel(), channel(), channel()), 1.f}});
    }
    // The seeded outputs have no connections, so they show the empty output colour until
    // connected.
    AddOutput("Main Background");
    AddOutput("Accent Button");
    for (int n = 3; n <= 10; ++n)
        AddOutput("Output " + std::to_string(n));
}

void ColorManager::DropOutputs()
{
    // Every bound member links to its output node after UpdateAllOutputs; the
    // nodes are about to go, the member keeps its colour as a plain value.
    std::unordered_set<const ZadrixColor*> nodes;
    // Only members whose Alias points into these nodes are unlinked. A member linked elsewhere
    // keeps its link.
    for (const OutputGraphNode& output : OutputColors)
        nodes.insert(&output.Color);
    for (OutputGraphNode& output : OutputColors)
        if (output.Target && nodes.count(output.Target->Alias)) output.Target->Alias = nullptr;
    OutputColors.clear();
    mOutputNames.clear();
}

std::string_view ColorManager::KeepName(std::string_view name)
{
    return mOutputNames.emplace_back(name);
}

ColorGraph& ColorManager::OwnGraph()
{
    // Without a shared graph, edits go to the own graph directly.
    if (!mShared) return mOwn;
    // The copy starts as the shared graph. After the shared pointer is dropped, later calls return
    // mOwn without copying again.
    ColorGraph own = *mShared;
    // The shared bases' colours stay as they are: these bases get colours of their own.
    for (BaseColorWrapper& base : own.BaseColors)
        if (base.Color) base.Color = std::make_shared<ZadrixColor>(*base.Color);
    mOwn = std::move(own);
    mShared.reset();
    return mOwn;
}

void ColorManager::AdoptTheme(std::shared_ptr<const ColorGraph> graph,
                              const StableList<OutputGraphNode>& outputs,
                              const std::function<ZadrixColor*(size_t)>& target)
{
    // Members of the outgoing outputs are unlinked before their nodes go.
    DropOutputs();
    mShared = std::move(graph);
    // The own graph is cleared; the first edit through OwnGraph copies the shared one into it.
    mOwn = {};
    OutputColors.reserve(outputs.size());
    size_t k = 0;
    for (const OutputGraphNode& source : outputs)
    {
        OutputGraphNode& output = OutputColors.emplace_back(source);
        // A derived output resolves to itself, as UpdateAllOutputs leaves it.
        if (source.Color.Alias == &source.Color) output.Color.Alias = &output.Color;
        // target is asked for each output by its position in outputs, starting at 0.
        output.Target = target ? target(k) : nullptr;
        ++k;
    }
    // The members in the order UpdateAllOutputs writes them: a member bound twice shows the later key.
    for (OutputGraphNode& output : OutputColors)
        if (output.Target)
        {
            *output.Target = output.Color;
            output.Target->Alias = &output.Color;
        }
    RefreshLists();
    if (View) View->OutputColorsChanged();
    // Set for whoever polls it to see that outputs changed.
    OutputsChanged = true;
}

void ColorManager::RefreshLists()
{
    if (View) View->UpdateListVars();
}

void ColorManager::AddBase(const std::string& name, float angle)
{
    BaseColorWrapper base;
    base.Name = name;
    base.Angle = angle;
    base.Color = std::make_shared<ZadrixColor>(name, EmptyLinear(), IBlend(), angle);
    BaseColors().push_back(std::move(base));
    RefreshLists();
}

void ColorManager::AddOutput(const std::string& name)
{
    OutputGraphNode output;
    output.Name = KeepName(name);
    OutputColors.push_back(std::move(output));
    RefreshLists();
}

BaseColorWrapper* ColorManager::GetBase(const std::string& name)
{
    // Linear search, so the first base of a duplicated name wins.
    for (BaseColorWrapper& base : BaseColors())
        if (base.Name == name) return &base;
    return nullptr;
}

const BaseColorWrapper* ColorManager::GetBase(const std::string& name) const
{
    for (const BaseColorWrapper& base : BaseColors())
        if (base.Name == name) return &base;
    return nullptr;
}

OutputGraphNode* ColorManager::GetOutput(const std::string& name)
{
    for (OutputGraphNode& output : OutputColors)
        if (output.Name == name) return &output;
    return nullptr;
}

// Only the first connection feeding an output is found, and it is the one UpdateAllOutputs uses.
GraphConnection* ColorManager::GetFeedingConnection(const std::string& output)
{
    for (GraphConnection& c : Connections())
        if (c.OutputName == output) return &c;
    return nullptr;
}

const GraphConnection* ColorManager::GetFeedingConnection(const std::string& output) const
{
    for (const GraphConnection& c : Connections())
        if (c.OutputName == output) return &c;
    return nullptr;
}

const ZadrixColor& ColorManager::RealColor(const BaseColorWrapper& base)
{
    // A global debug view is checked first, then a node's own. Otherwise the current colour is
    // returned.
    if (base.GlobalDebugRed) return base.GlobalSavedColor;
    if (base.DebugRed) return base.SavedColor;
    return *base.Color;
}

void ColorManager::UpdateAllOutputs()
{
    // The first connection feeding each output and the first base of each name, as
    // GetFeedingConnection and GetBase find them, looked up once.
    const ColorGraph& graph = Graph();
    std::unordered_map<std::string_view, const GraphConnection*> feeds;
    feeds.reserve(graph.Connections.size());
    for (const GraphConnection& c : graph.Connections)
        feeds.emplace(c.OutputName, &c);
    std::unordered_map<std::string_view, const BaseColorWrapper*> bases;
    bases.reserve(graph.BaseColors.size());
    for (const BaseColorWrapper& b : graph.BaseColors)
        bases.emplace(b.Name, &b);
    for (OutputGraphNode& output : OutputColors)
    {
        const auto fed = feeds.find(output.Name);
        const GraphConnection* feed = fed != feeds.end() ? fed->second : nullptr;
        const auto named = feed ? bases.find(feed->BaseName) : bases.end();
        // An output fed by a missing or colourless base keeps its previous colour.
        if (!feed)
            output.Color = EmptyOutputColor();
        else if (const BaseColorWrapper* base = named != bases.end() ? named->second : nullptr;
                 base && base->Color)
        {
            const ZadrixColor& source = *base->Color;
            // A connection saturation of 20 with a global saturation of -10 gives fs = 0.2 + 1 -
            // 0.1 = 1.1.
            const float fs = feed->Saturation / 100.f + 1.f + GlobalSaturation / 100.f;
            const float fv = feed->Brightness / 100.f + 1.f + GlobalBrightness / 100.f;
            IPattern derived = EmptyLinear();
            for (int i = 0; i < std::min(source.NStops(), kMaxStops); ++i)
            {
                const IColorStop& stop = source.GetStop(i);
                derived.AddStop(DeriveStopColor(stop.mColor, fs, fv), stop.mOffset);
            }
            output.Color.Name = source.Name;
            output.Color.Blend = source.Blend;
            // Only the pattern part is replaced. Name, blend, alias and angle are set separately,
            // and the angle is the base's, not the colour's.
            static_cast<IPattern&>(output.Color) = derived;
            // A derived output links to itself; AdoptTheme relies on this when it copies nodes.
            output.Color.Alias = &output.Color;
            output.Color.Angle = base->Angle;
        }
        if (output.Target)
        {
            *output.Target = output.Color;
            output.Target->Alias = &output.Color;
        }
    }
    if (View) View->OutputColorsChanged();
    OutputsChanged = true;
}

// ------------------------------------------------------------------ colour text

std::string ColorManager::SerializeColor(const ZadrixColor& color)
{
    // Format: the angle, then "|colour:offset" per stop, as in "90|#ffff0000:0|#ff00ff00:1".
    std::string text = FloatToShortText(color.Angle);
    for (int i = 0; i < color.NStops(); ++i)
    {
        const IColorStop& stop = color.GetStop(i);
        text += '|';
        text += IColorToHexString(stop.mColor);
        text += ':';
        text += FloatToShortText(stop.mOffset);
    }
    return text;
}

bool ColorManager::DeserializeColor(const std::string& text, ZadrixColor& color)
{
    // The text needs an angle and at least one more piece. Pieces not split into exactly colour
    // and offset are skipped, an unreadable offset becomes 0, and stops past kMaxStops are
    // dropped.
    const std::vector<std::string> pieces = SeperateString(text, "|");
    if (pieces.size() < 2) return false;
    float angle = 0.f;
    if (!ReadLeadingFloat(pieces[0], angle)) return false;
    IPattern pattern = EmptyLinear();
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        const std::vector<std::string> parts = SeperateString(pieces[i], ":");
        if (parts.size() != 2) continue;
        float offset = 0.f;
        if (!ReadLeadingFloat(parts[1], offset)) offset = 0.f;
        if (pattern.NStops() < kMaxStops) pattern.AddStop(WebColor(parts[0]), offset);
    }
    // Only the pattern and angle change; the colour's name and alias stay.
    static_cast<IPattern&>(color) = pattern;
    color.Angle = angle;
    return true;
}

// ------------------------------------------------------------------ stops

std::vector<IColorStop> ColorManager::StopsOf(const IPattern& pattern)
{
    std::vector<IColorStop> stops;
    for (int i = 0; i < std::min(pattern.NStops(), kMaxStops); ++i)
        stops.push_back(pattern.GetStop(i));
    return stops;
}

IPattern ColorManager::StopsPattern(const std::vector<IColorStop>& stops)
{
    IPattern pattern = EmptyLinear();
    for (const IColorStop& stop : stops)
        pattern.AddStop(stop.mColor, stop.mOffset);
    return pattern;
}

// Non-finite offsets become 0. The stops are then sorted by offset and made strictly increasing,
// and the function returns where the moved stop ended up.
int ColorManager::SortAndSeparateStops(std::vector<IColorStop>& stops, int moved)
{
    for (IColorStop& stop : stops)
        if (!std::isfinite(stop.mOffset)) stop.mOffset = 0.f;
    std::vector<size_t> order(stops.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Among equal offsets the followed stop goes first, so the separation
    // raises the others; at 1 nothing can be raised, so it goes last and the
    // others are lowered.
    auto rank = [&](size_t i)
    {
        if (static_cast<int>(i) != moved) return 0;
        return stops[i].mOffset >= 1.f ? 1 : -1;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     {
                         if (stops[a].mOffset != stops[b].mOffset) return stops[a].mOffset < stops[b].mOffset;
                         return rank(a) < rank(b);
                     });
    std::vector<IColorStop> sorted;
    int movedIndex = -1;
    for (size_t k = 0; k < order.size(); ++k)
    {
        sorted.push_back(stops[order[k]]);
        if (static_cast<int>(order[k]) == moved) movedIndex = static_cast<int>(k);
    }
    // Example: the moved stop and another both at 0.5. The moved one ranks first and the other is
    // raised to 0.501. Both at 1: the moved one ranks last, raising it gives 1 again, so the other
    // is lowered to 0.999.
    for (size_t k = 1; k < sorted.size(); ++k)
    {
        float& previous = sorted[k - 1].mOffset;
        float& current = sorted[k].mOffset;
        if (current > previous) continue;
        current = std::min(1.f, previous + 0.001f);
        if (!(current > previous)) previous = std::max(0.f, previous - 0.001f);
    }
    stops = std::move(sorted);
    return movedIndex;
}

ZadrixColor ColorManager::DebugColor(float angle)
{
    // The debug gradient runs from red to green and keeps the given angle.
    IPattern pattern = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 100.f);
    pattern.AddStop(IColor(255, 255, 0, 0), 0.f);
    pattern.AddStop(IColor(255, 0, 255, 0), 1.f);
    return ZadrixColor("Red", pattern, IBlend(), angle);
}

int ColorManager::MoveStop(const std::string& name, int index, float p)
{
    BaseColorWrapper* base = GetBase(name);
    // An unknown name or an out-of-range index returns the index unchanged.
    if (!base || !base->Color) return index;
    ZadrixColor& color = base->Color->Resolve();
    std::vector<IColorStop> stops = StopsOf(color);
    if (index < 0 || index >= static_cast<int>(stops.size())) return index;
    // The new offset is clamped to 0..1, and a value that is not a number becomes 0.
    stops[static_cast<size_t>(index)].mOffset = std::clamp(std::isfinite(p) ? p : 0.f, 0.f, 1.f);
    const int moved = SortAndSeparateStops(stops, index);
    base->Color->SetIPattern(StopsPattern(stops));
    // The selection follows the moved stop to its sorted place.
    if (SelectedBase == name) SelectedStop = moved;
    UpdateAllOutputs();
    return moved;
}

bool ColorManager::AddStop(const std::string& name, float p)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base || !base->Color) return false;
    std::vector<IColorStop> stops = StopsOf(base->Color->Resolve());
    // A base already holding kMaxStops stops takes no more.
    if (stops.size() >= static_cast<size_t>(kMaxStops)) return false;
    // The new stop is white, and sorting follows it as the moved stop.
    stops.push_back({IColor(255, 255, 255, 255), std::clamp(std::isfinite(p) ? p : 0.f, 0.f, 1.f)});
    SortAndSeparateStops(stops, static_cast<int>(stops.size()) - 1);
    base->Color->SetIPattern(StopsPattern(stops));
    UpdateAllOutputs();
    return true;
}

bool ColorManager::RemoveStop(const std::string& name, int index)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base || !base->Color) return false;
    std::vector<IColorStop> stops = StopsOf(base->Color->Resolve());
    // At least one stop always remains.
    if (stops.size() <= 1 || index < 0 || index >= static_cast<int>(stops.size())) return false;
    stops.erase(stops.begin() + index);
    base->Color->SetIPattern(StopsPattern(stops));
    if (SelectedBase == name) SelectedStop = -1;
    UpdateAllOutputs();
    return true;
}

// ------------------------------------------------------------------ node edits

void ColorManager::StartConnectionDrag(const std::string& base)
{
    ConnectionDragActive = true;
    ConnectionDragBase = base;
}

void ColorManager::EndConnectionDrag(const std::string& output)
{
    // Ending a drag that never started does nothing.
    if (!ConnectionDragActive) return;
    std::vector<GraphConnection>& connections = Connections();
    // Any connection feeding the output is replaced, so after a drag the output has exactly one
    // feed: the dragged base, with zero offsets.
    std::erase_if(connections, [&](const GraphConnection& c) { return c.OutputName == output; });
    connections.push_back({ConnectionDragBase, output, 0.f, 0.f});
    ConnectionDragActive = false;
    ConnectionDragBase.clear();
    UpdateAllOutputs();
}

void ColorManager::CancelConnectionDrag()
{
    ConnectionDragActive = false;
    ConnectionDragBase.clear();
}

void ColorManager::SetBaseAngle(const std::string& name, float angle)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base) return;
    base->Angle = angle;
    // The angle is kept on both the node and its colour, and outputs read the node's.
    if (base->Color) base->Color->Angle = angle;
    UpdateAllOutputs();
}

bool ColorManager::SetConnectionSaturation(const std::string& output, float saturation)
{
    GraphConnection* feed = GetFeedingConnection(output);
    if (!feed) return false;
    feed->Saturation = saturation;
    UpdateAllOutputs();
    return true;
}

bool ColorManager::SetConnectionBrightness(const std::string& output, float brightness)
{
    GraphConnection* feed = GetFeedingConnection(output);
    if (!feed) return false;
    feed->Brightness = brightness;
    UpdateAllOutputs();
    return true;
}

void ColorManager::ToggleBaseDebugRed(const std::string& name)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base) return;
    // The flag toggles even for a base without a colour; colours are swapped only when one exists.
    base->DebugRed = !base->DebugRed;
    if (!base->Color) return;
    if (base->DebugRed)
    {
        base->SavedColor = *base->Color;
        *base->Color = DebugColor(base->Angle);
    }
    else
    {
        *base->Color = base->SavedColor;
        // The angle may have been edited on the debug gradient.
        base->Angle = base->Color->Angle;
    }
    UpdateAllOutputs();
}

void ColorManager::ToggleDebugRed(const std::string& baseSearch, const std::string& outputSearch)
{
    // Switching on backs up the theme text, paints the matching bases with the debug gradient and
    // derives the outputs again. Switching off reloads the backup.
    DebugRedOn = !DebugRedOn;
    if (DebugRedOn)
    {
        DebugRedBackup = api.SaveTheme();
        const ZadrixColor debug = DebugColor(kDebugAngle);
        for (BaseColorWrapper& base : BaseColors())
        {
            if (!base.Color || !MatchesSearch(base.Name, baseSearch)) continue;
            // The real colour is remembered only the first time. RealColor returns a node debug
            // view's hidden colour rather than the red and green shown.
            if (!base.GlobalDebugRed)
            {
                base.GlobalSavedColor = RealColor(base);
                base.GlobalDebugRed = true;
            }
            *base.Color = debug;
        }
        for (OutputGraphNode& output : OutputColors)
        {
            if (!MatchesSearch(output.Name, outputSearch)) continue;
            output.Color = debug;
            if (output.Target) *output.Target = debug;
        }
        RefreshLists();
        UpdateAllOutputs();
    }
    else if (!DebugRedBackup.empty())
    {
        // Reloading the backup restores every base; then every global debug mark is cleared.
        api.LoadTheme(std::string(DebugRedBackup));
        for (BaseColorWrapper& base : BaseColors())
            base.GlobalDebugRed = false;
    }
}

void ColorManager::CopyBaseColor(const std::string& name)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base || !base->Color) return;
    // The internal clipboard keeps the pattern and angle with no link, so a paste does not depend
    // on the file clipboard working.
    static_cast<IPattern&>(ClipboardColor) = base->Color->Pattern();
    ClipboardColor.Angle = base->Color->Angle;
    ClipboardColor.Alias = nullptr;
    ClipboardColorValid = true;
    try
    {
        CopyTempFileToClipBoard(SerializeColor(*base->Color), kColorFileExtension);
    }
    catch (const std::exception&)
    {
        // The internal clipboard still holds the colour.
    }
}

bool ColorManager::PasteBaseColor(const std::string& name)
{
    BaseColorWrapper* base = GetBase(name);
    if (!base || !base->Color) return false;
    ZadrixColor parsed;
    bool fromFile = false;
    try
    {
        const std::string path = GetClipBoardPath();
        // A clipboard file with the colour extension is read up to the size limit. If it parses,
        // it wins over the internal clipboard.
        if (!path.empty() && std::filesystem::path(path).extension() == kColorFileExtension)
            if (const std::optional<std::string> text = ReadRegularFile(path, kMaxClipboardFileBytes))
                fromFile = DeserializeColor(*text, parsed);
    }
    catch (const std::exception&)
    {
        fromFile = false;
    }
    // A parsed file colour also becomes the internal clipboard's colour.
    if (fromFile)
    {
        static_cast<IPattern&>(ClipboardColor) = parsed.Pattern();
        ClipboardColor.Angle = parsed.Angle;
        ClipboardColor.Alias = nullptr;
        ClipboardColorValid = true;
    }
    else if (!ClipboardColorValid)
        return false;
    const ZadrixColor& source = fromFile ? parsed : ClipboardColor;
    // Only the pattern and angle are replaced; the base's name and blend stay.
    static_cast<IPattern&>(*base->Color) = source.Pattern();
    base->Color->Angle = source.Angle;
    // Outputs take the base's angle: it follows the colour's, as every writer keeps them.
    base->Angle = source.Angle;
    UpdateAllOutputs();
    return true;
}

// ------------------------------------------------------------------ files

bool ColorManager::UsableSkinFolder(std::string& folder, FileStatus& refusal) const
{
    folder = GetSkinFolder ? GetSkinFolder() : std::string();
    // An empty folder means none is set, which is allowed. A relative path is refused.
    if (folder.empty() || std::filesystem::path(folder).is_absolute()) return true;
    refusal = {"No Documents folder: themes cannot be saved or loaded", true};
    return false;
}

ColorManager::FileStatus ColorManager::SaveToSkinsFolder()
{
    std::string folder;
    FileStatus status;
    if (!UsableSkinFolder(folder, status)) return LastFileStatus = status;
    // Without a folder there is no place for the fixed file name.
    if (folder.empty()) return LastFileStatus = {"No skins folder: use Save As", true};
    const std::string path =
        (std::filesystem::path(folder) / (std::string(kSaveFileStem) + "." + SkinExtension));
    try
    {
        WriteFileAtomically(path, api.SaveTheme());
        status = {"Saved " + path, false};
    }
    catch (const std::exception& e)
    {
        status = {"Could not save " + path + ": " + e.what(), true};
    }
    return LastFileStatus = status;
}

void ColorManager::ServeFileRequests(IGraphics& g)
{
    for (const bool save : {true, false})
    {
        // Each request is served once: its flag is cleared before the prompt, and save is served
        // before load.
        bool& requested = save ? SaveAsRequested : LoadRequested;
        if (!requested) continue;
        requested = false;
        std::string folder;
        if (!UsableSkinFolder(folder, LastFileStatus)) continue;
        if (!folder.empty())
        {
            std::error_code error;
            // The folder is created so that the dialog can open there. A failure is reported, and
            // that request is dropped.
            std::filesystem::create_directories(folder, error);
            if (error)
            {
                LastFileStatus = {"Could not create " + folder + ": " + error.message(), true};
                continue;
            }
        }
        WDL_String fileName, path(folder.c_str());
        // The dialog may answer after this manager is gone; the weak pointer lets the callback
        // detect that.
        std::weak_ptr<ColorManager*> alive = mAlive;
        g.PromptForFile(fileName, path, save ? EFileAction::Save : EFileAction::Open, SkinExtension.c_str(),
                        [alive, save](const WDL_String& file, const WDL_String& dir)
                        {
                            const auto owner = alive.lock();
                            if (!owner || !*owner) return;
                            std::string chosen;
                            // A cancelled dialog leaves the path empty, which ServeDialogResults
                            // ignores.
                            if (file.GetLength() > 0)
                                chosen = (std::filesystem::path(dir.Get()) / file.Get()).string();
                            if (save)
                                (*owner)->OnSaveAsChosen(chosen);
                            else
                                (*owner)->OnLoadChosen(chosen);
                        });
    }
}

void ColorManager::OnSaveAsChosen(const std::string& path)
{
    mSaveAsChoice = {true, path};
}

void ColorManager::OnLoadChosen(const std::string& path)
{
    mLoadChoice = {true, path};
}

void ColorManager::ServeDialogResults()
{
    if (mSaveAsChoice.Pending)
    {
        // exchange clears the pending choice before acting on it, so each choice runs once.
        const std::string path = std::exchange(mSaveAsChoice, {}).Path;
        if (!path.empty()) SaveThemeFile(path);
    }
    if (mLoadChoice.Pending)
    {
        const std::string path = std::exchange(mLoadChoice, {}).Path;
        if (!path.empty()) LoadThemeFile(path);
    }
}

ColorManager::FileStatus ColorManager::SaveThemeFile(std::string path)
{
    const std::string extension = "." + SkinExtension;
    // The extension is added when it occurs nowhere in the path: "mine" becomes "mine." plus the
    // extension.
    if (path.find(extension) == std::string::npos) path += extension;
    FileStatus status;
    try
    {
        WriteFileAtomically(path, api.SaveTheme());
        status = {"Saved " + FileNameOf(path), false};
    }
    catch (const std::exception& e)
    {
        status = {"Could not save " + path + ": " + e.what(), true};
    }
    return LastFileStatus = status;
}

ColorManager::FileStatus ColorManager::LoadThemeFile(const std::string& path)
{
    FileStatus status;
    try
    {
        const std::string text = ReadFile(path);
        // An empty file counts as a failed read.
        if (text.empty())
            status = {"Could not read " + FileNameOf(path) + ", or it is empty", true};
        else
        {
            api.LoadTheme(text);
            status = {"Loaded " + FileNameOf(path), false};
        }
    }
    catch (const std::exception& e)
    {
        status = {"Could not load " + FileNameOf(path) + ": " + e.what(), true};
    }
    return LastFileStatus = status;
}

void ColorManager::Reset()
{
    // Without reset text nothing is cleared.
    if (ResetThemeCode().empty()) return;
    // Bases are cleared first, so that bases missing from the reset theme disappear. Outputs stay,
    // and LoadTheme derives them again.
    api.ClearBaseColors();
    // A copy: loading text makes it the reset text.
    api.LoadTheme(std::string(ResetThemeCode()));
}

} // namespace ZADRIX
