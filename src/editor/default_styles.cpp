// The shared looks of the main window, set once while the instance is built: planes, buttons,
// the options table, the credits, the length selectors and the devices copy them when they are
// made. Colours that follow the theme are linked to their palette keys.
#include <algorithm>

#include "plugin/zadrix_pelvonar.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// These are the gradient extents: kSmall, 100 x 100, for the base background and border; kDesign,
// 1200 x 500, for the rest.
const IRECT kSmall(0.f, 0.f, 100.f, 100.f);
const IRECT kDesign(0.f, 0.f, 1200.f, 500.f);

// Red, green and blue times f, truncated and kept within 0..255; alpha kept.
IColor Scaled(const IColor& c, float f)
{
    // Example: v = 200 with f = 2 gives 400, clamped to 255; v = 101 with f = 0.5 gives 50.5,
    // truncated to 50.
    auto channel = [f](int v) { return std::clamp(static_cast<int>(static_cast<float>(v) * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// A colour given a new pattern: no link, no name, the default angle and blend.
ZadrixColor FromPattern(const IPattern& pattern)
{
    return ZadrixColor("", pattern, IBlend(), ZadrixColor::kDefaultAngle);
}

ZadrixColor Solid(const char* web)
{
    return ZadrixColor(WebColor(web));
}
} // namespace

// Order matters here: every style copied from BaseStyle follows its setup. DeviceControlsStyle
// uses SamplerStyle's background. ButtonStyle2 takes ButtonStyle before ButtonStyle is
// overwritten.
void ZadrixPelvonar::SetupDefaultStyles()
{
    Hub& hub = *HubPtr;
    PaletteColors& palette = Colors;
    // The tip colours follow their palette keys only when a tool tip object exists; otherwise no
    // link is made.
    if (hub.Tips)
    {
        hub.Tips->Style.BGColor.Alias = &palette["Plug.ToolTips.BG"];
        hub.Tips->Style.TextColor.Alias = &palette["Plug.ToolTips.Text"];
        hub.Tips->Style.BorderColor.Alias = &palette["Plug.ToolTips.Border"];
    }

    const IColor base = WebColor("#211d67");
    // The gradient runs from the base colour at 90 % to the base colour at 45°, over kSmall, and
    // the pattern is then adjusted by 1.2.
    BaseStyle.BGColor =
        FromPattern(AdjustColorPattern(GetGradient(Scaled(base, 0.9f), base, 45.f, kSmall), 1.2f, false));
    BaseStyle.BGBlend.mWeight = 1.f;
    BaseStyle.BorderOn = true;
    const IColor border = WebColor("#5250a3");
    // The border uses three stops: the colour, half of it, and the colour again, at 181°.
    BaseStyle.BorderColor = FromPattern(GetGradient({border, Scaled(border, 0.5f), border}, 181.f, kSmall));
    BaseStyle.BorderWidth = 1.f;
    // The text is cleared so that styles copied from this one start with no text.
    BaseStyle.Text.clear();
    BaseStyle.ContentScale = 1.f;
    BaseStyle.IconBlend.mWeight = 1.f;

    // This copy keeps the base border settings and dims the background and border patterns by 0.7.
    SampleBrowserOptionsStyle = BaseStyle;
    SampleBrowserOptionsStyle.BGColor =
        FromPattern(AdjustColorPattern(BaseStyle.BGColor.Pattern(), 0.7f, false));
    SampleBrowserOptionsStyle.BorderColor =
        FromPattern(AdjustColorPattern(BaseStyle.BorderColor.Pattern(), 0.7f, false));

    DeviceBGColor = BaseStyle.BGColor;

    AltButtonStyle = BaseStyle;
    AltButtonStyle.BGColor = FromPattern(
        GetGradient({WebColor("#191553"), WebColor("#241f81"), WebColor("#191553")}, 1.f, kDesign));

    SamplerStyle = BaseStyle;
    SamplerStyle.BGColor = AdjustSaturation(BaseStyle.BGColor, 1.f, 1.2f, 1.f);

    // Only the background is set on DeviceControlsStyle; its other fields keep their earlier
    // values.
    DeviceControlsStyle.BGColor =
        FromPattern(AdjustColorPattern(SamplerStyle.BGColor.Pattern(), 0.9f, false));
    DeviceControlsStyle.BGColor.Alias = &palette["Menu.DeviceControls.BG"];

    MenuBGStyle.BGBlend.mWeight = 0.9f;
    MenuBGStyle.BGColor =
        FromPattern(GetGradient(WebColor("#0f1248"), Scaled(WebColor("#181065"), 1.1f), 90.f, kDesign));

    DeviceIColor = WebColor("#d4cfe8");

    OptionsStyle = BaseStyle;
    OptionsStyle.BGColor = FromPattern(
        GetGradient({WebColor("#252177"), WebColor("#31259b"), WebColor("#252177")}, 45.f, kDesign));
    OptionsStyle.Radius = 0.1f;
    OptionsStyle.RadiusRelative = true;
    OptionsStyle.BorderOn = false;
    OptionsStyle.ContentScale = 1.f;
    // There are four shades, indexed 0 to 3. WaveOptionsStyle links each to a palette key, and
    // DeviceChainsStyle uses shade 0 as its background.
    OptionsStyle.Shades = {Solid("#0a0a31"), Solid("#3d37a9"), Solid("#0eb4a0"), Solid("#61c279")};
    OptionsStyle.Icon = nullptr;
    OptionsStyle.IconBlend.mWeight = 1.f;

    // The copy follows the shades' setup, so Shades[0] to Shades[3] exist when they are linked
    // below.
    WaveOptionsStyle = OptionsStyle;
    WaveOptionsStyle.BGColor = FromPattern(AdjustColorPattern(OptionsStyle.BGColor.Pattern(), 0.8f, false));
    WaveOptionsStyle.BGColor.Alias = &palette["Devices.OSC.WaveTable.WaveOptions.BG"];
    WaveOptionsStyle.BorderColor.Alias = &palette["Devices.OSC.WaveTable.WaveOptions.Border"];
    WaveOptionsStyle.TextColor.Alias = &palette["Devices.OSC.WaveTable.WaveOptions.Text"];
    WaveOptionsStyle.Shades[0].Alias = &palette["Devices.OSC.WaveTable.WaveOptions.Var.BG"];
    WaveOptionsStyle.Shades[1].Alias = &palette["Devices.OSC.WaveTable.WaveOptions.Knob"];
    WaveOptionsStyle.Shades[2].Alias = &palette["Devices.OSC.WaveTable.WaveOptions.Slider"];
    WaveOptionsStyle.Shades[3].Alias = &palette["Devices.OSC.WaveTable.WaveOptions.SwitchOn"];
    WaveOptionsStyle.ExtraColor1.Alias = &palette["Devices.OSC.WaveTable.WaveOptions.TE.BG"];
    WaveOptionsStyle.ExtraColor2.Alias = &palette["Devices.OSC.WaveTable.WaveOptions.TE.Border"];

    // From the button style as the constructor left it, before it becomes the base style's copy.
    ButtonStyle2 = ButtonStyle;
    ButtonStyle2.BGColor = BaseStyle.BGColor;
    ButtonStyle2.TextStyle = OptionsStyle.TextStyle;
    ButtonStyle2.TextStyle.mTextEntryBGColor = WebColor("#1b153e");
    ButtonStyle2.ContentScale = 1.f;
    ButtonStyle2.BorderColor =
        FromPattern(GetGradient(WebColor("#0a657a"), WebColor("#08a589"), 45.f, kDesign));
    ButtonStyle2.BorderWidth = 0.5f;

    // ButtonStyle becomes the base copy only after ButtonStyle2 took its constructor value.
    // Swapping these would make ButtonStyle2 a base copy too.
    ButtonStyle = BaseStyle;

    // The note envelope's colours come only through palette links.
    NoteEnvelopeStyle.BGColor.Alias = &palette["UI.RangeSelector.Panel.BG"];
    NoteEnvelopeStyle.BorderColor.Alias = &palette["UI.RangeSelector.Panel.Border"];
    NoteEnvelopeStyle.BGBlend.mWeight = 1.f;
    NoteEnvelopeStyle.Radius = 0.1f;
    NoteEnvelopeStyle.RadiusRelative = true;
    NoteEnvelopeStyle.BorderOn = true;
    NoteEnvelopeStyle.BorderWidth = 3.f;
}

void ZadrixPelvonar::SetupCurveStyle()
{
    CurveStyle.BGBlend = IBlend(EBlend::Default, 0.9f);
    CurveStyle.Radius = 0.309017f;
    CurveStyle.RadiusRelative = true;
    CurveStyle.BorderOn = false;
}

IPattern ZadrixPelvonar::MakeButtonGradient()
{
    // A violet with its red lowered and its blue raised, into the same colour twice as bright.
    const IColor violet = WebColor("#2c1c5c");
    auto channel = [](int v, float f)
    { return std::clamp(static_cast<int>(static_cast<float>(v) * f), 0, 255); };
    // Red is scaled by 0.8 and blue by 1.5, each clamped to 255; green is kept. Scaled then
    // doubles every channel, again clamped.
    const IColor dark(violet.A, channel(violet.R, 0.8f), violet.G, channel(violet.B, 1.5f));
    return GetGradient(dark, Scaled(dark, 2.f), 45.f, kDesign);
}

// The style is rebuilt on each call from ButtonStyle, which is a copy of BaseStyle after
// SetupDefaultStyles. It needs OptionsStyle's shades to exist, so it is only valid after that
// setup.
PlaneStyle ZadrixPelvonar::DeviceChainsStyle() const
{
    PlaneStyle style = ButtonStyle;
    style.BGColor = OptionsStyle.Shades[0];
    style.Shades = OptionsStyle.Shades;
    style.TextStyle.mAlign = EAlign::Near;
    return style;
}

} // namespace ZADRIX
