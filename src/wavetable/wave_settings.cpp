/*
 * Moves the five per-wave settings between a table's waves and the panel's Values. ReadWave copies
 * one wave. ReadTable tallies the non-null waves into majority flags and count texts, which
 * ShownCount trims for display. ApplyToTable writes one setting to every wave, then refreshes each
 * wave, the order and the audio copy, in that order.
 */
#include "wavetable/wave_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZADRIX::WaveSettings
{

void ReadWave(const WaveTable::Wave& wave, Values& values)
{
    // Clearing the counts marks the values as one wave's, so no tally left from an earlier table
    // read is shown.
    values.CountTexts.clear();
    values.Normalize = wave.NormalizeWave;
    values.Invert = wave.Invert;
    values.ZeroOffset = wave.ZeroOffset;
    values.Symmetric = wave.Symmetric;
    values.Blend = wave.WaveBlend;
}

void ReadTable(const WaveTable& table, Values& values)
{
    values.CountTexts.clear();
    int n = 0, normalize = 0, invert = 0, zeroOffset = 0, symmetric = 0;
    bool sameBlend = true;
    double blend = 0.0;
    for (const auto& wave : table.Waves)
    {
        // Null entries are skipped and left out of n, so each k/n counts real waves only.
        if (!wave) continue;
        // The first wave's blend is the reference, and any later blend that is not exactly equal
        // clears sameBlend.
        if (n == 0)
            blend = wave->WaveBlend;
        else if (wave->WaveBlend != blend)
            sameBlend = false;
        ++n;
        normalize += wave->NormalizeWave ? 1 : 0;
        invert += wave->Invert ? 1 : 0;
        zeroOffset += wave->ZeroOffset ? 1 : 0;
        symmetric += wave->Symmetric ? 1 : 0;
    }
    // Without waves CountTexts stays empty, as cleared above, and Blend is reset rather than kept.
    if (n == 0)
    {
        values.Normalize = values.Invert = values.ZeroOffset = values.Symmetric = false;
        values.Blend = 0.0;
        return;
    }
    // Strictly more than half: 2 of 4 reads off, 3 of 4 reads on.
    const auto majority = [n](int count) { return static_cast<double>(count) / n > 0.5; };
    values.Normalize = majority(normalize);
    values.Invert = majority(invert);
    values.ZeroOffset = majority(zeroOffset);
    values.Symmetric = majority(symmetric);
    for (const int count : {normalize, invert, zeroOffset, symmetric})
    {
        std::string text = std::to_string(count);
        text += '/';
        text += std::to_string(n);
        values.CountTexts.push_back(std::move(text));
    }
    // When the blends differ, Blend keeps whatever the caller's Values already held.
    if (sameBlend)
    {
        values.CountTexts.emplace_back();
        values.Blend = blend;
    }
    else
        values.CountTexts.emplace_back("*");
}

std::string ShownCount(const std::string& countText)
{
    const std::size_t slash = countText.find('/');
    // Texts without a slash, the blend's "" and "*", pass through unchanged.
    if (slash == std::string::npos) return countText;
    const std::string k = countText.substr(0, slash);
    const std::string n = countText.substr(slash + 1);
    // The two parts are compared as text: "0/5" and "5/5" show nothing, "3/5" shows itself.
    return k == "0" || k == n ? std::string() : countText;
}

void ApplyToTable(WaveTable& table, Setting setting, double value)
{
    // A blend beyond half the cycle would make the seam overlap itself.
    const double blend = std::isfinite(value) ? std::clamp(value, 0.0, 0.5) : 0.0;
    // Any non-zero value, NaN included, turns a flag on; the clamped blend is used only for
    // Setting::Blend.
    const bool flag = value != 0.0;
    for (const auto& wave : table.Waves)
    {
        if (!wave) continue;
        switch (setting)
        {
        case Setting::Normalize:
            wave->NormalizeWave = flag;
            break;
        case Setting::Invert:
            wave->Invert = flag;
            break;
        case Setting::ZeroOffset:
            wave->ZeroOffset = flag;
            break;
        case Setting::Symmetric:
            wave->Symmetric = flag;
            break;
        case Setting::Blend:
            wave->WaveBlend = blend;
            break;
        }
        // Recomputing before UpdateBufferedDSP bakes the modified samples keeps the audio copy in
        // step with the new value.
        wave->RecalculateWaveModifiers();
    }
    table.sortWavesByPos();
    table.UpdateBufferedDSP();
}

} // namespace ZADRIX::WaveSettings
