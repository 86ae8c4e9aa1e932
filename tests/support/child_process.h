// Tests of file permissions and of full disks, run in a child process so that
// what they change (the user, a mount, a resource limit) ends with the child.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

namespace ZADRIX::test
{

struct ChildOptions
{
    // Run as the user "nobody" when the tests run as root, so that file permissions
    // apply to the child as they do to any user; folder is then handed to that user.
    bool unprivileged = false;
    // A folder of fullBytes that is full beyond them: a small tmpfs mounted over it
    // where the child may mount one, else a limit of fullBytes on the size of every
    // file the child writes. 0: neither.
    std::size_t fullBytes = 0;
    std::filesystem::path folder;
};

// The user id the unprivileged child runs as when the tests run as root.
unsigned UnprivilegedUid();

// Runs body in a forked child with the options applied; expectations it fails are
// reported by the child. True when the child ran body to its end without failing one.
bool RunInChild(const ChildOptions& options, const std::function<void()>& body);

} // namespace ZADRIX::test
