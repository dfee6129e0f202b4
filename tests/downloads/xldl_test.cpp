// libxldl.so through its loader and the record wrappers, against a loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "downloads/downloadengine.h"
#include "downloads/taskrecords.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using namespace std::chrono_literals;

// Byte i is (i * 7 + seed) mod 256, so each test can rebuild the exact expected body and different
// seeds give different bodies; e.g. size 3 with seed 0 gives bytes 0, 7 and 14.
std::string bodyOf(std::size_t size, int seed = 0) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + seed) % 256);
    return body;
}

// Each test gets its own temporary download folder and one engine loaded from the WF_XLDL_PATH
// library, initialised before the test body runs.
class XldlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = test::makeTempDir("xldl");
        // A library that failed to load makes every engine call answer zero (see
        // AMissingLibraryAnswersZeroEverywhere), so the test stops here instead of failing
        // confusingly further down.
        ASSERT_TRUE(m_engine.loaded());
        m_engine.XL_Init();
    }
    // Removes the folder with everything the tasks left in it, .part files included, so one test
    // never sees another's files.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Builds the parameter record, creates the task and starts it, checking each step; the id is
    // returned even when a check fails, so the caller's wait still runs and reports the state.
    std::uint32_t start(const std::string& url, const std::string& name, bool resume = true) {
        TaskParamWrapper param;
        EXPECT_TRUE(param.Create(url, name, m_folder.string(), {}, {}, false, false, resume));
        // A task id of 0 is the engine's answer for a refused record, as
        // UnknownTasksAndBadRecordsAnswerZero shows.
        std::uint32_t task = m_engine.XL_CreateTask(param.Pointer());
        EXPECT_NE(task, 0u);
        // XL_StartTask answers 1 when the task starts and 0 for an id it does not know.
        EXPECT_EQ(m_engine.XL_StartTask(task), 1);
        return task;
    }

    // Queries with a short pause until stat is 1, 2 or 4; gives up after a while.
    TaskInfoWrapper waitForEnd(std::uint32_t task, std::chrono::milliseconds limit = 10s) {
        // Each record in this file is Created before its Pointer is handed to the engine.
        TaskInfoWrapper info;
        info.Create();
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // A zero answer leaves the record as it was, so a failed query just tries again; when
            // the limit passes, the last record read is returned, which may still be the freshly
            // created one.
            if (m_engine.XL_QueryTaskInfoEx(task, info.Pointer())) {
                int stat = info.stat();
                if (stat == kTaskFailed || stat == kTaskStopped || stat == kTaskComplete) break;
            }
            // With the 10 s default and a 2 ms pause this is at most about 5000 queries, and the
            // loop does not spin.
            std::this_thread::sleep_for(2ms);
        }
        return info;
    }

    std::filesystem::path m_folder;
    // Built after m_folder, following declaration order.
    DownloadEngine m_engine{WF_XLDL_PATH};
};

TEST_F(XldlTest, AWholeFileArrivesUnderItsName) {
    test::LoopbackServer server;
    const std::string body = bodyOf(20000);
    server.on("/a.mp3", {200, body, "audio/mpeg"});
    TaskInfoWrapper info = waitForEnd(start(server.url("/a.mp3"), "unit1.mp3"));
    EXPECT_EQ(info.stat(), kTaskComplete);
    EXPECT_EQ(info.fail_code(), 0);
    EXPECT_EQ(info.szFilename(), "unit1.mp3");
    EXPECT_EQ(info.nTotalSize(), 20000);
    EXPECT_EQ(info.nTotalDownload(), 20000);
    // Exact float equality: the test expects a finished task to report exactly 1.0.
    EXPECT_EQ(info.fPercent(), 1.0f);
    EXPECT_GT(info.nSpeed(), 0);
    EXPECT_TRUE(info.bIsOriginUsable());
    EXPECT_TRUE(test::readBytes(m_folder / "unit1.mp3") == body);
    // A finished download must leave no .part file beside the result.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "unit1.mp3.part"));
}

