// Start-up of wordfern with 50 registered users against a minimal Qt Widgets program, as
// whole processes: time from start until the first window has painted (each program says
// "shown" on standard output once its first paint is done), the time until it has left as well,
// and the peak resident memory of that start. Also the start with today's daily sentence kept
// while the network check runs against a slow server.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "online/dailysentence.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "platform/profile.h"
#include "tests/support/dailypages.h"
#include "tests/support/loopbackserver.h"

extern char** environ;

namespace {

bool g_workFolderMade = false;

std::filesystem::path workFolder() {
    static std::filesystem::path folder = [] {
        g_workFolderMade = true;
        auto dir = std::filesystem::temp_directory_path() /
                   ("wordfern-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "home");
        std::string ini = "[settings]\r\ndefault=user1\r\n";
        for (int i = 1; i <= 50; ++i) {
            ini += "[user" + std::to_string(i) + "]\r\nclass=四级词汇" + std::to_string(i) +
                   "\r\ngrade=3.12\r\nstudy=2.1\r\nwords=20\r\n";
        }
        wf::writeFileAtomically(dir / "home" / "sc.ini", wf::encodeGb18030(ini));
        // The program needs no data/ to start; one stamped with the shipped version keeps it
        // from copying any, as at every start after the first.
        std::filesystem::create_directories(dir / "home" / "data");
        std::filesystem::copy_file(WF_SHIPPED_MANIFEST, dir / "home" / "data" / "manifest.sha256",
                                   std::filesystem::copy_options::overwrite_existing);
        return dir;
    }();
    return folder;
}

void runProgram(benchmark::State& state, std::vector<std::string> arguments) {
    // A private runtime folder of its own keeps the single-instance guard apart from a running
    // Wordfern.
    std::filesystem::create_directories(workFolder() / "run");
    std::filesystem::permissions(workFolder() / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (workFolder() / "run").c_str(), 1);
    // On a display when there is one (scripts/bench provides Xvfb), else off screen.
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    long peakKb = 0;
    double cpuMs = 0;
    double untilExitMs = 0;
    for (auto _ : state) {
        int shownPipe[2];
        if (pipe2(shownPipe, O_CLOEXEC) != 0) {
            state.SkipWithError("cannot make a pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, shownPipe[1], STDOUT_FILENO);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(shownPipe[1]);
        if (spawned != 0) {
            ::close(shownPipe[0]);
            state.SkipWithError("cannot start the program");
            return;
        }
        std::string said;
        char buffer[256];
        ssize_t got = 0;
        while (said.find("shown\n") == std::string::npos &&
               (got = ::read(shownPipe[0], buffer, sizeof buffer)) > 0) {
            said.append(buffer, static_cast<size_t>(got));
        }
        const auto shown = std::chrono::steady_clock::now();
        ::close(shownPipe[0]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const auto left = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        untilExitMs += std::chrono::duration<double, std::milli>(left - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            said.find("shown\n") == std::string::npos) {
            state.SkipWithError("the program failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
        cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    state.counters["until_exit_ms"] = untilExitMs / static_cast<double>(state.iterations());
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKb) / 1024.0;
    // CPU time is steadier than wall time on a machine that others share.
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}

// Today's sentence is kept, so it shows at once; the salon's network check and the daily
// sentence's services are on a loopback server that takes two seconds to answer, so the check
// is still running when the window paints (and is stopped when the program leaves).
void BM_WordfernDailySentenceKept(benchmark::State& state) {
    wf::test::LoopbackServer server;
    wf::test::Reply slow{200, "<html>百度一下</html>"};
    slow.delayMs = 2000;
    server.on("/probe", slow);
    const std::filesystem::path home = workFolder() / "daily";
    std::filesystem::create_directories(home / "data");
    std::filesystem::copy_file(WF_SHIPPED_MANIFEST, home / "data" / "manifest.sha256",
                               std::filesystem::copy_options::overwrite_existing);
    wf::writeFileAtomically(home / "sc.ini", wf::encodeGb18030("[settings]\r\ndefault=\r\n"));
    const std::filesystem::path services = home / "data" / "services.ini";
    wf::profileWrite(services, "probe", "address", server.url("/probe"));
    wf::profileWrite(services, "probe", "marker", "百度一下");
    std::string base = server.url("/");
    base.pop_back();
    wf::profileWrite(services, "iciba_daily", "address", base);
    const std::string today = wf::TodayText(wf::SystemClock());
    std::filesystem::create_directories(home / "temp" / "daily");
    wf::writeFileAtomically(home / "temp" / "daily" / (today + ".ht"),
                            wf::encodeGb18030(wf::test::keptAnswer(today)));
    runProgram(state, {WF_WORDFERN_EXE, "--home", home.string(), "--quit-when-shown"});
}

void BM_MinimalQtWindow(benchmark::State& state) {
    runProgram(state, {WF_MINIMAL_WINDOW_EXE});
}

// The same with a Chinese caption: it pays for the fallback to a CJK font, as Wordfern must.
void BM_MinimalQtWindowChinese(benchmark::State& state) {
    runProgram(state, {WF_MINIMAL_WINDOW_EXE, "欢迎使用"});
}

void BM_WordfernFiftyUsers(benchmark::State& state) {
    runProgram(state,
               {WF_WORDFERN_EXE, "--home", (workFolder() / "home").string(), "--quit-when-shown"});
}

BENCHMARK(BM_MinimalQtWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);
BENCHMARK(BM_MinimalQtWindowChinese)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);
BENCHMARK(BM_WordfernFiftyUsers)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);
BENCHMARK(BM_WordfernDailySentenceKept)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_workFolderMade) {
        std::error_code ignored;
        std::filesystem::remove_all(workFolder(), ignored);
    }
    return 0;
}
