// Helper programs (xdg-open, dialog helpers) started with an argument vector, never
// through a shell, and reaped without touching the host's SIGCHLD handling.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZADRIX
{

class ChildProcessWatch
{
  public:
    using OutputHandler = std::function<void(bool exitedOk, const std::string& stdoutText)>;

    ChildProcessWatch() = default;
    // Ends running helpers (SIGTERM) and reaps them on a background thread.
    ~ChildProcessWatch();
    ChildProcessWatch(const ChildProcessWatch&) = delete;
    ChildProcessWatch& operator=(const ChildProcessWatch&) = delete;

    // Starts argv[0] from PATH; false when it could not be started.
    bool SpawnDetached(const std::vector<std::string>& argv);
    // Starts argv[0] and, in a later Poll after it exits, hands its standard output
    // (one trailing newline removed) to `handler`. A helper that cannot start reports
    // (false, "") from the next Poll.
    void RunForOutput(const std::vector<std::string>& argv, OutputHandler handler);
    // Reaps finished helpers and delivers results; never blocks.
    void Poll();
    int Running() const { return static_cast<int>(mChildren.size()); }

  private:
    struct Child
    {
        pid_t mPid = -1;
        int mOutFd = -1;
        std::string mOutput;
        OutputHandler mHandler;
        bool mFailedToStart = false;
    };

    static pid_t Spawn(const std::vector<std::string>& argv, int* outFd);
    static void Drain(Child& c);

    std::vector<Child> mChildren;
};

} // namespace ZADRIX
