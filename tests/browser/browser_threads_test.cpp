// Scans on the worker while the idle thread goes on using the browser; runs
// under ThreadSanitizer too.
#include "browser_fixture.h"

#include <chrono>

namespace ZADRIX::test
{
namespace
{

using Item = FileBrowser::FileItem;

class BrowserThreads : public TempFolder
{
  protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 8; ++j)
                File(Numbered("f", i) + Numbered("/kick ", j) + ".wav");
    }
};

TEST_F(BrowserThreads, TheOwnerMayChangeWhatAScanReadsWhileItRuns)
{
    FileBrowser b;
    b.FileExtensions = {".wav"};
    // Each row is handed over as soon as it is made, so the idle steps take rows over while the
    // worker makes more.
    b.ScanHandOverInterval = std::chrono::milliseconds(0);
    b.ShowRamFiles = true;
    b.DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.DefineAttribute("Data", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    auto hook = [](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        if (const std::string* data = item.GetRamFileData()) item.AddAttribute("Data", *data);
    };
    for (int round = 0; round < 30; ++round)
    {
        b.FileItemSetupFunc = hook;
        b.AddRamFile({Numbered("kick ram ", round), Numbered("data ", round)});
        b.UpdateFileList(dir, dir, round % 2 ? "kick" : "", "");
        b.OnIdle();
        // What owners and the sort bar may do on the idle thread meanwhile.
        b.AttributeProto[0].Width = 1.f + static_cast<float>(round);
        b.RamFiles.clear();
        b.FileExtensions.push_back(".aif");
        b.FileItemSetupFunc = {};
        b.OnIdle();
    }
    b.FileItemSetupFunc = hook;
    b.UpdateFileList(dir, dir, "kick", "");
    Settle(b);
    EXPECT_EQ(Listed(b).size(), 40u * 8u);
    for (const VarTable::VarPtr& row : b.FileTable.TopLevel())
        EXPECT_EQ(ItemOf(row)->GetAttributeValue("Name"), ItemOf(row)->Name);
}

TEST_F(BrowserThreads, BrowsersGoAwayWhileTheirScansRun)
{
    for (int round = 0; round < 20; ++round)
    {
        FileBrowser b;
        b.FileExtensions = {".wav"};
        b.ScanHandOverInterval = std::chrono::milliseconds(0);
        b.FileItemSetupFunc = [](Item& item) { item.AddAttribute("Name", item.Name); };
        b.UpdateFileList(dir, dir, round % 3 ? "kick" : "", "");
        for (int step = 0; step < round % 4; ++step)
            b.OnIdle();
    }
}

} // namespace
} // namespace ZADRIX::test
