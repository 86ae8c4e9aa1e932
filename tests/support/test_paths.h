// Places in the checkout and the build tree that a test program reads: our host, the bundle,
// resources and corpora. A small source written by CMake for each program that needs them
// (pelvonar_test_paths) holds the values, so no other source of the program depends on where the
// checkout lies, and a checkout elsewhere reuses what the compiler cache holds for it.
#pragma once

namespace ZADRIX::test::paths
{
extern const char* const HostExe;
extern const char* const Bundle;
extern const char* const Preset;
extern const char* const PresetsDir;
extern const char* const ResourcesDir;
extern const char* const StorageCorpus;
} // namespace ZADRIX::test::paths

#define PELVONAR_HOST_EXE (::ZADRIX::test::paths::HostExe)
#define PELVONAR_BUNDLE (::ZADRIX::test::paths::Bundle)
#define PELVONAR_PRESET (::ZADRIX::test::paths::Preset)
#define PELVONAR_PRESETS_DIR (::ZADRIX::test::paths::PresetsDir)
#define PELVONAR_TEST_RESOURCE_DIR (::ZADRIX::test::paths::ResourcesDir)
#define PELVONAR_STORAGE_CORPUS (::ZADRIX::test::paths::StorageCorpus)
