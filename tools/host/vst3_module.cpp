/*
 * Opens a VST3 module from a bundle folder or a shared-object path and exposes its plug-in
 * factory. Load resolves the library, dlopens it and checks that all three entry symbols exist.
 * Only then does it call ModuleEntry and take the factory. Any early return destroys the partly
 * built module, so the destructor's null checks cover each stage.
 */
#include "host/vst3_module.h"

#include <dlfcn.h>
#include <filesystem>

namespace ZADRIX::Host
{

std::string VST3Module::LibraryPathForBundle(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path p(path);
    // A trailing separator leaves no filename, and stem would then be empty.
    while (!p.empty() && !p.has_filename())
        p = p.parent_path(); // "X.vst3/" -> "X.vst3"
    // A directory "Foo.vst3" maps to Foo.vst3/Contents/x86_64-linux/Foo.so; any other path is
    // returned unchanged.
    if (fs::is_directory(p)) return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
    return p.string();
}

std::unique_ptr<VST3Module> VST3Module::Load(const std::string& path, std::string& error)
{
    std::unique_ptr<VST3Module> module(new VST3Module());
    module->mLibraryPath = LibraryPathForBundle(path);
    // Kept mapped after dlclose: libraries the bundle pulls in (GLib's type
    // system under the SVG renderer) keep process-wide tables that would read
    // as leaks once their code is gone. ModuleExit and dlclose still run.
    module->mHandle = dlopen(module->mLibraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!module->mHandle)
    {
        const char* why = dlerror();
        error = "cannot load " + module->mLibraryPath + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    using EntryFunc = bool (*)(void*);
    using FactoryFunc = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunc>(dlsym(module->mHandle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunc>(dlsym(module->mHandle, "GetPluginFactory"));
    // ModuleExit is required here so that the destructor can rely on finding it.
    if (!entry || !getFactory || !dlsym(module->mHandle, "ModuleExit"))
    {
        error = module->mLibraryPath + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
        return nullptr;
    }
    if (!entry(module->mHandle))
    {
        error = "ModuleEntry failed";
        return nullptr;
    }
    module->mFactory = getFactory();
    if (!module->mFactory)
    {
        error = "GetPluginFactory returned null";
        return nullptr;
    }
    return module;
}

VST3Module::~VST3Module()
{
    // The factory is released before ModuleExit, while the library's code is still loaded.
    if (mFactory) mFactory->release();
    if (mHandle)
    {
        using ExitFunc = bool (*)();
        if (auto exitFunc = reinterpret_cast<ExitFunc>(dlsym(mHandle, "ModuleExit"))) exitFunc();
        dlclose(mHandle);
    }
}

} // namespace ZADRIX::Host
