// A list of 5,000 words, each with its recording (a 20 KB MP3) and a year of review history, as
// a flash-card package: words read, phonetics looked up, recordings read and checked, the
// database built and the zip written. The goal is under 5 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/clock.h"
#include "platform/fileio.h"
#include "transfer/ankipackage.h"

namespace {

namespace fs = std::filesystem;

// Also the number of recordings the export must report, since every word gets exactly one MP3.
constexpr int kWords = 5000;
constexpr std::size_t kRecordingBytes = 20 * 1024;
constexpr std::int64_t kStart = 1767607200;  // 2026-01-05T10:00:00Z

struct Fixture {
    fs::path home;
    wf::AnkiDeck deck;
};

// Built once per process by the static lambda; an MP3 already on disk from an earlier run is left
// as it is, so only the first run pays for writing 5,000 files.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture made;
        made.home = fs::temp_directory_path() / "wordfern-transfer-bench";
        const fs::path unit = made.home / "school" / "bench" / "unit1";
        fs::create_directories(unit);
        // The fixed seed makes the recording bytes and the answer grades the same from run to run.
        std::mt19937 random(7);
        made.deck.name = "四级词汇";
        made.deck.withHistory = true;
        for (int w = 0; w < kWords; ++w) {
            const std::string word = "word" + std::to_string(w);
            const fs::path mp3 = unit / ("unit" + std::to_string(w + 1) + ".mp3");
            if (!fs::exists(mp3)) {
                std::string bytes = "ID3\x03";
                while (bytes.size() < kRecordingBytes) bytes += static_cast<char>(random() & 0xff);
                wf::writeFileAtomically(mp3, bytes);
            }
            made.deck.words.push_back({word, "中文释义 " + word, mp3.string(), "1", "n.-名词",
                                       "An example with " + word + ".\r\n一个例句。", ""});
            // Each word starts on day w % 365 and gets five answers, one Learn and then four
            // Review, with grades 1 to 4; the gaps are 1 + i*i days, so word 0 is answered on days
            // 0, 1, 3, 8 and 18.
            std::int64_t time = kStart + (w % 365) * 86400;
            for (int i = 0; i < 5; ++i) {
                made.deck.answers.push_back({time, word, 1 + static_cast<int>(random() % 4),
                                             i ? wf::AnswerKind::Review : wf::AnswerKind::Learn,
                                             3000});
                time += 86400 * (1 + i * i);
            }
        }
        return made;
    }();
    return f;
}

void BM_ExportPackage5000WithRecordings(benchmark::State& state) {
    const Fixture& f = fixture();
    wf::AnkiExportOptions options;
    options.programFolder = f.home;
    options.now = {2026, 12, 1, 10, 0, 0};
    // The phonetic lookup always returns the same fixed transcription, so the timing includes no
    // lookup work.
    options.phonetic = [](const std::string&) -> std::optional<std::string> { return "/wɜːd/"; };
    const fs::path out = f.home / "bench.apkg";
    for (auto _ : state) {
        const wf::AnkiExportResult result = wf::writeAnkiPackage(f.deck, out, options);
        // The run is marked failed when the export reports an error or packs fewer or more
        // recordings than there are words.
        if (!result.ok || result.media != kWords) state.SkipWithError(result.error.c_str());
    }
    state.counters["notes"] = kWords;
    // This is the size of the package left by the last iteration, in decimal megabytes.
    state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}
BENCHMARK(BM_ExportPackage5000WithRecordings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
