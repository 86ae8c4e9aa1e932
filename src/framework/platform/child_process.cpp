/*
 * Starts helper programs with posix_spawnp from an argument vector, optionally with standard
 * output captured through a non-blocking pipe, and keeps each one as a Child in mChildren. Poll is
 * the only place children leave that list: it drains each pipe, reaps with waitpid(WNOHANG),
 * removes finished entries and only then calls their handlers, so a handler may start another
 * helper. The destructor closes the remaining pipes, sends SIGTERM to helpers that have a handler
 * and reaps every remaining pid on a detached thread.
 */
#include "framework/platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so that the child inherits this process's environment.
extern char** environ;

namespace ZADRIX
{

pid_t ChildProcessWatch::Spawn(const std::vector<std::string>& argv, int* outFd)
{
    if (argv.empty()) return -1;
    // The pointers point into argv's strings and stay valid for this call only; the array ends
    // with the null entry posix_spawnp needs.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (outFd)
    {
        // Both ends are close-on-exec so that neither leaks into a child; the dup2 copy that
        // becomes the child's stdout does not carry that flag, so it survives exec.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
        {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    // The helper never reads the host's standard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The child starts with default signal dispositions and an empty mask, whatever the host set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's copy of the write end is closed so that, once the child exits, reads reach end
    // of file.
    if (outFd)
    {
        close(pipeFds[1]);
        if (rc != 0)
            close(pipeFds[0]);
        else
        {
            // Non-blocking so that Drain, called from Poll, never waits for the helper.
            fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
            *outFd = pipeFds[0];
        }
    }
    // rc is the spawn's error number, not errno; every failure reaches the caller only as -1.
    return rc == 0 ? pid : -1;
}

bool ChildProcessWatch::SpawnDetached(const std::vector<std::string>& argv)
{
    // A detached helper is still tracked, with no pipe and no handler, so that Poll reaps it.
    const pid_t pid = Spawn(argv, nullptr);
    if (pid < 0) return false;
    Child c;
    c.mPid = pid;
    mChildren.push_back(std::move(c));
    return true;
}

void ChildProcessWatch::RunForOutput(const std::vector<std::string>& argv, OutputHandler handler)
{
    Child c;
    c.mHandler = std::move(handler);
    // On failure Spawn leaves mOutFd at -1, and the flag below makes the next Poll report (false,
    // "").
    c.mPid = Spawn(argv, &c.mOutFd);
    c.mFailedToStart = c.mPid < 0;
    mChildren.push_back(std::move(c));
}

void ChildProcessWatch::Drain(Child& c)
{
    if (c.mOutFd < 0) return;
    char buf[4096];
    for (;;)
    {
        // Reads until end of file (0) or until nothing more is waiting (-1 with EAGAIN); EINTR
        // retries.
        const ssize_t n = read(c.mOutFd, buf, sizeof(buf));
        if (n > 0)
        {
            // A path is all we ever read; anything longer is not a sane answer.
            if (c.mOutput.size() < 65536) c.mOutput.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

void ChildProcessWatch::Poll()
{
    std::vector<Child> finished;
    // Index loop because erasing shifts the later entries down; i advances only when nothing was
    // erased.
    for (size_t i = 0; i < mChildren.size();)
    {
        Child& c = mChildren[i];
        bool done = c.mFailedToStart;
        bool ok = false;
        if (!done)
        {
            // Draining before waitpid lets a helper that is blocked on a full pipe run on to its
            // exit.
            Drain(c);
            int status = 0;
            const pid_t r = waitpid(c.mPid, &status, WNOHANG);
            if (r == c.mPid)
            {
                done = true;
                // Only a normal exit with status 0 counts as success; a signal or a nonzero status
                // does not.
                ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                // Picks up whatever the helper wrote between the first drain and its exit.
                Drain(c);
            }
            else if (r < 0 && errno == ECHILD)
            {
                // Someone else reaped it (a host SIGCHLD handler): trust what it wrote.
                done = true;
                Drain(c);
                ok = !c.mOutput.empty();
            }
        }
        if (done)
        {
            if (c.mOutFd >= 0) close(c.mOutFd);
            c.mOutFd = -1;
            c.mFailedToStart = !ok; // reuse as the result flag
            // Moved out before the erase, which would otherwise destroy it.
            finished.push_back(std::move(c));
            mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    // Handlers run after the bookkeeping, so they may start new helpers.
    for (Child& c : finished)
    {
        if (!c.mHandler) continue;
        std::string out = c.mOutput;
        // Strips every trailing CR and LF, e.g. "/a/b\r\n" becomes "/a/b".
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        c.mHandler(!c.mFailedToStart, out);
    }
}

ChildProcessWatch::~ChildProcessWatch()
{
    std::vector<pid_t> pids;
    for (Child& c : mChildren)
    {
        if (c.mOutFd >= 0) close(c.mOutFd);
        if (c.mPid > 0)
        {
            // Dialogs die with the editor; an opener keeps running to finish its job.
            if (c.mHandler) kill(c.mPid, SIGTERM);
            pids.push_back(c.mPid);
        }
    }
    // The pids are captured by value because this object is gone when the thread runs; the
    // blocking waitpid calls never hold up the destructor.
    if (!pids.empty())
        std::thread(
            [pids]
            {
                for (pid_t p : pids)
                    waitpid(p, nullptr, 0);
            })
            .detach();
}

} // namespace ZADRIX
