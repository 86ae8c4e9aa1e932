/*
 * Finds the Resources folder of the .vst3 bundle that holds this code, from the path of the loaded
 * shared object, and looks up plain file names inside it.
 */
#include "framework/shell/bundle_resources.h"

#include <dlfcn.h>
#include <filesystem>

namespace ZADRIX
{

std::string ResourceFolderForModule(const std::string& modulePath)
{
    namespace fs = std::filesystem;
    const fs::path module(modulePath);
    const fs::path archFolder = module.parent_path();
    const fs::path contents = archFolder.parent_path();
    // "/p/X.vst3/Contents/x86_64-linux/X.so" passes; a module not two levels below a "Contents"
    // folder inside a ".vst3" folder gives an empty result.
    if (contents.filename() != "Contents" || contents.parent_path().extension() != ".vst3") return {};
    return (contents / "Resources").string();
}

std::string GetBundleResourceFolder()
{
    Dl_info info{};
    // The address of one of this module's own functions makes dladdr name this shared object
    // rather than the host executable.
    if (!dladdr(reinterpret_cast<const void*>(&GetBundleResourceFolder), &info) || !info.dli_fname) return {};
    std::error_code ec;
    // Symbolic links are resolved so a bundle reached through one still matches; when that fails
    // the raw name is tried.
    const auto resolved = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ResourceFolderForModule(ec ? std::string(info.dli_fname) : resolved.string());
}

bool LocateBundleResource(const std::string& fileName, std::string& path)
{
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return false;
    const std::string folder = GetBundleResourceFolder();
    if (folder.empty()) return false;
    const std::string candidate = folder + "/" + fileName;
    std::error_code ec;
    // The error_code form returns false instead of throwing; folders and missing files fail alike.
    if (!std::filesystem::is_regular_file(candidate, ec)) return false;
    path = candidate;
    return true;
}

} // namespace ZADRIX
