/*
 * Plays one whole in-memory WAV file at a time through a GStreamer pipeline of appsrc, wavparse,
 * audioconvert, audioresample and the project's sink. play() tears down any previous pipeline and
 * builds a new one. It pushes a copy of the bytes followed by end-of-stream, then waits for the
 * pipeline to reach playing. isPlaying() polls the bus for end or error and releases the pipeline
 * when either has come. m_mutex guards m_pipeline across every entry point, stopLocked() is the
 * one teardown path, and the free functions share a single process-wide player.
 */
#include "platform/audio/waveplayer.h"

#include <cstdint>

#include "platform/audio/gstapi.h"

#include "platform/audio/gstreamer.h"

namespace wf {
namespace {

constexpr int kStartTimeoutMs = 3000;

// 44 bytes is the smallest canonical header; waveLengthMs relies on this check so that its read of
// bytes 28 to 31 and its subtraction of 44 stay in range.
bool looksLikeWave(std::string_view bytes) {
    return bytes.size() >= 44 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

// If any element failed, the others are still floating; ref_sink then unref turns each floating
// reference into a held one and drops it. Once added, the elements belong to the bin, so a failed
// link only unrefs the pipeline.
GstElement* makePipeline() {
    GstElement* pipeline = gst().pipeline_new(nullptr);
    GstElement* source = gst().element_factory_make("appsrc", "source");
    GstElement* parse = gst().element_factory_make("wavparse", nullptr);
    GstElement* convert = gst().element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst().element_factory_make("audioresample", nullptr);
    GstElement* sink = createAudioSink();
    if (!pipeline || !source || !parse || !convert || !resample || !sink) {
        for (GstElement* e : {source, parse, convert, resample, sink}) {
            if (e) gst().object_unref(gst().object_ref_sink(e));
        }
        if (pipeline) gst().object_unref(pipeline);
        return nullptr;
    }
    gst().bin_add_many(GST_BIN(pipeline), source, parse, convert, resample, sink, nullptr);
    if (!gst().element_link_many(source, parse, convert, resample, sink, nullptr)) {
        gst().object_unref(pipeline);
        return nullptr;
    }
    // The source carries an undecoded file, so its segment is counted in bytes rather than time.
    gst().object_set(source, "format", GST_FORMAT_BYTES, nullptr);
    return pipeline;
}

}  // namespace

WavePlayer::~WavePlayer() {
    stop();
}

void WavePlayer::stopLocked() {
    if (!m_pipeline) return;
    gst().element_set_state(m_pipeline, GST_STATE_NULL);
    gst().object_unref(m_pipeline);
    m_pipeline = nullptr;
}

void WavePlayer::stop() {
    std::lock_guard lock(m_mutex);
    stopLocked();
}

bool WavePlayer::play(std::string_view wavBytes) {
    std::lock_guard lock(m_mutex);
    // The previous sound stops even when the new data is rejected below.
    stopLocked();
    if (!looksLikeWave(wavBytes) || !ensureGstreamer()) return false;
    GstElement* pipeline = makePipeline();
    if (!pipeline) return false;
    m_pipeline = pipeline;

    // The source is found by the name given in makePipeline; bin_get_by_name returns a new
    // reference, which is dropped once the data is queued.
    GstElement* source = gst().bin_get_by_name(GST_BIN(pipeline), "source");
    GstBuffer* buffer = gst().buffer_new_memdup(wavBytes.data(), wavBytes.size());
    gst().app_src_push_buffer(GST_APP_SRC(source), buffer);  // takes the buffer
    // All data and the end-of-stream mark are queued before the pipeline starts, so it can finish
    // on its own and isPlaying() will see EOS.
    gst().app_src_end_of_stream(GST_APP_SRC(source));
    gst().object_unref(source);

    if (gst().element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stopLocked();
        return false;
    }
    // Waits at most kStartTimeoutMs, converted to nanoseconds, for the change to complete; ASYNC
    // after that means playing was never reached and is handled as failure.
    GstState state = GST_STATE_VOID_PENDING;
    GstStateChangeReturn result = gst().element_get_state(
        pipeline, &state, nullptr, GstClockTime(kStartTimeoutMs) * GST_MSECOND);
    GstBus* bus = gst().element_get_bus(pipeline);
    // An error already posted on the bus fails play() even when the state change itself reported
    // success.
    GstMessage* error = gst().bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst().object_unref(bus);
    if (error) gst().mini_object_unref(GST_MINI_OBJECT_CAST(error));
    if (error || result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC) {
        stopLocked();
        return false;
    }
    return true;
}

// Polling is what frees a finished pipeline. The EOS or error message is popped off the bus, so
// only one call sees it, and later calls return false without touching GStreamer.
bool WavePlayer::isPlaying() {
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) return false;
    GstBus* bus = gst().element_get_bus(m_pipeline);
    GstMessage* done =
        gst().bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst().object_unref(bus);
    if (!done) return true;
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(done));
    stopLocked();
    return false;
}

namespace {
WavePlayer& programWavePlayer() {
    static WavePlayer* player = new WavePlayer;  // outlives every caller, even at exit
    return *player;
}
}  // namespace

bool playWaveFromMemory(std::string_view wavBytes) {
    return programWavePlayer().play(wavBytes);
}

void stopWave() {
    programWavePlayer().stop();
}

int waveLengthMs(std::string_view wavBytes) {
    if (!looksLikeWave(wavBytes)) return 0;
    // Reads a little-endian 32-bit field by shifting in bytes at+3 down to at; the bytes 10 00 00
    // 00 give 16.
    auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(wavBytes[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    // Offset 28 is the byte-rate field of the canonical fmt chunk. For example, 44145 bytes at
    // 88200 bytes per second gives (44101*1000 + 88199) / 88200 = 501 ms, rounded up.
    const std::uint32_t bytesPerSecond = number(28);
    // A zero rate would divide by zero.
    if (bytesPerSecond == 0) return 0;
    // The samples follow the 44-byte header of the cues; a longer header only rounds up.
    return static_cast<int>((static_cast<std::uint64_t>(wavBytes.size() - 44) * 1000 +
                             bytesPerSecond - 1) /
                            bytesPerSecond);
}

}  // namespace wf