TEST_F(XldlTest, ErrorAnswersFailWithTheirStatusAndLeaveNoFile) {
    test::LoopbackServer server;
    server.on("/gone.mp3", {410, "gone for good", "text/plain"});
    // No reply is registered for /missing.mp3, and the test expects 404 for it; both rounds use
    // the name unit2.mp3, so the second also checks that the first left nothing behind.
    for (const char* path : {"/missing.mp3", "/gone.mp3"}) {
        TaskInfoWrapper info = waitForEnd(start(server.url(path), "unit2.mp3"));
        EXPECT_EQ(info.stat(), kTaskFailed) << path;
        EXPECT_EQ(info.fail_code(), std::string(path) == "/gone.mp3" ? 410 : 404) << path;
        EXPECT_FALSE(std::filesystem::exists(m_folder / "unit2.mp3")) << path;
        EXPECT_FALSE(std::filesystem::exists(m_folder / "unit2.mp3.part")) << path;
    }
}

TEST_F(XldlTest, AHalfDownloadNeverLooksCompleteAndIsResumedLater) {
    const std::string body = bodyOf(50000, 3);
    {
        test::LoopbackServer server;
        // cutBodyAt 20000 serves only the first 20000 of the 50000 bytes, yet the task learns the
        // full total, as the nTotalSize check below shows.
        test::Reply cut{200, body, "audio/mpeg"};
        cut.cutBodyAt = 20000;
        server.on("/a.mp3", cut);
        TaskInfoWrapper info = waitForEnd(start(server.url("/a.mp3"), "unit4.mp3"));
        EXPECT_EQ(info.stat(), kTaskFailed);
        EXPECT_EQ(info.nTotalSize(), 50000);
        EXPECT_LT(info.nTotalDownload(), 50000);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "unit4.mp3"));
        EXPECT_TRUE(std::filesystem::exists(m_folder / "unit4.mp3.part"));

        // The same address again, now answered whole: only the rest is asked for.
        server.on("/a.mp3", {200, body, "audio/mpeg"});
        // With the log cleared, the single request counted below can only be the resumed one.
        server.clearRequests();
        info = waitForEnd(start(server.url("/a.mp3"), "unit4.mp3"));
        EXPECT_EQ(info.stat(), kTaskComplete);
        EXPECT_EQ(info.nTotalSize(), 50000);
        EXPECT_EQ(info.nTotalDownload(), 50000);
        ASSERT_EQ(server.requests().size(), 1u);
        // The Range start equals the bytes already kept in the .part file, 20000 here, so only
        // bytes 20000 to 49999 are sent again.
        EXPECT_EQ(server.requests()[0].header("Range").value_or(""), "bytes=20000-");
        EXPECT_TRUE(test::readBytes(m_folder / "unit4.mp3") == body);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "unit4.mp3.part"));
    }
    // Without resume a part file is started over.
    test::writeBytes(m_folder / "unit5.mp3.part", "stale bytes");
    // A fresh server: the one above was destroyed at the end of its block.
    test::LoopbackServer server;
    server.on("/b.mp3", {200, body, "audio/mpeg"});
    // resume is false, so the 11 stale bytes must not end up in the result, which the byte
    // comparison below checks.
    EXPECT_EQ(waitForEnd(start(server.url("/b.mp3"), "unit5.mp3", false)).stat(), kTaskComplete);
    EXPECT_TRUE(test::readBytes(m_folder / "unit5.mp3") == body);
}

TEST_F(XldlTest, AHangingServerKeepsTheTaskRunningUntilTheStallLimit) {
    test::LoopbackServer server;
    test::Reply hang;
    hang.hang = true;
    server.on("/slow.mp3", hang);
    // A transfer that receives nothing for a second fails, so the hang is seen quickly.
    setenv("XLDL_STALL_SECONDS", "1", 1);
    std::uint32_t task = start(server.url("/slow.mp3"), "unit6.mp3");
    unsetenv("XLDL_STALL_SECONDS");
    // 300 ms is well under the 1 s stall limit, so this wait runs out and returns the record of a
    // task still running.
    TaskInfoWrapper info = waitForEnd(task, 300ms);
    EXPECT_NE(info.stat(), kTaskComplete);
    EXPECT_NE(info.stat(), kTaskFailed);
    // The connection to the hanging server still counts as one source in use.
    EXPECT_EQ(info.nSrcUsing(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "unit6.mp3"));
    // The server still hangs: the task gives up on its own and no file appears.
    info = waitForEnd(task);
    EXPECT_EQ(info.stat(), kTaskFailed);
    EXPECT_EQ(info.fail_code(), 1000 + 28);  // libcurl's time-out
    EXPECT_FALSE(std::filesystem::exists(m_folder / "unit6.mp3"));
}

