// The chain a wave-designer chain starts with when it designs a wave of a distortion: a wave
// design device drawing a steep rise, an equaliser with one gentle cut, and a wave select device
// cutting one cycle out of the middle.

#include <string>

#include "devices/chain/device_manager.h"
#include "foundation/storage.h"

namespace ZADRIX
{

namespace
{

std::string Tag(const std::string& tag, const std::string& value)
{
    return MakeStorageString(tag, value);
}

// Numbers are given as their stored texts, so the chain reads back exactly as written here.
std::string Point(const char* x, const char* y, bool fixedX, bool fixedY, bool deleteable,
                  const char* smooth = "0", const char* attributes = nullptr)
{
    std::string p = Tag("xperc", x) + Tag("yperc", y) + Tag("bxp", "0.5") + Tag("byp", "0.5") +
                    Tag("fixedx", fixedX ? "1" : "0") + Tag("fixedy", fixedY ? "1" : "0") +
                    Tag("deleteable", deleteable ? "1" : "0") + Tag("smooth", smooth);
    if (attributes) p += Tag("dblattri", attributes);
    return Tag("splinepoint", p);
}

// Each curve carries the length its view covered when the chain was stored, in ms at 48 kHz (the
// rate the designer renders at): the 4096 samples of a designer chain, or the equaliser's 100 bins.
// Readers of a stored device do not rescale by it; it keeps the text as a designer chain writes it.
constexpr const char* kSignalLengthMs = "85.3333333333333286";
constexpr const char* kEqualiserBinsMs = "2.0833333333333335";

std::string PointChain(const std::string& points, const char* lengthMs = kSignalLengthMs)
{
    return Tag("PointChain", Tag("Settings", Tag("LogScale", "0")) + Tag("DPBDataSizeMs", lengthMs) + points);
}

std::string Adjuster(const char* modeA, const char* onWeight, const char* offWeight)
{
    return Tag("ModeA", modeA) + Tag("OnWeight", onWeight) + Tag("OffWeight", offWeight) + Tag("IsOn", "0") +
           Tag("OnLocked", "0");
}

// A lane in static value mode over a flat curve at height y.
std::string Lane(const char* name, const char* value, const char* y)
{
    const std::string flat = Point("0", y, true, false, false) + Point("1", y, true, false, false);
    return Tag(name, Tag("Value", value) + Tag("UseValue", "1") +
                         Tag("DrawAdjuster", Adjuster("1", "1", "0.300000011920929")) +
                         Tag("BezierChain", PointChain(flat)));
}

std::string GeneratorLanes()
{
    return Lane("Mix-Vol", "0", "0.5") + Lane("Pan", "0", "0.5") + Lane("Width", "100", "1");
}

std::string EffectLanes()
{
    return Lane("Mix-Vol", "1", "1") + Lane("Gain", "0", "0.5") + Lane("Pan", "0", "0.5") +
           Lane("Width", "100", "1");
}

std::string CommonPart(bool selected, const char* id, const std::string& lanes)
{
    const std::string options =
        Tag("DeviceAutomations", lanes) +
        Tag("DrawAdjuster", Adjuster("0", "0.699999988079071", "0.1000000014901161")) +
        Tag("OSCColorIndex", "0") + Tag("IsPinned", "0") + Tag("DeviceIsOn", "1") + Tag("DeviceIsSolo", "0") +
        Tag("DeviceIsCollapsed", "0") + Tag("SidePanelIsOpen", "0") + Tag("SidePanelWidthPerc", "2.5") +
        Tag("DeviceViews", "") + Tag("DeviceInactiveWeight", "0.5");
    return Tag("IsSelected", selected ? "1" : "0") + Tag("DeviceID", id) + Tag("DeviceSignalLength", "4096") +
           Tag("QX-GeneralOptions", options);
}

std::string View(const char* z, const char* psp, const char* pep, const char* ds, const char* de)
{
    return Tag("Z", z) + Tag("PSP", psp) + Tag("PEP", pep) + Tag("DS", ds) + Tag("DE", de);
}

std::string BuildDistortionDesignerChain()
{
    const std::string waveDesign =
        Tag("QX-WD", CommonPart(true, "7e1c2b9a4d5f3e60", GeneratorLanes()) +
                         Tag("BezierChain", PointChain(Point("0", "0.5", true, false, false) +
                                                       Point("0.00000001", "0", false, false, true) +
                                                       Point("0.3086608011603873", "0.0437709875404835",
                                                             false, false, true, "0.4113333769491874") +
                                                       Point("1", "1", false, false, true) +
                                                       Point("1", "0.5", true, false, false))));
    const std::string band = Point("0.5417740622782136", "0.4658249914646149", false, false, true, "0",
                                   "0|494.2878835266027409|0.7633771300604716|2|-2.050501823425293|0");
    const std::string equaliser = Tag(
        "QX-EQ",
        CommonPart(false, "fe3a9d0c5b7e2f14", EffectLanes()) +
            Tag("EQ", Tag("EQ-Chain", PointChain(Point("0", "0.5", true, true, false) + band +
                                                     Point("1", "0.5", true, true, false),
                                                 kEqualiserBinsMs)) +
                          Tag("DPB", View("0.9784916740688308", "0", "0.9784916850165127", "0",
                                          "1.0219810912170646")) +
                          Tag("GDPB", View("4.0601500211895942", "-1.5037591012471032", "2.5563907532030314",
                                           "0.3703703130951956", "0.6166666588745789"))));
    const std::string wave = Tag("ZadrixWave", "1") + Tag("Pos", "0") + Tag("NormalizeWave", "1") +
                             Tag("Invert", "0") + Tag("ZeroOffset", "0") + Tag("WaveBlend", "0") +
                             Tag("Symmetric", "1") + Tag("SymmetryUseLeft", "1") + Tag("WFT", "6");
    const std::string waveSelect =
        Tag("QX-WS", CommonPart(false, "7e84f26d1a3c9b05", EffectLanes()) +
                         Tag("WaveGrab", Tag("WaveStart", "0.3091723910111035") +
                                             Tag("WaveEnd", "0.7178304055328918") + Tag("Wave", wave) +
                                             Tag("CutAtZeroCrossing", "0")));
    return Tag("QX-Devices", waveDesign + equaliser + waveSelect);
}

} // namespace

const std::string& DeviceManager::DistortionDesignerChainText()
{
    static const std::string text = BuildDistortionDesignerChain();
    return text;
}

} // namespace ZADRIX
