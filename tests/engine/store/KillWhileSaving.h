#pragma once
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// One round of a crash test: a child process runs `save(ackFd)`, which saves
// ever newer states and writes each state's number to ackFd once its save
// returned, and never returns itself. After the first acknowledgement and a
// further `delayUs`, the child is killed with SIGKILL.
struct KilledSaver {
    int lastAcknowledged = 0; // the newest state whose save had returned
    std::string failure;      // why the round could not be run, if it could not
};

inline KilledSaver KillWhileSaving(const std::function<void(int ackFd)>& save, unsigned delayUs) {
    KilledSaver out;
    int fds[2];
    if (::pipe(fds) != 0) return {0, "no pipe"};
    const pid_t child = ::fork();
    if (child < 0) return {0, "no fork"};
    if (child == 0) {
        ::close(fds[0]);
        save(fds[1]);
        ::_exit(3); // a saver that returns is a broken test
    }
    ::close(fds[1]);
    if (::read(fds[0], &out.lastAcknowledged, sizeof out.lastAcknowledged) !=
        static_cast<ssize_t>(sizeof out.lastAcknowledged))
        out.failure = "the saver died before its first save";
    ::usleep(delayUs);
    ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) out.failure = "the saver could not be reaped";
    else if (!WIFSIGNALED(status) && out.failure.empty())
        out.failure = "the saver stopped by itself with " + std::to_string(WEXITSTATUS(status));
    for (int v = 0; ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v);) out.lastAcknowledged = v;
    ::close(fds[0]);
    return out;
}
