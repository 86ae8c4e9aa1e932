// The chain's editor with a pasteboard of the test's own and private temporary files, for the
// device clipboard's copy and paste.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../support/temp_folder.h"
#include "editor_fixture.h"
#include "foundation/clipboard.h"

namespace ZADRIX::test
{

// A pasteboard that holds whatever path it is given, as the system's would.
struct FakePasteboard : ClipboardTransport
{
    explicit FakePasteboard(std::string path = {}) : Path(std::move(path)) {}
    bool PutFilePath(const std::string& absolutePath) override
    {
        Path = absolutePath;
        return true;
    }
    std::string GetFirstFilePath() override { return Path; }
    std::string Path;
};

// Private temporary files of this test only, and a fake pasteboard.
struct ClipboardFixture : EditorFixture
{
    ClipboardFixture()
    {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        Install("");
    }
    ~ClipboardFixture() { SetClipboardTransport(nullptr); }

    void Install(const std::string& path)
    {
        pasteboard = std::make_shared<FakePasteboard>(path);
        SetClipboardTransport(pasteboard);
    }
    // A file of the given name and content in the test's own folder, put on the pasteboard.
    std::string Offer(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = files / name;
        std::ofstream(path) << content << '\n';
        Install(path.string());
        return path.string();
    }

    TempFolder runtime{"pelvonar-runtime"};
    TempFolder files{"pelvonar-clip"};
    std::shared_ptr<FakePasteboard> pasteboard;
};

} // namespace ZADRIX::test
