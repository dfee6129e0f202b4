// Loading the review test: the recordings found under school/, the words file read and the due
// words chosen, the first question drawn. A words file of 5,000 entries beside 5,000 recordings
// in 100 unit folders, and beside 10,000 in 200: the pool grows with every list learned, while
// the words file is that of one list. Then the same under the memory curve, with a year's review
// log of 100,000 answers beside the words file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/reviewlogfixture.h"
#include "home/programfolder.h"
#include "platform/fileio.h"
#include "study/reviewlog.h"
#include "home/settings.h"
#include "study/reviewtest.h"
#include "study/studycycle.h"
#include "vocab/vocabtree.h"

namespace {

namespace fs = std::filesystem;

// The words file holds words entries; the recordings lie 50 to a unit folder, the first of
// them those of the words.
fs::path makeProgramFolder(int words, int recordings, bool withLog) {
    const fs::path home = fs::temp_directory_path() / "wordfern-review-bench";
    fs::remove_all(home);
    fs::create_directories(home);
    wf::setProgramFolder(home);
    wf::writeSetting("u", "class", "L");
    wf::writeSetting("u", "study", "0.1");
    wf::WordDocument document("L");
    for (int i = 0; i < recordings; ++i) {
        const int unit = i / 50 + 1;
        fs::create_directories(wf::unitFolder("L", unit));
        std::ofstream(wf::recordingPath("L", unit, i % 50 + 1), std::ios::binary) << "ID3";
    }
    for (int i = 0; i < words; ++i) {
        const fs::path recording = wf::recordingPath("L", i / 50 + 1, i % 50 + 1);
        wf::WordEntry w;
        w.en = "word" + std::to_string(i);
        w.ch = "词义" + std::to_string(i);
        w.wc = "n.";
        w.num = std::to_string(i % 3);  // two in three are due
        w.mp3 = recording.string();
        w.sentence = "An example with word" + std::to_string(i) + ".\r\n一个例句。";
        document.appendStudyEntry(w, {2026, 1, 1 + i % 28, 8, i % 60, i % 60});
    }
    fs::create_directories(wf::wordsFilePath("L", "u").parent_path());
    if (!document.save(wf::wordsFilePath("L", "u")))
        std::fprintf(stderr, "words file not written\n");
    if (withLog) {
        wf::writeSetting("u", "schedule", "fsrs");
        wf::writeFileAtomically(wf::reviewLogPath("L", "u"), wf::bench::yearOfReviewLog(10'000));
    }
    return home;
}

void BM_LoadReviewTest(benchmark::State& state) {
    const fs::path home =
        makeProgramFolder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          state.range(2) != 0);
    wf::RecordingNotifier notifier;
    std::mt19937 random(1);
    for (auto _ : state) {
        wf::ReviewTest test("u", notifier, random);
        if (test.load() != wf::ReviewTest::Load::Ready) {
            const auto& told = notifier.messages();
            state.SkipWithError(told.empty() ? "no test" : told.back().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(test.question());
    }
    fs::remove_all(home);
}
BENCHMARK(BM_LoadReviewTest)
    ->ArgNames({"words", "recordings", "log"})
    ->Args({5000, 5000, 0})
    ->Args({5000, 10000, 0})
    ->Args({5000, 5000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
