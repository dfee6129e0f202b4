/*
 * Checks downloadBytes against a local loopback server: a body comes back only for a successful
 * status, and an empty string stands for an error status, an unknown path or a transfer ended by a
 * stop token.
 */
#include "online/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/support/loopbackserver.h"

namespace wf {
namespace {

TEST(Download, BodiesOfSuccessfulAnswersOnly) {
    test::LoopbackServer server;
    server.on("/a.mp3", {200, "ID3 bytes", "audio/mpeg"});
    server.on("/gone", {500, "error page"});
    EXPECT_EQ(downloadBytes(server.url("/a.mp3"), {}), "ID3 bytes");
    EXPECT_EQ(downloadBytes(server.url("/gone"), {}), "");
    EXPECT_EQ(downloadBytes(server.url("/missing"), {}), "");
}

TEST(Download, AStopRequestEndsATransferThatHangs) {
    test::LoopbackServer server;
    server.on("/hang", {.hang = true});
    std::stop_source stop;
    auto body = std::async(std::launch::async,
                           [&] { return downloadBytes(server.url("/hang"), stop.get_token()); });
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.request_stop();
    // Without the stop the transfer would wait for the stall time-out, a minute.
    ASSERT_EQ(body.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(body.get(), "");
}

}  // namespace
}  // namespace wf
