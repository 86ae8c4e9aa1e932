// The bundle's three exported entry points.
#include "plugin/shell/pelvonar_config.h"
#include "plugin/shell/pelvonar_rezi.h"

#include "pluginterfaces/base/fplatform.h"

namespace ZADRIX
{
// Nothing to set up or tear down: both hooks only report success, so loading and unloading the
// module never fail here.
static bool InitModule()
{
    return true;
}
static bool DeinitModule()
{
    return true;
}
} // namespace ZADRIX

extern "C"
{
    SMTG_EXPORT_SYMBOL bool ModuleEntry(void*)
    {
        return ZADRIX::InitModule();
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        return ZADRIX::DeinitModule();
    }

    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        // Each call builds a fresh description and passes MakePlug as the function that creates
        // each instance.
        return ZADRIX::GetVST3Factory(ZADRIX::MakePelvonarFactoryDescription(), &ZADRIX::MakePlug);
    }
}
