// Files shipped in the bundle's Contents/Resources, found from the module
// that holds this code (the host may load the bundle from anywhere).
#pragma once

#include <string>

namespace ZADRIX
{

// ".../X.vst3/Contents/x86_64-linux/X.so" -> ".../X.vst3/Contents/Resources";
// empty when the path does not sit inside a bundle.
std::string ResourceFolderForModule(const std::string& modulePath);

// The Resources folder of the loaded module holding this code; empty when unknown.
std::string GetBundleResourceFolder();

// Full path of a bundled file. Only plain file names are looked up (no
// folders, no ".."); false when the file is not there.
bool LocateBundleResource(const std::string& fileName, std::string& path);

} // namespace ZADRIX
