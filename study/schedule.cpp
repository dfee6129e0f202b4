/*
 * Reads and writes a learner's schedule choice and desired retention in their settings section,
 * and builds the memory model and its due list from them. scheduleMode and desiredRetention fall
 * back to the classic schedule and 0.9 when the stored text is unusable. The setters and
 * saveSchedule write text the readers accept. fsrsDueWords reads the list's class from the same
 * section, replays that list's review log through a model built with the learner's retention, and
 * ranks the due words.
 */
#include "study/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "home/settings.h"
#include "platform/profile.h"
#include "study/reviewlog.h"
#include "vocab/vocabtree.h"

namespace wf {

ScheduleMode scheduleMode(std::string_view section) {
    // Any stored value other than kFsrsSchedule, a missing key or a misspelt one alike, gives
    // Classic.
    return readSetting(section, kScheduleKey, kClassicSchedule) == kFsrsSchedule
               ? ScheduleMode::Fsrs
               : ScheduleMode::Classic;
}

bool setScheduleMode(std::string_view section, ScheduleMode mode) {
    return writeSetting(section, kScheduleKey, scheduleName(mode));
}

std::string_view scheduleName(ScheduleMode mode) {
    return mode == ScheduleMode::Fsrs ? kFsrsSchedule : kClassicSchedule;
}

double desiredRetention(std::string_view section) {
    const std::string text = readSetting(section, "retention", "0.90");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text with no leading number, such as "abc", leaves end at the start and gives 0.9, as do
    // "inf" and "nan". "0.5x" parses as 0.5 and is then clamped.
    if (text.empty() || end == text.c_str() || !std::isfinite(value)) return 0.9;
    return std::clamp(value, kMinDesiredRetention, kMaxDesiredRetention);
}

namespace {

std::string retentionText(double retention) {
    char text[16];
    // The value is clamped before it is formatted, so the written text always reads back as an
    // in-range value.
    std::snprintf(text, sizeof text, "%.2f",
                  std::clamp(retention, kMinDesiredRetention, kMaxDesiredRetention));
    return text;
}

}  // namespace

bool setDesiredRetention(std::string_view section, double retention) {
    return writeSetting(section, "retention", retentionText(retention));
}

bool saveSchedule(std::string_view section, ScheduleMode mode, double retention) {
    if (section.empty()) return false;
    // Both keys are set inside one edit of the settings; the && skips the retention once the
    // schedule key fails.
    return editSettings([&](ProfileDocument& doc) {
        return doc.setValue(section, kScheduleKey, scheduleName(mode)) &&
               doc.setValue(section, "retention", retentionText(retention));
    });
}

Fsrs fsrsFor(std::string_view section) {
    return Fsrs({.desiredRetention = desiredRetention(section)});
}

std::vector<std::string> fsrsDueWords(std::string_view section, const Clock& clock,
                                      Notifier& notifier, std::size_t limit) {
    const std::string className = readSetting(section, "class", "");
    // Both names go into the log's path, so both must pass the name checks; otherwise no word is
    // due.
    if (!isSafeListName(className) || !isSafeName(section)) return {};
    ReviewLog log(reviewLogPath(className, section), clock, notifier);
    const Fsrs fsrs = fsrsFor(section);
    // The answers are replayed into one memory per word, then ranked by retrievability at the
    // clock's time and cut to limit.
    return dueWordsByRetrievability(replayMemory(log.answers(), fsrs), clock.now(), fsrs, limit);
}

}  // namespace wf
