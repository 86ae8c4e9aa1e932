// A folder of one test's own under the system's temporary folder, removed with
// everything in it when the test ends. Made with mkdtemp, so tests that run at
// the same time (ctest -j, or two builds) never share one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ZADRIX::test
{

class TempFolder
{
  public:
    explicit TempFolder(const std::string& prefix = "pelvonar")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return;
        mPath = pattern;
        // Like any folder a test makes: a test body run as another user reaches what is in it.
        std::error_code ec;
        std::filesystem::permissions(mPath,
                                     std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec,
                                     ec);
    }
    ~TempFolder()
    {
        if (mPath.empty() || mKeep) return;
        std::error_code ec;
        // A test may have taken its own permissions away to provoke a failure.
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }
    // Leaves the folder behind, for a look at what the test wrote.
    void Keep() { mKeep = true; }

  private:
    std::filesystem::path mPath;
    bool mKeep = false;
};

// HOME in a folder of the test's own while it lives: loads write their dumps there, and no options
// file of the user's decides an instance's first sound.
struct OwnHome
{
    explicit OwnHome(const std::string& prefix) : Folder(prefix)
    {
        setenv("HOME", Folder.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder Folder;
};

} // namespace ZADRIX::test
