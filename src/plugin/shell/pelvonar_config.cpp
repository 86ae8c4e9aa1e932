/*
 * Builds the framework's config and the VST3 factory's class entry for the instrument. Both carry
 * the same manufacturer and plug-in codes, so the host matches the factory's class with the
 * instance it creates.
 */
#include "plugin/shell/pelvonar_config.h"

#include "plugin/engine/host_parameters.h"
#include "ui/hub.h"

#include "pluginterfaces/base/ipluginbase.h"

namespace ZADRIX
{
namespace
{
// Shared by the config and the factory description; changing either code changes the identity the
// host sees.
constexpr int kMfrCode = FourCharCode("Zdrx");
constexpr int kPlugCode = FourCharCode("Plvn");
} // namespace

Config MakePelvonarConfig()
{
    Config c;
    c.nParams = kNumPelvonarParams;
    c.nPresets = 1;
    c.channelIOStr = "1-1 2-2";
    c.pluginName = "Pelvonar";
    c.productName = "Pelvonar";
    c.mfrName = "Zadrix";
    // One byte per version part: 0x02, 0x09, 0x00 give 2.9.0, the same release as the factory's
    // version string.
    c.vendorVersion = 0x00020900;
    c.uniqueID = kPlugCode;
    c.mfrID = kMfrCode;
    c.latency = 0;
    c.plugDoesMidiIn = true;
    c.plugDoesMidiOut = true;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = kInstrument;
    c.plugHasUI = true;
    c.plugWidth = kEditorDesignWidth;
    c.plugHeight = kEditorDesignHeight;
    // These bounds are also handed to SetSizeConstraints when the plug-in instance is constructed.
    c.plugMinWidth = 400;
    c.plugMaxWidth = 3600;
    c.plugMinHeight = 166;
    c.plugMaxHeight = 1500;
    c.plugHostResize = false;
    c.bundleID = "invalid.zadrix.vst3.Pelvonar";
    c.appGroupID = "invalid.zadrix.Pelvonar.shared";
    return c;
}

FactoryDescription MakePelvonarFactoryDescription()
{
    FactoryDescription d;
    d.vendor = "Zadrix";
    d.url = "https://zadrix.invalid";
    d.email = "support@zadrix.invalid";
    d.mfrID = kMfrCode;
    d.uniqueID = kPlugCode;
    d.className = "Pelvonar";
    d.category = "Audio Module Class";
    d.subCategories = "Instrument";
    d.classVendor = "";
    d.version = "2.9.0";
    // Written as the release the instrument was designed against; the
    // interface headers it builds on report an older one.
    d.sdkVersion = "VST 3.7.14";
    d.classFlags = 2; // simple mode supported
    // The host may create any number of instances from this class.
    d.cardinality = Steinberg::PClassInfo::kManyInstances;
    return d;
}

} // namespace ZADRIX
