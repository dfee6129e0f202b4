// The study window's Next: from the press to the next word on screen (painted), to the first
// audio buffer of that word's cached recording at the sink, and to the first buffer of the
// speech library saying a word that has no recording; opening the study window with the
// library's flite voice against espeak-ng's; and the spoken recording of one word made offline
// by the speech library's helper.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/audio/gstreamer.h"
#include "platform/audio/mediaplayer.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "study/kvttslibrary.h"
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
// real time); the cues and the previous word's recording are left out. With g_expectSpeech it
// waits instead for speech: raw samples pushed into a pipeline built after the press (a cue is
// a WAV file, parsed in its pipeline).
std::mutex g_mutex;
std::condition_variable g_arrived;
bool g_firstBuffer = true;
Clock::time_point g_firstBufferAt;
std::string g_expectedUri;
bool g_expectSpeech = false;
Clock::time_point g_pressedAt;

struct BenchSink {
    GstBaseSink parent;
    Clock::time_point created;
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

// True when the pipeline around the sink parses a WAV file (the cues).
bool playsWaveFile(GstObject* sink) {
    GstObject* top = sink;
    while (GST_OBJECT_PARENT(top)) top = GST_OBJECT_PARENT(top);
    if (!GST_IS_BIN(top)) return false;
    bool found = false;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(top));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstElementFactory* factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        found = factory && std::string_view(GST_OBJECT_NAME(factory)) == "wavparse";
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return found;
}

GstFlowReturn renderBuffer(GstBaseSink* sink, GstBuffer*) {
    const std::string uri = playedUri(GST_OBJECT(sink));
    bool speech = false;
    {
        std::lock_guard lock(g_mutex);
        speech = g_expectSpeech && uri.empty() &&
                 reinterpret_cast<BenchSink*>(sink)->created >= g_pressedAt;
    }
    // Only a pipeline of raw samples is looked into, never a playbin being torn down.
    if (speech) speech = !playsWaveFile(GST_OBJECT(sink));
    std::lock_guard lock(g_mutex);
    const bool expected = g_expectSpeech ? speech : uri == g_expectedUri;
    if (!g_firstBuffer && expected) {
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
            sizeof(BenchSinkClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) {
                auto* element = GST_ELEMENT_CLASS(klass);
                gst_element_class_add_static_pad_template(element, &pad);
                gst_element_class_set_static_metadata(element, "Benchmark sink", "Sink/Audio",
                                                      "Notes the first rendered buffer", "Wordfern");
                GST_BASE_SINK_CLASS(klass)->render = renderBuffer;
            },
            nullptr,
            nullptr,
            sizeof(BenchSink),
            0,
            [](GTypeInstance* instance, gpointer) {
                reinterpret_cast<BenchSink*>(instance)->created = Clock::now();
            },
            nullptr};
        return g_type_register_static(GST_TYPE_BASE_SINK, "WfBenchSink", &info, GTypeFlags(0));
    }();
    return type;
}

void useBenchSink() {
    wf::ensureGstreamer();
    static const bool registered =
        gst_element_register(nullptr, "wfbenchsink", GST_RANK_NONE, benchSinkType());
    (void)registered;
    setenv("WORDFERN_AUDIO_SINK", "wfbenchsink", 1);
}

// The words of the intelligibility benchmark: real words, as a learner's list has them.
std::vector<std::string> realWords() {
    std::ifstream in(std::filesystem::path(WF_SOURCE_DIR) / "bench" / "intelligibility-words.txt");
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') words.push_back(line);
    }
    return words;
}

// The program's own services over the real speech library, with wordfern-cli recording the
// words that have none, as in the program.
std::unique_ptr<wf::LearnServices> speakingServices() {
    auto services = wf::LearnServices::offline(std::make_unique<wf::KvttsLibrary>(),
                                               std::make_unique<wf::SystemClock>());
    wf::VoiceProfiles* voices = services->voices.get();
    services->recorder = std::make_unique<wf::HelperSpeechRecorder>(WF_CLI_PATH, [voices] {
        wf::VoiceProfile profile = voices->profile(wf::Language::English);
        profile.voice = voices->effectiveVoice(wf::Language::English);
        return profile;
    });
    return services;
}

