// The memory replayed from a review log of 100,000 answers over 10,000 words (a year of study):
// read and parsed from the file, replayed into every word's memory, the day's due words chosen,
// and the statistics counted. The goal for the whole replay is under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "bench/reviewlogfixture.h"
#include "platform/fileio.h"
#include "study/fsrs.h"
#include "study/reviewlog.h"
#include "study/statistics.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWords = 10'000;
constexpr int kAnswers = 100'000;

const fs::path& logFile() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "wordfern-memory-bench" / "u-reviews.tsv";
        fs::create_directories(p.parent_path());
        wf::writeFileAtomically(p, wf::bench::yearOfReviewLog(kWords, kAnswers / kWords));
        return p;
    }();
    return path;
}

// From the file on disk to every word's memory.
void BM_ReplayLogFile(benchmark::State& state) {
    const wf::Fsrs fsrs;
    for (auto _ : state) {
        const auto bytes = wf::readFileBytes(logFile());
        const wf::ReviewLogContents log = wf::parseReviewLog(*bytes);
        const wf::MemoryMap memories = wf::replayMemory(log.answers, fsrs);
        if (memories.size() != kWords) state.SkipWithError("words lost");
        benchmark::DoNotOptimize(memories);
    }
    state.SetItemsProcessed(state.iterations() * kAnswers);
}
BENCHMARK(BM_ReplayLogFile)->Unit(benchmark::kMillisecond);

void BM_ParseLog(benchmark::State& state) {
    const auto bytes = wf::readFileBytes(logFile());
    for (auto _ : state) benchmark::DoNotOptimize(wf::parseReviewLog(*bytes));
    state.SetItemsProcessed(state.iterations() * kAnswers);
}
BENCHMARK(BM_ParseLog)->Unit(benchmark::kMillisecond);

void BM_ReplayAnswers(benchmark::State& state) {
    const wf::Fsrs fsrs;
    const wf::ReviewLogContents log = wf::parseReviewLog(*wf::readFileBytes(logFile()));
    for (auto _ : state) benchmark::DoNotOptimize(wf::replayMemory(log.answers, fsrs));
    state.SetItemsProcessed(state.iterations() * kAnswers);
}
BENCHMARK(BM_ReplayAnswers)->Unit(benchmark::kMillisecond);

// The review test's question: the day's due words, the most forgotten first, at most 200.
void BM_DueWords(benchmark::State& state) {
    const wf::Fsrs fsrs;
    const wf::MemoryMap memories =
        wf::replayMemory(wf::parseReviewLog(*wf::readFileBytes(logFile())).answers, fsrs);
    const wf::LocalTime day{2026, 9, 1, 12, 0, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(wf::dueWordsByRetrievability(memories, day, fsrs));
}
BENCHMARK(BM_DueWords)->Unit(benchmark::kMillisecond);

// The statistics window's figures: the log read and replayed, then counted by local day.
void BM_Statistics(benchmark::State& state) {
    const wf::Fsrs fsrs;
    const wf::LocalTime now{2026, 9, 1, 12, 0, 0};
    for (auto _ : state) {
        const auto bytes = wf::readFileBytes(logFile());
        const wf::ReviewLogContents log = wf::parseReviewLog(*bytes);
        benchmark::DoNotOptimize(
            wf::studyStatistics(log.answers, wf::replayMemory(log.answers, fsrs), now, kWords));
    }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

}  // namespace
