/*
 * Implements the memory model. Fsrs turns one rated answer into the next WordMemory, with its
 * stability, difficulty, interval and due time. replayMemory folds a log into per-word memories in
 * time order, and the due functions pick the memories to review on a local day. The constructor
 * clamps the settings and works out the terms that depend on them alone. answer then uses
 * nextStability, which reads retrievability, and nextDifficulty, then interval and, when fuzz is
 * set, a fuzz drawn from the word and the answer time. Every span is counted in whole days.
 */
#include "study/fsrs.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wf {
namespace {

// Keeps stability positive, since retrievability divides by it.
constexpr double kMinStability = 0.001;
constexpr std::int64_t kDay = 86400;

// Whole 24-hour periods, rounded down as for a negative span too.
std::int64_t wholeDays(std::int64_t seconds) {
    // Division truncates toward zero, so a negative span with a remainder steps down one more: -1
    // s gives -1 day, and -86400 s gives exactly -1.
    std::int64_t days = seconds / kDay;
    if (seconds % kDay != 0 && seconds < 0) --days;
    return days;
}

// Half-way cases go to the even neighbour, as the published reference rounds.
int roundDays(double days) {
    // nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2 and 3.5
    // gives 4. The cap keeps the cast to int in range for huge values.
    return static_cast<int>(std::min(std::nearbyint(days), 1e9));
}

// A draw that depends on the word and the second alone, so a replay gives the same dates on
// every machine: FNV-1a over the word and the time, then the SplitMix64 finaliser.
std::uint64_t fuzzSeed(std::string_view word, std::int64_t time) {
    // Mixes the word's bytes, then the time's eight bytes lowest first, so the result does not
    // depend on the machine's byte order.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](unsigned char byte) {
        h ^= byte;
        h *= 0x100000001b3ULL;
    };
    for (char c : word) mix(static_cast<unsigned char>(c));
    const auto t = static_cast<std::uint64_t>(time);
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(t >> (8 * i)));
    h += 0x9e3779b97f4a7c15ULL;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

}  // namespace

std::string_view memoryStageName(MemoryStage stage) {
    switch (stage) {
        case MemoryStage::New:
            return "new";
        case MemoryStage::Learning:
            return "learning";
        case MemoryStage::Review:
            return "review";
        case MemoryStage::Mastered:
            return "mastered";
    }
    return "new";
}

MemoryStage memoryStage(const WordMemory& m) {
    // A word with no reviews is New whatever its other fields hold; a stability of 21 or more
    // comes before the recalled flag.
    if (m.reviews == 0) return MemoryStage::New;
    if (m.stability >= kMasteredStability) return MemoryStage::Mastered;
    return m.recalled ? MemoryStage::Review : MemoryStage::Learning;
}

Fsrs::Fsrs(FsrsSettings settings) : m_settings(settings) {
    // NaN or infinity falls back to 0.9; other values are clamped, so 0.99 becomes 0.97.
    // maximumInterval is kept at least 1 so that interval's clamp has its low bound at or below
    // its high one.
    m_settings.desiredRetention =
        std::isfinite(m_settings.desiredRetention)
            ? std::clamp(m_settings.desiredRetention, kMinDesiredRetention, kMaxDesiredRetention)
            : 0.9;
    m_settings.maximumInterval = std::max(1, m_settings.maximumInterval);
    const auto& w = m_settings.w;
    m_decay = -w[20];
    // m_factor makes (1 + m_factor)^decay equal 0.9, so retrievability is 0.9 when the days equal
    // the stability. m_intervalPerStability solves the same curve for the desired retention, and
    // is 1 at 0.9.
    m_factor = std::pow(0.9, 1.0 / m_decay) - 1.0;
    m_intervalPerStability =
        (std::pow(m_settings.desiredRetention, 1.0 / m_decay) - 1.0) / m_factor;
    m_easyDifficulty = initialDifficulty(4);
    m_recallScale = std::exp(w[8]);
    m_forgetCap = std::exp(w[17] * w[18]);
}

double Fsrs::initialDifficulty(int rating) const {
    const auto& w = m_settings.w;
    // With the default weights, rating 1 gives w4, 6.4133. Higher ratings give less; answer clamps
    // the result to 1–10.
    return w[4] - std::exp(w[5] * (rating - 1)) + 1.0;
}

