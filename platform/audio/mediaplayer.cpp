/*
 * Plays one file or network address at a time through a playbin pipeline limited to audio and fed
 * to the program's audio sink. State lives in m_pipeline, m_status, m_ended and m_source under
 * m_mutex. End-of-stream and error messages arrive through no callback: pollBus() pops them from
 * the bus in most public methods, and that is how the end of playback becomes visible. open()
 * leaves the pipeline paused and prerolled with status Stopped, and play, pause, resume and stop
 * then move it between PLAYING and PAUSED. Public methods take the lock, and closeLocked() and
 * pollBus() expect it to be held already.
 */
#include "platform/audio/mediaplayer.h"

#include "platform/audio/gstapi.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/gstreamer.h"

namespace wf {
namespace {

// Setting flags to only this value replaces playbin's default flags as a whole.
constexpr int kPlayFlagAudio = 0x2;  // playbin's "audio" flag: no video, no subtitles
// Caps open()'s wait for a file's length, polled every 10 ms, at about 100 polls.
constexpr int kLengthWaitMs = 1000;

// Blocks for up to timeoutMs until a pending state change completes. NO_PREROLL counts as success,
// since live sources reach PAUSED without prerolling. A timeout or a failure gives false.
bool waitForState(GstElement* pipeline, int timeoutMs) {
    GstState state = GST_STATE_VOID_PENDING;
    GstStateChangeReturn result =
        gst().element_get_state(pipeline, &state, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
    return result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL;
}

}  // namespace

// Text containing "://" is taken as an address and returned unchanged. Anything else is converted
// as a file name, with relative names resolved against the current directory. The result is empty
// when the conversion fails.
std::string mediaUri(std::string_view pathOrAddress) {
    std::string text(pathOrAddress);
    if (text.find("://") != std::string::npos) return text;
    gchar* uri = gst().filename_to_uri(text.c_str(), nullptr);
    if (!uri) return {};
    std::string result(uri);
    g_free(uri);
    return result;
}

MediaPlayer::~MediaPlayer() {
    close();
}

// The caller holds m_mutex. Going to NULL before the unref stops the pipeline's threads and
// releases the sink's device before the last reference is dropped. The status is reset even when
// there is no pipeline.
void MediaPlayer::closeLocked() {
    if (m_pipeline) {
        gst().element_set_state(m_pipeline, GST_STATE_NULL);
        gst().object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    m_status = Status::Closed;
    m_ended = false;
    m_source.clear();
}

void MediaPlayer::close() {
    std::lock_guard lock(m_mutex);
    closeLocked();
}

bool MediaPlayer::open(std::string_view pathOrAddress) {
    std::lock_guard lock(m_mutex);
    closeLocked();
    // The previous media is closed first, so every failed open leaves the player Closed.
    if (pathOrAddress.empty() || !ensureGstreamer()) return false;
    const bool isAddress = pathOrAddress.find("://") != std::string_view::npos;
    std::error_code ec;
    // A local path must name an existing regular file. Addresses skip this check, since nothing on
    // disk stands for them.
    if (!isAddress && !std::filesystem::is_regular_file(std::string(pathOrAddress), ec))
        return false;
    const std::string uri = mediaUri(pathOrAddress);
    if (uri.empty() || !gst().uri_is_valid(uri.c_str())) return false;

    GstElement* sink = createAudioSink();
    if (!sink) return false;
    GstElement* pipeline = gst().element_factory_make("playbin", nullptr);
    if (!pipeline) {
        // The sink from createAudioSink is floating, so ref_sink followed by unref destroys it,
        // because it was never handed to a pipeline.
        gst().object_unref(gst().object_ref_sink(sink));
        return false;
    }
    // playbin takes over the floating sink, so from here the pipeline owns it.
    gst().object_set(pipeline, "audio-sink", sink, "flags", kPlayFlagAudio, "uri", uri.c_str(),
                 nullptr);
    // The pipeline is stored before any state change, so closeLocked can tear it down on every
    // later failure.
    m_pipeline = pipeline;
    // Pausing prerolls the pipeline: the source is opened and decoded up to the first sample, so a
    // bad file fails here rather than in play().
    if (gst().element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !waitForState(pipeline, kOpenTimeoutMs)) {
        closeLocked();
        return false;
    }
    // The length of a file settles a moment after it is ready, and callers ask for it right
    // away. A stream from a server may never tell its length: no wait for it.
    for (int waited = 0; !isAddress && waited < kLengthWaitMs; waited += 10) {
        gint64 duration = 0;
        if (gst().element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0) break;
        g_usleep(10 * 1000);
    }
    // pollBus leaves m_status alone while it is Closed. An end or error found here therefore only
    // sets m_ended, which play() answers with a seek back to the start.
    pollBus();
    if (m_status == Status::Closed && m_pipeline) {
        m_status = Status::Stopped;
        // The source is kept as the caller gave it, not as the URI.
        m_source = std::string(pathOrAddress);
        return true;
    }
    closeLocked();
    return false;
}

// The caller holds m_mutex. It drains every pending EOS and ERROR message without blocking. On EOS
// only a Playing player becomes Stopped, while a paused or stopped one keeps its status. On an
// error any open status becomes Stopped.
void MediaPlayer::pollBus() {
    if (!m_pipeline) return;
    GstBus* bus = gst().element_get_bus(m_pipeline);
    while (GstMessage* message =
               gst().bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            m_ended = true;
            if (m_status == Status::Playing) m_status = Status::Stopped;
        } else {
            // A stream that broke off (a dropped connection, a corrupt file) ends here.
            m_ended = true;
            if (m_status != Status::Closed) m_status = Status::Stopped;
        }
        // Each popped message belongs to this loop and is released here.
        gst().mini_object_unref(GST_MINI_OBJECT_CAST(message));
    }
    gst().object_unref(bus);
}

bool MediaPlayer::play() {
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) return false;
    pollBus();
    // After the end, play restarts from 0 with a flushing key-unit seek. For example, a 3 s clip
    // that has ended plays again from its start.
    if (m_ended) {
        gst().element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
        m_ended = false;
    }
    if (gst().element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    // play works from Stopped and from Paused alike, and either way it ends up Playing.
    m_status = Status::Playing;
    return true;
}

bool MediaPlayer::pause() {
    std::lock_guard lock(m_mutex);
    pollBus();
    // The bus is polled first, so a sound that has just ended is already Stopped and cannot be
    // paused.
    if (!m_pipeline || m_status != Status::Playing) return false;
    if (gst().element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    m_status = Status::Paused;
    return true;
}

bool MediaPlayer::resume() {
    std::lock_guard lock(m_mutex);
    pollBus();
    // Only a Paused player resumes; a Stopped one needs play().
    if (!m_pipeline || m_status != Status::Paused) return false;
    if (gst().element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    m_status = Status::Playing;
    return true;
}

bool MediaPlayer::stop() {
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) return false;
    // READY drops the position without a flushing seek, which servers without ranges refuse.
    gst().element_set_state(m_pipeline, GST_STATE_READY);
    if (gst().element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    GstBus* bus = gst().element_get_bus(m_pipeline);
    gst().bus_set_flushing(bus, TRUE);  // an end reached before the stop no longer counts
    // Flushing is switched off again at once, so later messages still reach pollBus.
    gst().bus_set_flushing(bus, FALSE);
    gst().object_unref(bus);
    m_ended = false;
    m_status = Status::Stopped;
    return true;
}

bool MediaPlayer::seek(std::int64_t milliseconds) {
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) return false;
    // Waits for any pending state change first, so the seek is not sent mid-transition; the wait's
    // result is ignored. Negative times are clamped to 0, so -500 seeks to 0 and 1500 to 1.5 s.
    // ACCURATE seeks to the exact time rather than the nearest key unit.
    waitForState(m_pipeline, kOpenTimeoutMs);
    m_ended = false;
    return gst().element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   std::max<std::int64_t>(0, milliseconds) * GST_MSECOND);
}

void MediaPlayer::setVolume(double volume) {
    std::lock_guard lock(m_mutex);
    // Values outside [0, 1] are clamped, so 1.5 becomes 1.0. Without a pipeline the value is
    // dropped, not kept for the next open.
    if (m_pipeline) gst().object_set(m_pipeline, "volume", std::clamp(volume, 0.0, 1.0), nullptr);
}

MediaPlayer::Status MediaPlayer::status() {
    std::lock_guard lock(m_mutex);
    pollBus();
    return m_status;
}

bool MediaPlayer::ended() {
    std::lock_guard lock(m_mutex);
    pollBus();
    return m_ended;
}

std::int64_t MediaPlayer::length() {
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) return 0;
    gint64 duration = 0;
    if (!gst().element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) || duration < 0)
        return 0;
    // Integer division truncates nanoseconds to whole milliseconds, so 2,345,678,901 ns gives
    // 2345. An unknown or negative duration gives 0.
    return duration / GST_MSECOND;
}

std::int64_t MediaPlayer::position() {
    std::unique_lock lock(m_mutex);
    if (!m_pipeline) return 0;
    pollBus();
    if (m_ended) {
        // Callers loop a sound by comparing position with length once it has ended.
        lock.unlock();
        // Once the sound has ended, position reports the full length, so that position equals
        // length.
        if (std::int64_t length = this->length(); length > 0) return length;
        lock.lock();
        if (!m_pipeline) return 0;
    }
    gint64 position = 0;
    if (!gst().element_query_position(m_pipeline, GST_FORMAT_TIME, &position) || position < 0) {
        return 0;
    }
    return position / GST_MSECOND;
}

}  // namespace wf
