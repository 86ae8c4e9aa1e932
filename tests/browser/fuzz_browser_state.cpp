// A browser's stored state comes from a host project: any byte string must
// read without a crash, and whatever it restores must be a usable request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browser/file_browser.h"

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using ZADRIX::FileBrowser;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool requestScan : {false, true})
    {
        FileBrowser browser;
        browser.StorageStringToFileBrowser(text, requestScan);
        // A restored folder never carries a NUL that would name another path.
        Check(browser.RootFolder.string().find('\0') == std::string::npos);
        Check(browser.CurrentFolder.string().find('\0') == std::string::npos);
        for (const auto& request : browser.PendingRequests)
            Check(request.SelectPath.string().find('\0') == std::string::npos);
        (void)browser.FileBrowserToStorageString();
    }
    const std::string plain = FileBrowser::xorEncryptDecrypt(text, "Qm7Vx2LpR9tKc4Wz8NhJ3fYd", false);
    if (!text.empty() && !plain.empty())
        Check(FileBrowser::xorEncryptDecrypt(FileBrowser::xorEncryptDecrypt(plain, "k", true), "k", false) ==
              plain);
    return 0;
}
