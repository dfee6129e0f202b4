// Speech latency: from kvttsSpeakA with one word to the first audio buffer at the sink, next to
// the engine's own synthesis time of the same word, for a flite and an espeak-ng voice; and the
// time kvttsInitA takes to build the voice list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/pcmoutput.h"
#include "speech/espeakengine.h"
#include "speech/fliteengine.h"
#include "speech/include/kvtts.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared between the sink's first-buffer observer, which runs on whatever thread delivers audio,
// and the benchmark loop, which resets the flag and reads the time; the mutex guards both values.
std::mutex g_mutex;
std::condition_variable g_arrived;
bool g_firstBuffer = false;
Clock::time_point g_firstBufferAt;

// Only the first buffer after a reset is recorded; later buffers of the same word return early, so
// the timestamp stays at the first arrival. notify_all wakes the loop waiting in wait_for.
void onFirstBuffer() {
    std::lock_guard lock(g_mutex);
    if (g_firstBuffer) return;
    g_firstBuffer = true;
    g_firstBufferAt = Clock::now();
    g_arrived.notify_all();
}

// Fast sink: the measurement ends when the first buffer arrives, not when it is heard.
void useFastSink() {
    // The last argument 0 keeps a sink already set in the environment, so a run can still choose a
    // different sink.
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=false", 0);
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the vector by value so sorting does not reorder the caller's samples. With an even count
// it picks the upper middle, for example index 2 of 4 values. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_InitWithVoiceList(benchmark::State& state) {
    useFastSink();
    std::vector<double> samples;
    int voices = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kvttsInitA(0);
        voices = kvttsGetCount();
        samples.push_back(milliseconds(Clock::now() - start));
        state.PauseTiming();
        // Uninit runs with timing paused, so each iteration measures a full init from the
        // uninitialised state.
        kvttsUninit(0);
        state.ResumeTiming();
    }
    // The first iteration is the cold start; later ones are warm.
    state.counters["first_ms"] = samples.front();  // includes loading espeak-ng and GStreamer
    state.counters["median_ms"] = median(samples);
    state.counters["voices"] = voices;
}
BENCHMARK(BM_InitWithVoiceList)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SpeakOneWordToFirstBuffer(benchmark::State& state, const char* voice) {
    useFastSink();
    wf::PcmOutput::setFirstBufferObserver(onFirstBuffer);
    kvttsInitA(0);
    // A voice missing on this machine skips the benchmark instead of timing a failure.
    if (!kvttsSetVoiceA(voice)) {
        state.SkipWithError("voice not installed");
        return;
    }
    // The engine timed alone is chosen by name prefix: "cmu_us_" voices go to flite, the rest to
    // espeak-ng.
    const bool flite = std::string_view(voice).starts_with("cmu_us_");
    std::vector<double> latencies;
    std::vector<double> synthesis;
    for (auto _ : state) {
        {
            // Cleared under the lock before speaking, so the wait below only accepts this word's
            // own first buffer.
            std::lock_guard lock(g_mutex);
            g_firstBuffer = false;
        }
        const auto start = Clock::now();
        if (!kvttsSpeakA("hello")) {
            state.SkipWithError("speaking failed");
            break;
        }
        std::unique_lock lock(g_mutex);
        // The predicate covers a buffer that arrived before the wait began, as well as spurious
        // wakeups. Five seconds without audio ends the run.
        if (!g_arrived.wait_for(lock, std::chrono::seconds(5), [] { return g_firstBuffer; })) {
            state.SkipWithError("no audio reached the sink");
            break;
        }
        const double latency = milliseconds(g_firstBufferAt - start);
        lock.unlock();
        // With UseManualTime, the reported iteration time is this latency, not the loop's wall
        // time.
        state.SetIterationTime(latency / 1000.0);
        latencies.push_back(latency);

        // The engine alone, the same word, on its own thread.
        state.PauseTiming();
        kvttsStop();
        const auto synthStart = Clock::now();
        if (flite) {
            wf::FliteEngine::Synthesis job;
            // The voice name runs up to the first space: "cmu_us_rms - English (America), male"
            // gives "cmu_us_rms". Without a space, find returns npos and the whole string is kept.
            job.voice = std::string(voice).substr(0, std::string_view(voice).find(' '));
            job.text = "hello";
            // The samples are thrown away; only the synthesis time counts.
            job.sink = [](const short*, int) { return true; };
            wf::FliteEngine::instance().synthesizeNow(std::move(job));
        } else {
            wf::EspeakEngine::Synthesis job;
            job.voice = "en-us";
            job.text = "hello";
            job.sink = [](const short*, int) { return true; };
            wf::EspeakEngine::instance().synthesizeNow(std::move(job));
        }
        synthesis.push_back(milliseconds(Clock::now() - synthStart));
        state.ResumeTiming();
    }
    kvttsUninit(0);
    // The observer is cleared after uninit, so nothing calls it once this benchmark has ended.
    wf::PcmOutput::setFirstBufferObserver(nullptr);
    state.counters["latency_median_ms"] = median(latencies);
    state.counters["synth_median_ms"] = median(synthesis);
}
BENCHMARK_CAPTURE(BM_SpeakOneWordToFirstBuffer, flite_rms, "cmu_us_rms - English (America), male")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_SpeakOneWordToFirstBuffer, espeak_en_us, "English (America)")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace
