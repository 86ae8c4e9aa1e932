/*
 * Writes and reads a view port's two data-pixel bridges as tagged groups, and keeps the two
 * work-area length fields in step: every field holds the same length in samples, shown in its own
 * unit, with one field marked active.
 */
#include "state/instrument_settings.h"

namespace ZADRIX
{

std::string StoredViewPort::ViewPortToString() const
{
    return MakeStorageString("DPB", DataBridge.DataPixelBridgeToString()) +
           MakeStorageString("SPB", ScaleBridge.DataPixelBridgeToString());
}

void StoredViewPort::StringToViewPort(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // Each group is read only if present; a missing one keeps the current view.
    if (const auto* data = item.GetSIByTag("DPB", false))
        DataBridge.StringToDataPixelBridge(*data, text, false);
    if (const auto* scale = item.GetSIByTag("SPB", false))
        ScaleBridge.StringToDataPixelBridge(*scale, text, false);
}

ViewLoopLengths::ViewLoopLengths(const HostTiming& timing, double concertPitch)
{
    SampleLengthMod& ms = Selectors[0];
    // Field 0 turns off breaks, Hz and notes; field 1 turns off milliseconds, Hz and notes.
    ms.AllowBreak = ms.AllowHz = ms.AllowNote = false;
    ms.MinBreak = {1.0, 512.0, false};
    ms.MaxBreak = {8.0, 1.0, false};
    ms.Type = SampleLengthMod::kMilliseconds;

    SampleLengthMod& note = Selectors[1];
    note.AllowMs = note.AllowHz = note.AllowNote = false;
    note.MinBreak = {1.0, 128.0, false};
    note.MaxBreak = {8.0, 1.0, false};
    note.Type = SampleLengthMod::kBreak;

    // The starting length comes from the text "1 / 16" at the given timing and pitch.
    SampleLengthMod initial;
    initial.Text = "1 / 16";
    initial.UpdateStringAndSampleLength(timing, concertPitch);
    for (size_t i = 0; i < Selectors.size(); ++i)
    {
        // Active becomes the last break-type field, field 1 here.
        if (Selectors[i].Type == SampleLengthMod::kBreak) Active = static_cast<int>(i);
        Selectors[i].Length = initial.Length;
        Selectors[i].UpdateString(Selectors[i].Type, timing, concertPitch);
    }
}

void ViewLoopLengths::SetWorkAreaLength(double samples, int type, const HostTiming& timing,
                                        double concertPitch)
{
    SampleLengthMod& active = Selectors[static_cast<size_t>(Active)];
    // kInvalid means keep the active field's type.
    if (type == SampleLengthMod::kInvalid) type = active.Type;
    // Only the field active before the change records its previous length.
    active.PreviousLength = active.Length;
    for (size_t i = 0; i < Selectors.size(); ++i)
    {
        SampleLengthMod& selector = Selectors[i];
        // If several fields shared the type the last would win; if none matches, Active is
        // unchanged.
        if (selector.Type == type) Active = static_cast<int>(i);
        selector.Length = samples;
        selector.UpdateString(selector.Type, timing, concertPitch);
    }
    Changed = true;
}

} // namespace ZADRIX
