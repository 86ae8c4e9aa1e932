// Loads a VST3 bundle the way a Linux host does: dlopen the shared object
// inside it, call ModuleEntry, then GetPluginFactory.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace ZADRIX::Host
{

class VST3Module
{
  public:
    // A bundle folder (X.vst3 -> X.vst3/Contents/x86_64-linux/X.so) or a .so path.
    static std::unique_ptr<VST3Module> Load(const std::string& path, std::string& error);
    ~VST3Module();
    VST3Module(const VST3Module&) = delete;
    VST3Module& operator=(const VST3Module&) = delete;

    Steinberg::IPluginFactory* Factory() const { return mFactory; }
    const std::string& LibraryPath() const { return mLibraryPath; }

    static std::string LibraryPathForBundle(const std::string& path);

  private:
    VST3Module() = default;
    void* mHandle = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::string mLibraryPath;
};

} // namespace ZADRIX::Host
