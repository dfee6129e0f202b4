/*
 * Tests a way to end the copies of a program that run from one exact path: processesRunning finds
 * their process ids by the executable path, and endRunningProgram asks them to quit with SIGTERM,
 * sends SIGKILL when the grace time given in its second argument has passed, and returns how many
 * it ended. Each test starts its own processes with posix_spawn and reaps them with waitpid.
 */
#include "updater/runningprogram.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/testsupport.h"

// posix_spawn takes the environment explicitly; passing environ gives each child the test's own
// environment.
extern char** environ;

namespace wf {
namespace {

namespace fs = std::filesystem;

// Starts program with one argument and returns its pid; a failed spawn fails the current test and
// leaves pid at -1.
pid_t start(const fs::path& program, const char* argument) {
    std::string path = program.string();
    std::string arg = argument;
    char* argv[] = {path.data(), arg.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
}

// Waits until the kernel shows pid running program (exec has happened).
void waitUntilRunning(const fs::path& program, pid_t pid) {
    // Polls for up to about 2 seconds, 200 tries 10 ms apart, since a spawned pid may appear
    // before its exec has taken effect.
    for (int i = 0; i < 200; ++i) {
        auto found = processesRunning(program);
        if (std::find(found.begin(), found.end(), pid) != found.end()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "process " << pid << " never showed up";
}

class RunningProgram : public test::TempHome {};

TEST_F(RunningProgram, OnlyTheProgramOfThisFolderIsAskedToQuit) {
    // Two copies of one executable under the same name, in this folder and in another.
    const fs::path other = test::makeTempDir("wordfern-other-");
    const fs::path ours = home() / "wordfern";
    const fs::path theirs = other / "wordfern";
    // Both copies are /bin/sleep under the same file name, so only their folders tell them apart.
    fs::copy_file("/bin/sleep", ours);
    fs::copy_file("/bin/sleep", theirs);
    const pid_t mine = start(ours, "30");
    const pid_t unrelated = start(theirs, "30");
    waitUntilRunning(ours, mine);
    waitUntilRunning(theirs, unrelated);

    EXPECT_EQ(endRunningProgram(ours, 5000), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(mine, &status, 0), mine);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // The other copy still runs.
    EXPECT_EQ(::waitpid(unrelated, &status, WNOHANG), 0);

    ::kill(unrelated, SIGKILL);
    ::waitpid(unrelated, &status, 0);
    fs::remove_all(other);
}

TEST_F(RunningProgram, AProgramThatIgnoresTheRequestIsEndedAfterTheGraceTime) {
    const fs::path ours = home() / "wordfern";
    test::writeBytes(ours, "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.05; done\n");
    fs::permissions(ours, fs::perms::owner_all);
    // A script runs as its interpreter: the stubborn program is a copy of the shell.
    const fs::path shell = home() / "stubborn";
    // The stubborn process's executable is the copied shell, not the script, so the shell copy's
    // path is what the test looks up and ends.
    fs::copy_file("/bin/sh", shell);
    std::string path = shell.string();
    std::string script = ours.string();
    char* argv[] = {path.data(), script.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    waitUntilRunning(shell, pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the trap is set

    // With 300 as the grace time, the trapped TERM is ignored, and the exit by SIGKILL shows the
    // program was ended after that time.
    EXPECT_EQ(endRunningProgram(shell, 300), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(RunningProgram, NothingRunningIsNothingEnded) {
    // With nothing started, no process matches the path and nothing is ended.
    EXPECT_EQ(endRunningProgram(home() / "wordfern", 100), 0);
    EXPECT_TRUE(processesRunning(home() / "wordfern").empty());
}

}  // namespace
}  // namespace wf