// One link must not fill the learner's disk, nor reach anything but the web: a body past the size
// limit fails and leaves nothing, and other schemes are refused, also behind a redirect.
TEST_F(XldlTest, LimitsAndSchemesKeepATaskToAWebRecording) {
    test::LoopbackServer server;
    // 3 << 20 is 3145728 bytes, more than three times the 1000000-byte limit set next.
    server.on("/endless.mp3", {200, bodyOf(3 << 20), "audio/mpeg"});
    setenv("XLDL_MAX_BYTES", "1000000", 1);
    std::uint32_t task = start(server.url("/endless.mp3"), "big.mp3");
    unsetenv("XLDL_MAX_BYTES");
    TaskInfoWrapper info = waitForEnd(task);
    EXPECT_EQ(info.stat(), kTaskFailed);
    EXPECT_EQ(info.fail_code(), 3);  // too large
    EXPECT_FALSE(std::filesystem::exists(m_folder / "big.mp3"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "big.mp3.part"));

    // A disk without room for a whole recording and the reserve: nothing is asked for.
    server.on("/word.mp3", {200, bodyOf(4000), "audio/mpeg"});
    setenv("XLDL_RESERVE_BYTES", "4611686018427387904", 1);  // 4 EiB: no disk has that free
    task = start(server.url("/word.mp3"), "word.mp3");
    unsetenv("XLDL_RESERVE_BYTES");
    info = waitForEnd(task);
    EXPECT_EQ(info.stat(), kTaskFailed);
    EXPECT_EQ(info.fail_code(), 5);  // no space
    EXPECT_FALSE(std::filesystem::exists(m_folder / "word.mp3"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "word.mp3.part"));

    const std::filesystem::path secret = m_folder / "secret.txt";
    test::writeBytes(secret, "not for the web");
    // The redirect leads to a file URL, so following it would copy the local file into the
    // download folder.
    server.on("/to-file.mp3", {302, "", "text/html", {{"Location", "file://" + secret.string()}}});
    const struct {
        std::string url;
        const char* name;
    } refused[] = {{"file://" + secret.string(), "copied.mp3"},
                   {server.url("/to-file.mp3"), "redirected.mp3"},
                   {"dict://127.0.0.1:" + std::to_string(server.port()) + "/x", "dict.mp3"}};
    // Every refused task must fail and leave no file under its name.
    for (const auto& r : refused) {
        info = waitForEnd(start(r.url, r.name));
        EXPECT_EQ(info.stat(), kTaskFailed) << r.url;
        EXPECT_FALSE(std::filesystem::exists(m_folder / r.name)) << r.url;
    }
    // Of the five tasks in this test, only the oversized one and the redirect reach the server:
    // the no-room task asks for nothing, and file and dict never use HTTP, hence two requests.
    EXPECT_EQ(server.requests().size(), 2u)
        << "the dict request never reached the port, nor the one without room";
}

