/*
 * Shared helpers for browser tests: a gtest fixture gives each test its own empty folder under the
 * temp directory and deletes it afterwards. Builders make files and folders inside that folder.
 * Readers list the names a FileBrowser shows in its file and folder tables. Tests create content,
 * drive the browser, then compare Listed or FolderBar with the expected names.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "browser/file_browser.h"
#include "browser_settle.h"

namespace ZADRIX::test
{

namespace fs = std::filesystem;

// prefix followed by the number; kept out of line, which spares GCC 12 a
// false alarm about literal + std::to_string.
template <class Number> std::string Numbered(std::string prefix, Number n)
{
    prefix += std::to_string(n);
    return prefix;
}

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        // The process id and the test name keep concurrent runs and separate tests apart. Slashes
        // are replaced above so the name stays a single path component.
        dir = fs::temp_directory_path() / ("pelvonar-browser-" + std::to_string(::getpid()) + "-" + name);
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        // This resolves any links in the temp path, so dir holds its fully resolved form from here
        // on.
        dir = fs::canonical(dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Owner permissions are added throughout first, so folders a test made unreadable or
        // unwritable can still be removed. Errors land in ec instead of being thrown.
        for (auto it =
                 fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path File(const std::string& relative, const std::string& content = "x")
    {
        const fs::path p = dir / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    fs::path Folder(const std::string& relative)
    {
        const fs::path p = dir / relative;
        fs::create_directories(p);
        return p;
    }
    fs::path dir;
};

inline FileBrowser::FileItem* ItemOf(const VarTable::VarPtr& row)
{
    return FileBrowser::ItemOf(row);
}

// The names of the file table's rows, in table order.
inline std::vector<std::string> Listed(const FileBrowser& b)
{
    std::vector<std::string> names;
    for (const VarTable::VarPtr& row : b.FileTable.TopLevel())
        if (auto* item = ItemOf(row)) names.push_back(item->Name);
    return names;
}

inline std::vector<std::string> FolderBar(const FileBrowser& b)
{
    std::vector<std::string> names;
    for (const VarTable::VarPtr& row : b.FolderTable.TopLevel())
        if (row && row->RowPlane)
            names.push_back(static_cast<FileBrowser::FileFolder*>(row->RowPlane.get())->Name);
    return names;
}

} // namespace ZADRIX::test
