/*
 * Plays raw signed 16-bit little-endian interleaved PCM that a writer pushes in pieces, one stream
 * at a time, through appsrc, audioconvert, audioresample and the chosen sink. PcmOutput holds a
 * shared State. Its mutex guards the current Stream and the settings, and a detached control
 * thread, woken through reports, tears down finished pipelines and calls the finished handler away
 * from GStreamer's streaming threads. A stream runs as beginStream() giving an id, write() calls
 * with that id, then endStream(). The bus's end or error message then reaches streamDone() and,
 * once the writer has ended the stream, becomes a report. Ids only grow, so calls carrying a stale
 * id are ignored.
 */
#include "platform/audio/pcmoutput.h"

#include "platform/audio/gstapi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/audio/gstreamer.h"

namespace wf {

namespace {

// One process-wide observer, read when each stream is built and again when its probe fires.
std::atomic<void (*)()> g_firstBufferObserver{nullptr};

struct Stream {
    std::uint64_t id = 0;
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;  // owned by the pipeline
    std::uint64_t frames = 0;      // written so far; only the writer touches it
    bool ended = false;            // guarded by State::mutex
    bool failed = false;           // guarded by State::mutex

    // The pipeline is set to NULL before its last reference is dropped, so its threads stop first.
    // Whichever holder lets go last runs this destructor.
    ~Stream() {
        if (pipeline) {
            gst().element_set_state(pipeline, GST_STATE_NULL);
            gst().object_unref(pipeline);
        }
    }
};

// Runs on a streaming thread when the first buffer reaches the sink. REMOVE takes the probe off,
// so it fires at most once per stream.
GstPadProbeReturn firstBufferProbe(GstPad*, GstPadProbeInfo*, gpointer) {
    if (auto observer = g_firstBufferObserver.load()) observer();
    return GST_PAD_PROBE_REMOVE;
}

}  // namespace

// Shared with the control thread, and held weakly by the bus contexts, so the state outlives its
// PcmOutput for as long as the thread still runs.
struct PcmOutput::State : std::enable_shared_from_this<PcmOutput::State> {
    int rate = 22050;
    int channels = 1;

    mutable std::mutex mutex;  // current, paused, outputIndex, nextId
    std::shared_ptr<Stream> current;
    bool paused = false;
    int outputIndex = -1;
    std::uint64_t nextId = 1;

    std::mutex controlMutex;  // everything below
    std::condition_variable controlWake;
    std::condition_variable handlerDone;
    std::deque<std::pair<std::uint64_t, bool>> reports;
    bool quit = false;
    FinishedHandler handler;
    bool handlerRunning = false;
    std::thread::id controlThreadId;

    // Queues one report for the control loop and wakes it.
    void post(std::uint64_t id, bool ok) {
        std::lock_guard lock(controlMutex);
        reports.emplace_back(id, ok);
        controlWake.notify_one();
    }

    // A message of stream id arrived from a streaming thread (EOS or an error).
    void streamDone(std::uint64_t id, bool ok) {
        // Only the current stream counts. Once the writer has ended it, the message is reported at
        // once. Before that an error is only marked, and an EOS is ignored.
        bool report = false;
        {
            std::lock_guard lock(mutex);
            if (!current || current->id != id) return;
            if (current->ended) {
                report = true;
            } else if (!ok) {
                current->failed = true;  // reported when the writer ends the stream
            }
        }
        if (report) post(id, ok);
    }

    void controlLoop() {
        std::unique_lock lock(controlMutex);
        for (;;) {
            // quit takes priority over pending reports, so the reports left at shutdown are
            // dropped.
            controlWake.wait(lock, [&] { return quit || !reports.empty(); });
            if (quit) return;
            auto [id, ok] = reports.front();
            reports.pop_front();
            // The lock is released here, so controlMutex is never held while mutex is taken and
            // post() is not blocked meanwhile.
            lock.unlock();
            bool isCurrent = false;
            {
                std::shared_ptr<Stream> done;
                {
                    std::lock_guard streamLock(mutex);
                    // Taking the current stream out ends it: later write or endStream calls with
                    // this id find no current stream.
                    if (current && current->id == id) done = std::move(current);
                }
                isCurrent = done != nullptr;
            }  // the pipeline is torn down here, never on a streaming thread
            lock.lock();
            // quit is checked again because the destructor may have run while the lock was
            // released.
            if (quit) return;
            if (!isCurrent) continue;  // stopped or replaced meanwhile
            // The handler is copied so the call can run unlocked. setFinishedHandler waits on
            // handlerRunning before it replaces the handler.
            FinishedHandler call = handler;
            if (!call) continue;
            handlerRunning = true;
            lock.unlock();
            // The lock is released so the handler can call back into PcmOutput, for example to
            // begin a new stream.
            try {
                call(id, ok);
            } catch (...) {
                // the handler's failure must not end the thread every later report needs
            }
            lock.lock();
            handlerRunning = false;
            handlerDone.notify_all();
        }
    }
};

namespace {

// The bus owns this context, and deleteBusContext frees it when the handler is replaced or the bus
// goes away. The weak pointer keeps the bus from holding State alive.
struct BusContext {
    std::weak_ptr<PcmOutput::State> state;
    std::uint64_t stream;
};

// Called on the posting thread for every message. EOS is passed on as ok=true and ERROR as false.
GstBusSyncReply busSyncHandler(GstBus*, GstMessage* message, gpointer data) {
    auto* context = static_cast<BusContext*>(data);
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
        try {
            if (auto state = context->state.lock()) {
                state->streamDone(context->stream, type == GST_MESSAGE_EOS);
            }
        } catch (...) {
            // nothing may unwind through GStreamer's frames
        }
    }
    return GST_BUS_DROP;  // nobody pops this bus
}

void deleteBusContext(gpointer data) {
    delete static_cast<BusContext*>(data);
}

}  // namespace

