// Starts a private Xvfb for the tests of this program and points DISPLAY at it.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ZADRIX::test
{

class XvfbServer
{
  public:
    // screen: width x height x depth of its one screen.
    explicit XvfbServer(const char* screen = "1400x800x24")
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server starts over whenever its last client
        // leaves, and a test connecting during that is refused.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                              screen, "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c;
        while (mPid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
        {
            mDisplay = ":" + number;
            setenv("DISPLAY", mDisplay.c_str(), 1);
        }
    }
    ~XvfbServer()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    bool Running() const { return !mDisplay.empty(); }

  private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// Runs our host with the arguments (its mode first), its output thrown away;
// returns its exit status, -1 when it did not exit.
inline int RunHostCommand(const char* host, std::vector<std::string> args)
{
    args.insert(args.begin(), host);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Its editor mode on the bundle.
inline int RunHostEditor(const char* host, const char* bundle, std::vector<std::string> args)
{
    args.insert(args.begin(), {"editor", bundle});
    return RunHostCommand(host, std::move(args));
}

} // namespace ZADRIX::test
