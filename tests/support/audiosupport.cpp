/*
 * Helpers for tests that use GStreamer: a polling wait with a deadline, a runner that plays a
 * gst-launch pipeline until it ends or fails, and an MP3 maker built on that runner.
 */
#include "tests/support/audiosupport.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/gstreamer.h"

namespace wf::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    // The condition is polled every 20 ms; one last check after the deadline still counts a
    // condition that came true during the final sleep.
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

void runPipeline(const std::string& description) {
    // ASSERT_TRUE only returns from this void helper, so a caller must check for a fatal failure
    // itself.
    ASSERT_TRUE(ensureGstreamer());
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    ASSERT_TRUE(pipeline && !error) << description;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A missing message after 30 s counts as failure, just like an error message.
    const bool ended = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done) gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // The assertion comes after every reference is released, so the failure path leaks nothing.
    ASSERT_TRUE(ended) << description;
}

void encodeMp3(const std::filesystem::path& path, int buffers) {
    // Each buffer holds 1102 samples at 44100 Hz, about 25 ms, so 40 buffers make about one
    // second.
    runPipeline("audiotestsrc num-buffers=" + std::to_string(buffers) +
                " samplesperbuffer=1102 ! audio/x-raw,rate=44100,channels=1 ! "
                "audioconvert ! lamemp3enc target=bitrate cbr=true bitrate=64 ! "
                "filesink location=\"" +
                path.string() + "\"");
}

}  // namespace wf::test