// A non-positive rate or channel count falls back to 22050 Hz mono.
PcmOutput::PcmOutput(int sampleRate, int channels) : m_state(std::make_shared<State>()) {
    m_state->rate = sampleRate > 0 ? sampleRate : 22050;
    m_state->channels = channels > 0 ? channels : 1;
    std::thread control([state = m_state] { state->controlLoop(); });
    {
        std::lock_guard lock(m_state->controlMutex);
        // The thread id is recorded so the waits for a running handler can tell a call made from
        // inside that handler, which would otherwise wait on itself.
        m_state->controlThreadId = control.get_id();
    }
    control.detach();  // it owns a reference to the state and ends when told to quit
}

// stop() first takes the current stream away, so a report still queued for it finds nothing
// current. Then quit is set, the handler is cleared and the control thread is woken.
PcmOutput::~PcmOutput() {
    stop();
    std::unique_lock lock(m_state->controlMutex);
    m_state->quit = true;
    // Only a handler still set can refer to an owner that is going away. One taken away before
    // was waited for then, unless the call in progress took it away itself: that call may be
    // waiting for the very thread that drops the last reference (a finished synthesis job).
    const bool detached = !m_state->handler;
    m_state->handler = nullptr;
    m_state->controlWake.notify_one();
    // Waiting on the control thread itself would never end, since handlerRunning stays true for
    // the duration of its own call.
    if (!detached && std::this_thread::get_id() != m_state->controlThreadId) {
        m_state->handlerDone.wait(lock, [&] { return !m_state->handlerRunning; });
    }
}

// Any running handler is waited for before the replacement, so the old one is not running once
// this returns, unless this is called from inside that handler.
void PcmOutput::setFinishedHandler(FinishedHandler handler) {
    std::unique_lock lock(m_state->controlMutex);
    if (std::this_thread::get_id() != m_state->controlThreadId) {
        m_state->handlerDone.wait(lock, [&] { return !m_state->handlerRunning; });
    }
    m_state->handler = std::move(handler);
}

// Takes effect at the next beginStream; the stream already playing keeps its sink.
void PcmOutput::setOutput(int outputIndex) {
    std::lock_guard lock(m_state->mutex);
    m_state->outputIndex = outputIndex;
}

