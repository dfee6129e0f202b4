/*
 * Tests runProcess through a /bin/sh helper. It checks the captured standard output bytes, the
 * exit status, added environment variables and a program that cannot start. It also checks how a
 * stop request or a timeout ends a helper that keeps running. Each call returns a ProcessResult,
 * and the tests read its started, exited, exitStatus and output fields afterwards.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace wf {
namespace {

using namespace std::chrono_literals;

// Runs the script with sh -c so each case can be written as one shell line. The 20 second default
// is far longer than any script here needs, apart from the ones that are meant to hang.
ProcessResult shell(const std::string& script, std::stop_token stop = {},
                    std::chrono::milliseconds timeout = 20s,
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
    return runProcess("/bin/sh", {"-c", script}, environment, stop, timeout);
}

TEST(Process, OutputExitStatusAndEnvironment) {
    // The embedded NUL checks that output is kept as raw bytes and not cut at the first zero byte.
    // What goes to stderr is not part of output.
    ProcessResult printed = shell("printf 'a\\0b'; echo err >&2");
    EXPECT_TRUE(printed.succeeded());
    EXPECT_EQ(printed.output, std::string("a\0b", 3)) << "bytes as written, without stderr";

    ProcessResult failed = shell("exit 3");
    EXPECT_TRUE(failed.exited);
    EXPECT_EQ(failed.exitStatus, 3);
    EXPECT_FALSE(failed.succeeded());

    EXPECT_EQ(shell("printf %s \"$WF_TEST_VALUE\"", {}, 20s, {{"WF_TEST_VALUE", "值 1"}}).output,
              "值 1");
    // A path that cannot be executed reports started as false instead of giving an exit status.
    EXPECT_FALSE(runProcess("/nonexistent/helper", {}, {}, {}, 20s).started);
}

TEST(Process, AStopOrTheTimeOutEndsAHelperThatHangs) {
    std::stop_source stop;
    // std::async runs the helper on its own thread, so this thread can request the stop while the
    // helper is still running.
    auto stopped = std::async(std::launch::async, [&] { return shell("printf x; sleep 60", stop.get_token()); });
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    // Without the stop the helper would run for a minute.
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready);
    ProcessResult result = stopped.get();
    // Started but not exited: the helper was ended from outside instead of finishing.
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.output, "") << "what it wrote so far is dropped";

    // No stop token is given here, so only the 200 ms timeout can end the helper.
    auto timedOut = std::async(std::launch::async, [] { return shell("sleep 60", {}, 200ms); });
    ASSERT_EQ(timedOut.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(timedOut.get().exited);
}

}  // namespace
}  // namespace wf
