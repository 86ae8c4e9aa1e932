/*
 * Runs a test body in a forked child that changes process-wide things: a private tmpfs mount, a
 * file-size limit, or the user. These changes vanish when the child exits. The parent learns the
 * outcome only from the exit status, which the child sets from gtest's failure state.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZADRIX::test
{
namespace
{
// A private copy of the mount table, with a small tmpfs over folder; false where
// the child may not mount (no privilege, no user namespaces).
bool MountSmallFileSystem(const std::filesystem::path& folder, std::size_t bytes)
{
    // The new mount namespace and the recursive private propagation keep the tmpfs out of the
    // parent's mount table.
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

void LimitFileSize(std::size_t bytes)
{
    // Writes past the limit then fail with EFBIG instead of ending the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "setrlimit";
}

gid_t UnprivilegedGid()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

void BecomeNobody(const std::filesystem::path& folder)
{
    const uid_t uid = UnprivilegedUid();
    const gid_t gid = UnprivilegedGid();
    // The folder is handed over first, while the process is still root.
    if (!folder.empty() && ::chown(folder.c_str(), uid, gid) != 0) ADD_FAILURE() << "chown " << folder;
    // Groups and gid are dropped before the uid, because once setuid succeeds they can no longer
    // be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ADD_FAILURE() << "setuid";
}
} // namespace

unsigned UnprivilegedUid()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

bool RunInChild(const ChildOptions& options, const std::function<void()>& body)
{
    // Output still buffered before the fork would otherwise be written once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0)
    {
        if (options.fullBytes > 0 && !MountSmallFileSystem(options.folder, options.fullBytes))
            LimitFileSize(options.fullBytes);
        // This runs after the mount, which needs privilege.
        if (options.unprivileged && ::getuid() == 0) BecomeNobody(options.folder);
        try
        {
            body();
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "uncaught exception: " << e.what();
        }
        // The child flushes by hand because _exit ends it without flushing stdio buffers.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // Waits through interrupted calls.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    // A child killed by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ZADRIX::test
