// The study window's Next: from the press to the next word on screen (painted), and to the first
// audio buffer of that word's cached recording at the sink; and the spoken recording of one word
// made offline by the speech library's helper.
#include <benchmark/benchmark.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/audio/gstreamer.h"
#include "platform/audio/mediaplayer.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "study/speechrecorder.h"
#include "study/ui/learnservices.h"
#include "study/ui/studywindow.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1,
                                       static_cast<std::size_t>(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// A sink that notes when the first buffer of the expected recording is rendered (played, in
// real time); the cues and the previous word's recording are left out.
std::mutex g_mutex;
std::condition_variable g_arrived;
bool g_firstBuffer = true;
Clock::time_point g_firstBufferAt;
std::string g_expectedUri;

struct BenchSink {
    GstBaseSink parent;
};
struct BenchSinkClass {
    GstBaseSinkClass parent;
};

// The address the playbin around the sink plays, empty for other pipelines.
std::string playedUri(GstObject* object) {
    for (GstObject* o = object; o; o = GST_OBJECT_PARENT(o)) {
        if (!std::string_view(G_OBJECT_TYPE_NAME(o)).starts_with("GstPlayBin")) continue;
        gchar* uri = nullptr;
        g_object_get(o, "current-uri", &uri, nullptr);
        std::string text = uri ? uri : "";
        g_free(uri);
        return text;
    }
    return {};
}

GstFlowReturn renderBuffer(GstBaseSink* sink, GstBuffer*) {
    const std::string uri = playedUri(GST_OBJECT(sink));
    std::lock_guard lock(g_mutex);
    if (!g_firstBuffer && uri == g_expectedUri) {
        g_firstBuffer = true;
        g_firstBufferAt = Clock::now();
        g_arrived.notify_all();
    }
    return GST_FLOW_OK;
}

GType benchSinkType() {
    static GType type = [] {
        static GstStaticPadTemplate pad = GST_STATIC_PAD_TEMPLATE(
            "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
        const GTypeInfo info = {
            sizeof(BenchSinkClass), nullptr, nullptr,
            [](gpointer klass, gpointer) {
                auto* element = GST_ELEMENT_CLASS(klass);
                gst_element_class_add_static_pad_template(element, &pad);
                gst_element_class_set_static_metadata(element, "Benchmark sink", "Sink/Audio",
                                                      "Notes the first rendered buffer", "Wordfern");
                GST_BASE_SINK_CLASS(klass)->render = renderBuffer;
            },
            nullptr, nullptr, sizeof(BenchSink), 0, nullptr, nullptr};
        return g_type_register_static(GST_TYPE_BASE_SINK, "WfBenchSink", &info, GTypeFlags(0));
    }();
    return type;
}

// A list of many words without examples, each with its recording in the cache.
struct StudyFixture {
    std::filesystem::path home;
    wf::test::FakeDialogs dialogs;
    std::unique_ptr<wf::LearnServices> services;
    wf::StudyWindow* window = nullptr;

    explicit StudyFixture(int words) {
        home = wf::test::makeTempDir("wordfern-bench-");
        wf::setProgramFolder(home);
        wf::writeSetting("settings", "default", "bench");
        wf::writeSetting("bench", "class", "L");
        wf::writeSetting("bench", "words", "100000");
        const std::string recording = wf::test::readBytes(
            std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3");
        wf::WordDocument unit("L");
        std::filesystem::create_directories(wf::unitFolder("L", 1));
        for (int i = 1; i <= words; ++i) {
            wf::WordEntry word;
            word.en = "word" + std::to_string(i);
            word.ch = "词";
            unit.appendStudyEntry(word, wf::LocalTime{2026, 1, 1, 8, 0, i % 60});
            wf::writeFileAtomically(wf::recordingPath("L", 1, i), recording);
        }
        unit.save(wf::unitFilePath("L", 1));
        services = wf::LearnServices::offline(std::make_unique<wf::test::FakeSpeech>(),
                                              std::make_unique<wf::SystemClock>());
        window = new wf::StudyWindow(*services, dialogs);
        window->show();
        window->start();
        QApplication::processEvents();
    }
    ~StudyFixture() {
        window->waitForWorkers();
        delete window;
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

void BM_NextToWordShown(benchmark::State& state) {
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=false", 1);
    StudyFixture fixture(static_cast<int>(state.max_iterations) + 2);
    auto* list = fixture.window->findChild<QListWidget*>("超级列表框1");
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        fixture.window->next();
        list->repaint();
        const double ms = milliseconds(Clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_NextToWordShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_NextToFirstRecordingBuffer(benchmark::State& state) {
    wf::ensureGstreamer();
    gst_element_register(nullptr, "wfbenchsink", GST_RANK_NONE, benchSinkType());
    setenv("WORDFERN_AUDIO_SINK", "wfbenchsink", 1);
    StudyFixture fixture(static_cast<int>(state.max_iterations) + 2);
    std::vector<double> samples;
    for (auto _ : state) {
        {
            const int next = fixture.window->cycle().progress().position + 1;
            std::lock_guard lock(g_mutex);
            g_firstBuffer = false;
            g_expectedUri = wf::mediaUri(wf::recordingPath("L", 1, next).string());
        }
        const auto start = Clock::now();
        fixture.window->next();
        std::unique_lock lock(g_mutex);
        if (!g_arrived.wait_for(lock, std::chrono::seconds(5), [] { return g_firstBuffer; })) {
            state.SkipWithError("the recording did not reach the sink");
            break;
        }
        const double ms = milliseconds(g_firstBufferAt - start);
        lock.unlock();
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_NextToFirstRecordingBuffer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

void BM_SpokenRecordingOfOneWord(benchmark::State& state) {
    wf::HelperSpeechRecorder recorder(WF_CLI_PATH, [] {
        return wf::defaultVoiceProfile(wf::Language::English);
    });
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!recorder.record("vocabulary", {})) {
            state.SkipWithError("no recording was made");
            break;
        }
        const double ms = milliseconds(Clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_SpokenRecordingOfOneWord)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