// All sixty tasks are started before any is waited on, so they run together; each has its own size
// 5000 + i and seed i, so a crossed body or file name shows in the comparison.
TEST_F(XldlTest, ManyTasksRunAtOnce) {
    test::LoopbackServer server;
    constexpr int kTasks = 60;
    std::vector<std::uint32_t> tasks;
    for (int i = 1; i <= kTasks; ++i) {
        server.on("/w" + std::to_string(i), {200, bodyOf(5000 + i, i), "audio/mpeg"});
    }
    for (int i = 1; i <= kTasks; ++i) {
        tasks.push_back(start(server.url("/w" + std::to_string(i)), "unit" + std::to_string(i) + ".mp3"));
    }
    for (int i = 1; i <= kTasks; ++i) {
        // Waiting in order is enough: a task that is already done is reported at its first query.
        EXPECT_EQ(waitForEnd(tasks[i - 1]).stat(), kTaskComplete) << i;
        EXPECT_TRUE(test::readBytes(m_folder / ("unit" + std::to_string(i) + ".mp3")) ==
                    bodyOf(5000 + i, i))
            << i;
    }
}

TEST_F(XldlTest, UnknownTasksAndBadRecordsAnswerZero) {
    TaskInfoWrapper info;
    info.Create();
    // A marker in stat shows whether the failed query below wrote to the record.
    info.stat(77);
    EXPECT_EQ(m_engine.XL_QueryTaskInfoEx(0xFFFFFFF0u, info.Pointer()), 0);
    EXPECT_EQ(info.stat(), 77);  // left as it was
    EXPECT_EQ(m_engine.XL_StartTask(0xFFFFFFF0u), 0);
    EXPECT_EQ(m_engine.XL_CreateTask(nullptr), 0u);
    // Each case breaks one rule (empty URL, empty name, a name with a folder part, the name "..",
    // empty folder), and every one must be refused at creation with 0.
    struct Case {
        const char* url;
        const char* name;
        const char* folder;
    } cases[] = {
        {"", "a.mp3", "/tmp"},
        {"http://127.0.0.1:1/", "", "/tmp"},
        {"http://127.0.0.1:1/", "sub/a.mp3", "/tmp"},
        {"http://127.0.0.1:1/", "..", "/tmp"},
        {"http://127.0.0.1:1/", "a.mp3", ""},
    };
    for (const Case& c : cases) {
        TaskParamWrapper param;
        param.Create(c.url, c.name, c.folder);
        EXPECT_EQ(m_engine.XL_CreateTask(param.Pointer()), 0u) << c.url << " " << c.name;
    }
    // A folder that cannot be made fails the task, not the program.
    TaskParamWrapper param;
    // A folder under /proc cannot be created; creation and start still succeed, and the error
    // arrives later as a failed task.
    param.Create("http://127.0.0.1:1/", "a.mp3", "/proc/no/such/folder");
    std::uint32_t task = m_engine.XL_CreateTask(param.Pointer());
    ASSERT_NE(task, 0u);
    EXPECT_EQ(m_engine.XL_StartTask(task), 1);
    EXPECT_EQ(waitForEnd(task).stat(), kTaskFailed);
}

// An engine loaded from a path that does not exist reports unloaded, and every call then answers
// zero.
TEST(DownloadEngine, AMissingLibraryAnswersZeroEverywhere) {
    DownloadEngine engine(std::filesystem::path("/nonexistent/libxldl.so"));
    EXPECT_FALSE(engine.loaded());
    TaskParamWrapper param;
    param.Create("http://127.0.0.1:1/", "a.mp3", "/tmp");
    EXPECT_EQ(engine.XL_Init(), 0);
    EXPECT_EQ(engine.XL_CreateTask(param.Pointer()), 0u);
    EXPECT_EQ(engine.XL_StartTask(1), 0);
}

// A C program that builds both records by hand from their byte offsets.
TEST(XldlCInterface, RecordsBuiltByHandFromTheirOffsets) {
    test::LoopbackServer server;
    std::string body(3000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
    server.on("/file.bin", {200, body, "application/octet-stream"});
    std::filesystem::path folder = test::makeTempDir("xldl-c");
    // The command passes the library path, the server's base URL and a fresh folder; " "
    // WF_XLDL_PATH " " is joined by literal concatenation, so WF_XLDL_PATH must expand to a string
    // literal.
    std::string command = std::string(WF_XLDL_C_TEST) + " " WF_XLDL_PATH " " + server.url("") +
                          " " + folder.string();
    // std::system answers 0 only when the program ran and exited with status 0; any other answer
    // fails the test and prints the command.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wf