// A home whose list has the given number of words without examples.
std::filesystem::path makeStudyHome(int words, bool recordings) {
    const std::filesystem::path home = wf::test::makeTempDir("wordfern-bench-");
    wf::setProgramFolder(home);
    wf::writeSetting("settings", "default", "bench");
    wf::writeSetting("bench", "class", "L");
    wf::writeSetting("bench", "words", "100000");
    const std::string recording =
        wf::test::readBytes(std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3");
    const std::vector<std::string> real = recordings ? std::vector<std::string>{} : realWords();
    wf::WordDocument unit("L");
    std::filesystem::create_directories(wf::unitFolder("L", 1));
    for (int i = 1; i <= words; ++i) {
        wf::WordEntry word;
        word.en = real.empty() ? "word" + std::to_string(i)
                               : real[static_cast<std::size_t>(i - 1) % real.size()];
        word.ch = "词";
        unit.appendStudyEntry(word, wf::LocalTime{2026, 1, 1, 8, 0, i % 60});
        if (recordings) wf::writeFileAtomically(wf::recordingPath("L", 1, i), recording);
    }
    unit.save(wf::unitFilePath("L", 1));
    return home;
}

// A list of many words without examples, each with its recording in the cache, or with none
// and the real speech library saying them.
struct StudyFixture {
    std::filesystem::path home;
    wf::test::FakeDialogs dialogs;
    std::unique_ptr<wf::LearnServices> services;
    wf::StudyWindow* window = nullptr;

    explicit StudyFixture(int words, bool spoken = false) {
        home = makeStudyHome(words, !spoken);
        services = spoken ? speakingServices()
                          : wf::LearnServices::offline(std::make_unique<wf::test::FakeSpeech>(),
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
    useBenchSink();
    g_expectSpeech = false;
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

// A word without a recording, no network: the window's pronunciation worker has the library say
// it with the English profile's voice (flite's rms by default) while wordfern-cli records it.
// Between presses the worker and the recording are let finish, as while a learner listens.
void BM_NextToFirstSpokenBuffer(benchmark::State& state) {
    useBenchSink();
    StudyFixture fixture(static_cast<int>(state.max_iterations) + 2, true);
    fixture.window->waitForWorkers();
    std::vector<double> samples;
    for (auto _ : state) {
        {
            std::lock_guard lock(g_mutex);
            g_firstBuffer = false;
            g_expectSpeech = true;
            g_pressedAt = Clock::now();
        }
        const auto start = Clock::now();
        fixture.window->next();
        std::unique_lock lock(g_mutex);
        if (!g_arrived.wait_for(lock, std::chrono::seconds(5), [] { return g_firstBuffer; })) {
            state.SkipWithError("no speech reached the sink");
            break;
        }
        const double ms = milliseconds(g_firstBufferAt - start);
        lock.unlock();
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        state.PauseTiming();
        fixture.window->waitForWorkers();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    {
        std::lock_guard lock(g_mutex);
        g_expectSpeech = false;
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p10_ms"] = percentile(samples, 0.1);
    state.counters["p90_ms"] = percentile(samples, 0.9);
}
BENCHMARK(BM_NextToFirstSpokenBuffer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// flite's libraries, which an espeak-ng-only speech library would not load.
double loadFliteLibraries() {
    const auto start = Clock::now();
    for (const char* name :
         {"libflite.so.1", "libflite_cmulex.so.1", "libflite_usenglish.so.1",
          "libflite_cmu_us_rms.so.1", "libflite_cmu_us_slt.so.1", "libflite_cmu_us_awb.so.1"}) {
        if (!dlopen(name, RTLD_NOW | RTLD_GLOBAL)) return -1;
    }
    return milliseconds(Clock::now() - start);
}

// Opening the study window (made, shown, started, painted) on a list whose words have no
// recording, so that the first word is said at once, over the real speech library with the
// English profile's voice: flite's rms, or espeak-ng's American English. The first opening of a
// process loads the library; for espeak-ng flite's libraries are loaded beforehand, outside the
// timing, so that its first opening stands for a library without them. Run each voice in a
// process of its own (--benchmark_filter) for a fair first opening.
void BM_OpenStudyWindow(benchmark::State& state, const char* voice) {
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=true", 1);
    const bool espeak = std::string_view(voice).find("cmu_us_") == std::string_view::npos;
    const double fliteLoad = espeak ? loadFliteLibraries() : 0.0;
    const std::filesystem::path home =
        makeStudyHome(static_cast<int>(state.max_iterations) + 2, false);
    wf::writeSetting(std::string(wf::voiceSection(wf::Language::English)), "角色", voice);
    std::unique_ptr<wf::LearnServices> services = speakingServices();
    wf::test::FakeDialogs dialogs;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* window = new wf::StudyWindow(*services, dialogs);
        window->show();
        window->start();
        window->repaint();
        const double ms = milliseconds(Clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        state.PauseTiming();
        window->waitForWorkers();
        QApplication::processEvents();
        delete window;
        QApplication::processEvents();
        // The first word stays without a recording, so that every opening says it.
        for (const auto& file : std::filesystem::directory_iterator(wf::unitFolder("L", 1))) {
            if (file.path().extension() == ".mp3") std::filesystem::remove(file.path());
        }
        state.ResumeTiming();
    }
    if (services->voices->effectiveVoice(wf::Language::English) != voice) {
        state.SkipWithError("the voice is not installed");
    }
    state.counters["first_ms"] = samples.empty() ? 0 : samples.front();
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p10_ms"] = percentile(samples, 0.1);
    state.counters["p90_ms"] = percentile(samples, 0.9);
    if (espeak) state.counters["flite_load_ms"] = fliteLoad;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
BENCHMARK_CAPTURE(BM_OpenStudyWindow, flite_rms, "cmu_us_rms - English (America), male")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OpenStudyWindow, espeak_en_us, "English (America)")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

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
    state.counters["p10_ms"] = percentile(samples, 0.1);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_SpokenRecordingOfOneWord)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// The same word said and encoded inside a process whose library is already loaded and started:
// the synthesis and the MP3 alone, without the helper's start.
void BM_SpokenRecordingInProcess(benchmark::State& state) {
    std::string sink = wf::recordingSinkDescription("cmu_us_rms");
    const std::string fd = "fdsink fd=1 sync=false";
    sink.replace(sink.find(fd), fd.size(), "fakesink sync=false");
    setenv("WORDFERN_AUDIO_SINK", sink.c_str(), 1);
    wf::KvttsLibrary library;
    if (!library.init()) {
        state.SkipWithError("the speech library cannot be started");
        return;
    }
    library.setVoice(std::string(wf::kDefaultEnglishVoice));
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!library.speakAndWait("vocabulary", std::chrono::seconds(5))) {
            state.SkipWithError("nothing was said");
            break;
        }
        const double ms = milliseconds(Clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
    }
    library.uninit();
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p10_ms"] = percentile(samples, 0.1);
    state.counters["p90_ms"] = percentile(samples, 0.9);
}
BENCHMARK(BM_SpokenRecordingInProcess)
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
