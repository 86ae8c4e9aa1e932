// The module's one plug-in factory: factory information, the single class
// record and instance creation.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <cstdint>

namespace ZADRIX
{

class IPlugVST3;

struct FactoryDescription
{
    // Factory information.
    const char* vendor = "";
    const char* url = "";
    const char* email = "";
    // The single class.
    int mfrID = 0; // four-character codes: they make the class identifier
    int uniqueID = 0;
    const char* className = "";
    const char* category = "Audio Module Class";
    const char* subCategories = "";
    const char* classVendor = "";
    const char* version = "";
    const char* sdkVersion = "";
    uint32_t classFlags = 0;
    int32_t cardinality = 0x7FFFFFFF;
};

// Builds a new instance, reference count 1. May throw.
using MakePlugFunc = IPlugVST3* (*)();

// The class identifier: two fixed words, then the maker and plug-in codes.
Steinberg::FUID MakeProcessorClassID(int mfrID, int uniqueID);

// The process's factory, created on first use and referenced once more on
// every call (hosts release what GetPluginFactory returns). The description
// and maker of the first call stay for the life of the process.
Steinberg::IPluginFactory* GetVST3Factory(const FactoryDescription& description, MakePlugFunc makePlug);

// Runs makePlug under the process-wide construction mutex; null when it throws.
IPlugVST3* MakePlugSerialised(MakePlugFunc makePlug);

} // namespace ZADRIX
