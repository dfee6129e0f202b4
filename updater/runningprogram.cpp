/*
 * Finds this user's processes whose /proc/PID/exe link names the given program, resolved with
 * weakly_canonical, and ends them. Each match is held through a pidfd and checked again before any
 * signal. It is asked to quit with SIGTERM and killed with SIGKILL when polling the pidfd shows it
 * still alive after graceMs.
 */
#include "updater/runningprogram.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace wf {
namespace {

// The executable of pid, as the kernel names it ("PATH (deleted)" once replaced on disk).
std::string executableOf(pid_t pid) {
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/exe", ec);
    // An unreadable link, as for a process that has ended meanwhile, gives an empty name.
    return ec ? std::string() : link.string();
}

bool sameUser(pid_t pid) {
    struct stat info {};
    // The owner of the /proc/PID directory is compared with this process's real user id.
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 &&
           info.st_uid == ::getuid();
}

bool runs(pid_t pid, const std::string& program) {
    const std::string exe = executableOf(pid);
    // The " (deleted)" form is accepted so that a copy still running after its file was replaced
    // on disk is found too.
    return sameUser(pid) && (exe == program || exe == program + " (deleted)");
}

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool pidfdSignal(int fd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0;
}

bool waitForEnd(int fd, int timeoutMs) {
    pollfd watch{fd, POLLIN, 0};
    // A pidfd turns readable when its process ends; a result of 0 (timeout) or -1 (error) both
    // count as not ended.
    return ::poll(&watch, 1, timeoutMs) > 0;
}

}  // namespace

std::vector<pid_t> processesRunning(const std::filesystem::path& program) {
    std::vector<pid_t> found;
    std::error_code ec;
    // Resolved so that it compares with the fully resolved path the kernel gives for
    // /proc/PID/exe.
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(program, ec);
    if (ec) return found;
    for (const auto& item : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = item.path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (pid == ::getpid()) continue;
        if (runs(pid, wanted.string())) found.push_back(pid);
    }
    return found;
}

int endRunningProgram(const std::filesystem::path& program, int graceMs) {
    std::error_code ec;
    const std::string wanted = std::filesystem::weakly_canonical(program, ec).string();
    int ended = 0;
    for (pid_t pid : processesRunning(program)) {
        // A process handle, checked again after it is held, so that a number reused by another
        // process in between is never signalled.
        const int fd = pidfdOpen(pid);
        if (fd < 0) continue;
        // The count covers every process that took SIGTERM, whether it then quit within graceMs or
        // had to be killed; the outcome of the last 2000 ms wait is not looked at.
        if (runs(pid, wanted) && pidfdSignal(fd, SIGTERM)) {
            ++ended;
            if (!waitForEnd(fd, graceMs)) {
                pidfdSignal(fd, SIGKILL);
                waitForEnd(fd, 2000);
            }
        }
        ::close(fd);
    }
    return ended;
}

}  // namespace wf
