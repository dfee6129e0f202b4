// The memory replayed from a review log of 100,000 answers over 10,000 words (a year of study):
// read and parsed from the file, replayed into every word's memory, the day's due words chosen,
// and the statistics counted. The goal for the whole replay is under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/fileio.h"
#include "study/fsrs.h"
#include "study/reviewlog.h"
#include "study/statistics.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWords = 10'000;
constexpr int kAnswers = 100'000;
constexpr std::int64_t kStart = 1767607200;  // 2026-01-05T10:00:00Z

// Ten answers a word: learnt on one of the year's days, reviewed at growing gaps, mostly right.
std::string logBytes() {
    std::mt19937 random(7);
    std::vector<wf::ReviewAnswer> answers;
    answers.reserve(kAnswers);
    for (int w = 0; w < kWords; ++w) {
        std::int64_t time = kStart + (w % 365) * 86400 + (w % 600) * 60;
        for (int i = 0; i < kAnswers / kWords; ++i) {
            const int roll = static_cast<int>(random() % 20);
            const int rating = roll < 3 ? 1 : roll < 5 ? 2 : roll < 18 ? 3 : 4;
            answers.push_back({time, "word" + std::to_string(w), rating,
                               i == 0 ? wf::AnswerKind::Learn : wf::AnswerKind::Review,
                               static_cast<std::int64_t>(1000 + random() % 9000)});
            time +=
                (i < 2 ? 600 : 86400 * (1 + i * i)) + static_cast<std::int64_t>(random() % 3600);
        }
    }
    std::stable_sort(answers.begin(), answers.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::string bytes = std::string(wf::kReviewLogHeader) + "\n";
    for (const auto& a : answers) bytes += *wf::reviewLogLine(a);
    return bytes;
}

const fs::path& logFile() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "wordfern-memory-bench" / "u-reviews.tsv";
        fs::create_directories(p.parent_path());
        wf::writeFileAtomically(p, logBytes());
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
