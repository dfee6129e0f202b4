// The system's move in the word-chain game over the shipped mixed library (about 5,200 words),
// without its deliberate thinking pause.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "home/programfolder.h"
#include "game/wordchain.h"
#include "platform/notifier.h"
#include "vocab/referencedata.h"

namespace {

const wf::WordList& mixedLibrary() {
    static const wf::WordList words = [] {
        wf::setProgramFolder(WF_SOURCE_DIR);
        wf::StderrNotifier notifier;
        return wf::loadMixedLibrary(notifier);
    }();
    return words;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The system opens the game with a random letter.
void BM_SystemOpeningMove(benchmark::State& state) {
    const wf::WordList& words = mixedLibrary();
    wf::SystemRandom random(7);
    // Made and dropped outside the measured time: copying the library costs more than the move.
    std::optional<wf::WordChainGame> game;
    wf::WordChainMemory memory;
    for (auto _ : state) {
        game.reset();
        memory = {};
        game.emplace(memory, words, nullptr, random, nullptr);
        game->start(0);
        auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(game->systemMove());
        state.SetIterationTime(seconds(begin));
    }
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_SystemOpeningMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Late in a long game: every library word that starts with the letter asked for is used but
// the last, so the system walks the whole library and tests each of them against the used words.
void BM_SystemMoveLateInALongGame(benchmark::State& state) {
    const wf::WordList& words = mixedLibrary();
    wf::WordChainMemory used;
    std::string last;
    for (const wf::WordEntry& word : words) {
        if (!word.en.empty() && word.en.front() == 's') {
            if (!last.empty()) used.systemUsedText += " " + last + ".";
            last = word.en;
        }
    }
    wf::SystemRandom random(7);
    auto dictionary = [](const std::string& word, std::stop_token) {
        return wf::GameLookup{"释义", word};
    };
    std::optional<wf::WordChainGame> game;
    wf::WordChainMemory memory;
    for (auto _ : state) {
        game.reset();
        memory = used;
        game.emplace(memory, words, dictionary, random, nullptr);
        game->start(7);
        game->userMove("zzqs");
        auto begin = std::chrono::steady_clock::now();
        wf::GameStep step = game->systemMove();
        state.SetIterationTime(seconds(begin));
        if (step.label != last) state.SkipWithError("the last s word was not found");
        benchmark::DoNotOptimize(step);
    }
    state.counters["used"] = static_cast<double>(used.systemUsedText.size());
}
BENCHMARK(BM_SystemMoveLateInALongGame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
