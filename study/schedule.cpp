#include "study/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "home/settings.h"
#include "study/reviewlog.h"
#include "vocab/vocabtree.h"

namespace wf {

ScheduleMode scheduleMode(std::string_view section) {
    return readSetting(section, "schedule", "classic") == "fsrs" ? ScheduleMode::Fsrs
                                                                 : ScheduleMode::Classic;
}

bool setScheduleMode(std::string_view section, ScheduleMode mode) {
    return writeSetting(section, "schedule", mode == ScheduleMode::Fsrs ? "fsrs" : "classic");
}

double desiredRetention(std::string_view section) {
    const std::string text = readSetting(section, "retention", "0.90");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || !std::isfinite(value)) return 0.9;
    return std::clamp(value, kMinDesiredRetention, kMaxDesiredRetention);
}

bool setDesiredRetention(std::string_view section, double retention) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f",
                  std::clamp(retention, kMinDesiredRetention, kMaxDesiredRetention));
    return writeSetting(section, "retention", text);
}

Fsrs fsrsFor(std::string_view section) {
    return Fsrs({.desiredRetention = desiredRetention(section)});
}

std::vector<std::string> fsrsDueWords(std::string_view section, const Clock& clock,
                                      Notifier& notifier, std::size_t limit) {
    const std::string className = readSetting(section, "class", "");
    if (!isSafeListName(className) || !isSafeName(section)) return {};
    ReviewLog log(reviewLogPath(className, section), clock, notifier);
    const Fsrs fsrs = fsrsFor(section);
    return dueWordsByRetrievability(replayMemory(log.answers(), fsrs), clock.now(), fsrs, limit);
}

}  // namespace wf
