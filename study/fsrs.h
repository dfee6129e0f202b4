// The memory model: FSRS-6 over the review log, with no learning steps (every answer schedules
// in whole days). A word's memory is the replay of its answers in time order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "study/reviewlog.h"

namespace wf {

// FSRS-6's published default weights w0..w20.
inline constexpr std::array<double, 21> kFsrsDefaultWeights = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

inline constexpr double kMinDesiredRetention = 0.70;
inline constexpr double kMaxDesiredRetention = 0.97;
inline constexpr double kMasteredStability = 21.0;  // days

struct FsrsSettings {
    std::array<double, 21> w = kFsrsDefaultWeights;
    double desiredRetention = 0.9;  // clamped to 0.70-0.97
    int maximumInterval = 36500;    // days
    bool fuzz = true;
};

enum class MemoryStage { New, Learning, Review, Mastered };

// "new", "learning", "review", "mastered".
std::string_view memoryStageName(MemoryStage stage);

struct WordMemory {
    double stability = 0;         // days until recall falls to 90 %
    double difficulty = 0;        // 1 (easy) to 10 (hard)
    std::int64_t lastAnswer = 0;  // UTC seconds
    std::int64_t due = 0;         // UTC seconds: the last answer plus the interval
    int intervalDays = 0;
    int reviews = 0;  // answers of every kind
    int lapses = 0;   // rated 1 after the word had been recalled on a later day
    int lastRating = 0;
    // Recalled (rated 2 or more) on a later day than the first answer or the last lapse.
    bool recalled = false;
};

// New: no answer. Mastered: stability of 21 days or more. Learning: not yet recalled on a later
// day since it was first met or last forgotten. Review: the rest.
MemoryStage memoryStage(const WordMemory& memory);

class Fsrs {
  public:
    explicit Fsrs(FsrsSettings settings = {});
    const FsrsSettings& settings() const { return m_settings; }

    // The memory after one more answer (rating 1-4 at UTC seconds `time`); `word` seeds the fuzz.
    WordMemory answer(const WordMemory& before, std::string_view word, int rating,
                      std::int64_t time) const;

    // Probability of recall at UTC seconds `at`, counting whole days since the last answer; 0 for
    // a word never answered.
    double retrievability(const WordMemory& memory, std::int64_t at) const;

    // Days until recall falls to the desired retention: rounded, at least 1, at most the maximum.
    int interval(double stability) const;

    // The fuzzed interval: the same for the same word and answer time, within fuzzRange.
    int fuzzedInterval(int interval, std::string_view word, std::int64_t time) const;
    // The days a fuzzed interval is drawn from; [interval, interval] below 2.5 days.
    std::pair<int, int> fuzzRange(int interval) const;

  private:
    double initialDifficulty(int rating) const;
    double nextDifficulty(double difficulty, int rating) const;
    double nextStability(const WordMemory& m, int rating, std::int64_t time) const;

    FsrsSettings m_settings;
    double m_decay;
    double m_factor;
    // Terms that depend on the settings alone, worked out once: a replay runs through them for
    // every answer.
    double m_intervalPerStability;
    double m_easyDifficulty;
    double m_recallScale;
    double m_forgetCap;
};

using MemoryMap = std::unordered_map<std::string, WordMemory>;

// Every word's memory from a log's answers (replayed in time order; answers of the same second
// in log order).
MemoryMap replayMemory(const std::vector<ReviewAnswer>& answers, const Fsrs& fsrs);

// Due on a local day: the due time falls on or before the end of that day (the date of `day`).
bool isDueOn(const WordMemory& memory, const LocalTime& day);

// The words of `memories` due on the local day of `now`, lowest retrievability at `now` first
// (then the earlier due time, then the word), at most `limit` of them.
std::vector<std::string> dueWordsByRetrievability(const MemoryMap& memories, const LocalTime& now,
                                                  const Fsrs& fsrs, std::size_t limit = 200);

}  // namespace wf