// Replaces any current stream. It returns 0 on failure, and valid ids start at 1. The settings are
// read once, under the lock.
std::uint64_t PcmOutput::beginStream() {
    stop();
    if (!ensureGstreamer()) return 0;
    int outputIndex;
    bool paused;
    std::uint64_t id;
    {
        std::lock_guard lock(m_state->mutex);
        outputIndex = m_state->outputIndex;
        paused = m_state->paused;
        id = m_state->nextId++;
    }
    auto stream = std::make_shared<Stream>();
    stream->id = id;
    stream->pipeline = gst().pipeline_new(nullptr);
    GstElement* source = gst().element_factory_make("appsrc", nullptr);
    GstElement* convert = gst().element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst().element_factory_make("audioresample", nullptr);
    GstElement* sink = createAudioSink(outputIndex);
    if (!stream->pipeline || !source || !convert || !resample || !sink) {
        for (GstElement* e : {source, convert, resample, sink}) {
            // ref_sink followed by unref destroys the floating elements, which were never added to
            // a bin.
            if (e) gst().object_unref(gst().object_ref_sink(e));
        }
        return 0;
    }
    GstCaps* caps = gst().caps_new_simple(
        "audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, m_state->rate,
        "channels", G_TYPE_INT, m_state->channels, "layout", G_TYPE_STRING, "interleaved", nullptr);
    // TIME format makes appsrc use the timestamps that write() sets, and a max-bytes of 0 removes
    // appsrc's queue limit.
    gst().object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes",
                 static_cast<guint64>(0), nullptr);
    // The caps property holds its own reference, so the local one is released.
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    gst().bin_add_many(GST_BIN(stream->pipeline), source, convert, resample, sink, nullptr);
    if (!gst().element_link_many(source, convert, resample, sink, nullptr)) return 0;
    stream->source = source;

    GstBus* bus = gst().element_get_bus(stream->pipeline);
    // Each stream's bus gets its own context carrying its id, so a late message from an old
    // pipeline is matched to that id and ignored once it is no longer current.
    gst().bus_set_sync_handler(bus, busSyncHandler, new BusContext{m_state, id}, deleteBusContext);
    gst().object_unref(bus);

    // The probe is only added when an observer is already set at the moment the stream begins.
    if (g_firstBufferObserver.load()) {
        if (GstPad* pad = gst().element_get_static_pad(sink, "sink")) {
            gst().pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, firstBufferProbe, nullptr, nullptr);
            gst().object_unref(pad);
        }
    }
    {
        std::lock_guard lock(m_state->mutex);
        // The stream is published before the state change, so messages posted while the pipeline
        // starts already find it current.
        m_state->current = stream;
    }
    // A stream begun after pause() starts paused, and stays silent until resume().
    if (gst().element_set_state(stream->pipeline, paused ? GST_STATE_PAUSED : GST_STATE_PLAYING) ==
        GST_STATE_CHANGE_FAILURE) {
        // stop() takes away the stream that was just published and stops its pipeline.
        stop();
        return 0;
    }
    return id;
}

// Writes are accepted only for the current stream, and only before it has ended. count covers all
// channels, so frames = count / channels. For example, 4410 samples in stereo at 22050 Hz make
// 2205 frames lasting 0.1 s, and the next buffer's timestamp moves 0.1 s on. Timestamps come from
// the frames written so far, so consecutive buffers leave no gaps.
bool PcmOutput::write(std::uint64_t stream, const std::int16_t* samples, std::size_t count) {
    std::shared_ptr<Stream> target;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->current && m_state->current->id == stream && !m_state->current->ended) {
            target = m_state->current;
        }
    }
    if (!target) return false;
    if (count == 0) return true;
    const std::size_t bytes = count * sizeof(std::int16_t);
    GstBuffer* buffer = gst().buffer_new_allocate(nullptr, bytes, nullptr);
    gst().buffer_fill(buffer, 0, samples, bytes);
    const std::uint64_t frames = count / static_cast<std::size_t>(m_state->channels);
    GST_BUFFER_PTS(buffer) = gst().util_uint64_scale(target->frames, GST_SECOND, m_state->rate);
    GST_BUFFER_DURATION(buffer) = gst().util_uint64_scale(frames, GST_SECOND, m_state->rate);
    target->frames += frames;
    // push_buffer takes ownership of the buffer, whatever result it returns.
    return gst().app_src_push_buffer(GST_APP_SRC(target->source), buffer) == GST_FLOW_OK;
}

// Marks the stream ended, so further writes fail. If an error was already seen, the failure is
// reported at once. Otherwise EOS is sent, and streamDone reports the stream when the bus's EOS or
// error arrives.
void PcmOutput::endStream(std::uint64_t stream) {
    std::shared_ptr<Stream> target;
    bool failed = false;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->current && m_state->current->id == stream && !m_state->current->ended) {
            target = m_state->current;
            target->ended = true;
            failed = target->failed;
        }
    }
    if (!target) return;
    if (failed) {
        m_state->post(stream, false);
    } else {
        gst().app_src_end_of_stream(GST_APP_SRC(target->source));
    }
}

void PcmOutput::stop() {
    std::shared_ptr<Stream> stopped;
    {
        std::lock_guard lock(m_state->mutex);
        stopped = std::move(m_state->current);
    }
    // The pipeline reaches NULL here. It is released when the last reference to the stream goes,
    // which may be a writer still holding its own copy.
    if (stopped) gst().element_set_state(stopped->pipeline, GST_STATE_NULL);
}

// paused is kept even when there is no stream, so it also applies to the next beginStream.
void PcmOutput::pause() {
    std::shared_ptr<Stream> target;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->paused = true;
        target = m_state->current;
    }
    if (target) gst().element_set_state(target->pipeline, GST_STATE_PAUSED);
}

void PcmOutput::resume() {
    std::shared_ptr<Stream> target;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->paused = false;
        target = m_state->current;
    }
    if (target) gst().element_set_state(target->pipeline, GST_STATE_PLAYING);
}

bool PcmOutput::isPaused() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->paused;
}

// Affects streams begun from now on. A probe already in place calls whichever observer is set at
// the moment it fires.
void PcmOutput::setFirstBufferObserver(void (*observer)()) {
    g_firstBufferObserver = observer;
}

}  // namespace wf
