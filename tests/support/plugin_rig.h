// One plug-in instance in-process, as the tests drive it: hosted by our host's
// wrapper (initialize, component handler, idle thread on its own timer), or
// unhosted, when the test makes every call itself from its own thread.
#pragma once

#include "host/plugin_instance.h"

#include <memory>
#include <string>

namespace ZADRIX::Testing
{

enum class Hosting
{
    kHosted,
    kUnhosted
};

template <class Plug> struct PluginRig
{
    // Takes over the reference `made` carries; plug is null when the host refused it.
    explicit PluginRig(Plug* made, Hosting hosting = Hosting::kHosted) : plug(made)
    {
        if (hosting == Hosting::kUnhosted) return;
        std::string error;
        host = Host::PluginInstance::Adopt(static_cast<Steinberg::Vst::IComponent*>(plug), error);
        if (!host) plug = nullptr; // the failed adoption released it
    }
    ~PluginRig()
    {
        if (!host && plug) plug->release();
    }
    PluginRig(const PluginRig&) = delete;
    PluginRig& operator=(const PluginRig&) = delete;

    Plug* plug = nullptr; // the host's while hosted
    std::unique_ptr<Host::PluginInstance> host;
};

} // namespace ZADRIX::Testing