double Fsrs::nextDifficulty(double d, int rating) const {
    const auto& w = m_settings.w;
    // Rating 3 leaves the difficulty as it is before reversion, and 1 raises it by 2·w6. The
    // change is scaled by (10 − d)/9, so at d = 10 nothing moves.
    const double delta = -w[6] * (rating - 3);
    const double damped = d + delta * (10.0 - d) / 9.0;
    // Mean reversion towards the difficulty of a first "Easy".
    const double reverted = w[7] * m_easyDifficulty + (1.0 - w[7]) * damped;
    return std::clamp(reverted, 1.0, 10.0);
}

double Fsrs::nextStability(const WordMemory& m, int rating, std::int64_t time) const {
    const auto& w = m_settings.w;
    const double s = m.stability;
    const double d = m.difficulty;
    double next;
    // Less than one whole day since the last answer, including a negative span from a clock set
    // back, uses the short-term formula; otherwise the recall or forget formula is used, depending
    // on retrievability.
    if (wholeDays(time - m.lastAnswer) < 1) {
        double increase = std::exp(w[17] * (rating - 3 + w[18])) * std::pow(s, -w[19]);
        // On the same day a rating of 3 or 4 never lowers stability.
        if (rating >= 3) increase = std::max(increase, 1.0);
        next = s * increase;
    } else {
        const double r = retrievability(m, time);
        if (rating == 1) {
            const double longTerm = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1.0, w[13]) - 1.0) *
                                    std::exp(w[14] * (1.0 - r));
            // After a lapse, stability is at most s / e^(w17·w18), so forgetting always lowers it
            // by at least that factor.
            next = std::min(longTerm, s / m_forgetCap);
        } else {
            // w15 damps the gain for rating 2 and w16 raises it for 4; rating 3 uses neither.
            const double hard = rating == 2 ? w[15] : 1.0;
            const double easy = rating == 4 ? w[16] : 1.0;
            next = s * (1.0 + m_recallScale * (11.0 - d) * std::pow(s, -w[9]) *
                                  (std::exp(w[10] * (1.0 - r)) - 1.0) * hard * easy);
        }
    }
    return std::max(next, kMinStability);
}

WordMemory Fsrs::answer(const WordMemory& before, std::string_view word, int rating,
                        std::int64_t time) const {
    // Out-of-range ratings are clamped, so 0 becomes 1 and 5 becomes 4.
    rating = std::clamp(rating, 1, 4);
    WordMemory m = before;
    if (before.reviews == 0) {
        // A first answer takes its stability straight from w[rating − 1]: rating 3 gives 2.3065
        // days. recalled stays false, so the word stays Learning until it is recalled on a later
        // day.
        m.stability = std::max(m_settings.w[static_cast<std::size_t>(rating - 1)], kMinStability);
        m.difficulty = std::clamp(initialDifficulty(rating), 1.0, 10.0);
        m.recalled = false;
    } else {
        // laterDay is measured from before.lastAnswer. A rating of 1 always clears recalled and
        // counts a lapse only if the word had been recalled; a same-day 2–4 leaves recalled as it
        // was.
        const bool laterDay = wholeDays(time - before.lastAnswer) >= 1;
        m.stability = nextStability(before, rating, time);
        m.difficulty = nextDifficulty(before.difficulty, rating);
        if (rating == 1) {
            if (before.recalled) ++m.lapses;
            m.recalled = false;
        } else if (laterDay) {
            m.recalled = true;
        }
    }
    m.intervalDays = interval(m.stability);
    if (m_settings.fuzz) m.intervalDays = fuzzedInterval(m.intervalDays, word, time);
    m.lastAnswer = time;
    // due counts from the moment of the answer, not from midnight.
    m.due = time + static_cast<std::int64_t>(m.intervalDays) * kDay;
    m.lastRating = rating;
    ++m.reviews;
    return m;
}

double Fsrs::retrievability(const WordMemory& m, std::int64_t at) const {
    // A negative span counts as 0 days, giving retrievability 1.
    if (m.reviews == 0 || m.stability <= 0) return 0;
    const auto days = static_cast<double>(std::max<std::int64_t>(0, wholeDays(at - m.lastAnswer)));
    return std::pow(1.0 + m_factor * days / m.stability, m_decay);
}

int Fsrs::interval(double stability) const {
    // At retention 0.9 a stability of 2.3065 gives 2.3065 days, rounded to 2.
    const double days = stability * m_intervalPerStability;
    return std::clamp(roundDays(days), 1, m_settings.maximumInterval);
}

std::pair<int, int> Fsrs::fuzzRange(int interval) const {
    // interval is whole, so 1 and 2 are never fuzzed.
    if (interval < 2.5) return {interval, interval};
    struct Band {
        double start, end, factor;
    };
    static constexpr Band kBands[] = {{2.5, 7.0, 0.15}, {7.0, 20.0, 0.10}, {20.0, 1e18, 0.05}};
    double delta = 1.0;
    for (const Band& b : kBands) {
        // For interval 10: delta = 1 + 0.15·4.5 + 0.10·3 = 1.975, so low = round(8.025) = 8 and
        // high = round(11.975) = 12.
        delta += b.factor * std::max(std::min(static_cast<double>(interval), b.end) - b.start, 0.0);
    }
    int low = std::max(2, roundDays(interval - delta));
    const int high = std::min(roundDays(interval + delta), m_settings.maximumInterval);
    // If maximumInterval pulls high below low, the range shrinks to the single day high.
    low = std::min(low, high);
    return {low, high};
}

int Fsrs::fuzzedInterval(int interval, std::string_view word, std::int64_t time) const {
    const auto [low, high] = fuzzRange(interval);
    if (low >= high) return std::min(low, m_settings.maximumInterval);
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    // Picks one of the span days; the same word and second always give the same day.
    return low + static_cast<int>(fuzzSeed(word, time) % span);
}

MemoryMap replayMemory(const std::vector<ReviewAnswer>& answers, const Fsrs& fsrs) {
    MemoryMap memories;
    memories.reserve(answers.size() / 4 + 16);
    auto replay = [&](const ReviewAnswer& a) {
        // operator[] makes a default memory, with reviews 0, on a word's first answer, so answer
        // takes the first-answer branch.
        WordMemory& m = memories[a.word];
        m = fsrs.answer(m, a.word, a.rating, a.time);
    };
    // A log already in order is replayed directly, without building an index order.
    const bool inOrder =
        std::is_sorted(answers.begin(), answers.end(),
                       [](const auto& a, const auto& b) { return a.time < b.time; });
    if (inOrder) {
        for (const ReviewAnswer& a : answers) replay(a);
        return memories;
    }
    // A clock set back leaves later answers above earlier ones.
    std::vector<std::size_t> order(answers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps the log order of answers with the same second.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return answers[a].time < answers[b].time;
    });
    for (std::size_t i : order) replay(answers[i]);
    return memories;
}

namespace {

std::int64_t startOfNextDay(const LocalTime& day) {
    // The UTC seconds of the local midnight that starts the day after day.
    return utcSecondsOf({day.year, day.month, day.day + 1, 0, 0, 0});
}

}  // namespace

bool isDueOn(const WordMemory& memory, const LocalTime& day) {
    // A word never answered is not due, even though its due field is 0.
    return memory.reviews > 0 && memory.due < startOfNextDay(day);
}

std::vector<std::string> dueWordsByRetrievability(const MemoryMap& memories, const LocalTime& now,
                                                  const Fsrs& fsrs, std::size_t limit) {
    const std::int64_t dayEnd = startOfNextDay(now);
    const std::int64_t at = utcSecondsOf(now);
    struct Due {
        double r;
        std::int64_t due;
        const std::string* word;
    };
    std::vector<Due> due;
    for (const auto& [word, m] : memories) {
        // Holds pointers to the map's keys, which stay valid because memories is not changed
        // during the call.
        if (m.reviews > 0 && m.due < dayEnd)
            due.push_back({fsrs.retrievability(m, at), m.due, &word});
    }
    auto before = [](const Due& a, const Due& b) {
        if (a.r != b.r) return a.r < b.r;
        if (a.due != b.due) return a.due < b.due;
        return *a.word < *b.word;
    };
    const std::size_t n = std::min(limit, due.size());
    // Only the first n are sorted, with ties broken by due time and then by word, so the order is
    // repeatable; a limit of 0 gives an empty list.
    std::partial_sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(n), due.end(), before);
    std::vector<std::string> words;
    words.reserve(n);
    for (std::size_t i = 0; i < n; ++i) words.push_back(*due[i].word);
    return words;
}

}  // namespace wf
