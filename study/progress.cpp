/*
 * Reads and writes a user's list progress as settings keys. Both readers go through progressFrom
 * with a key and a default, one reading sc.ini and one an already loaded document.
 */
#include "study/progress.h"

#include <tuple>

#include "home/settings.h"
#include "platform/codec.h"
#include "platform/profile.h"

namespace wf {
namespace {

template <typename Read>
ListProgress progressFrom(Read read) {
    ListProgress progress;
    // Each pair is stored as "a.b" and split into two numbers, so a missing "grade" gives unit 1,
    // position 1.
    std::tie(progress.unit, progress.position) = splitNumberPair(read("grade", "1.1"));
    std::int32_t phase = 1;
    std::tie(phase, progress.counter) = splitNumberPair(read("study", "1.1"));
    // The number is cast without a range check, so any stored value becomes a Phase.
    progress.phase = Phase{phase};
    progress.className = read("class", "");
    progress.dailyWords = settingToInt(read("words", "20"));
    return progress;
}

}  // namespace

ListProgress loadListProgress(std::string_view section) {
    return progressFrom([section](std::string_view key, std::string_view def) {
        return readSetting(section, key, def);
    });
}

ListProgress listProgressIn(const ProfileDocument& settings, std::string_view section) {
    return progressFrom([&](std::string_view key, std::string_view def) -> std::string {
        // An empty section gives an empty string for every key rather than its default.
        if (section.empty()) return {};
        auto value = settings.value(section, key);
        // A found value is cut to fit the profile value buffer less one byte; an absent key takes
        // the default.
        return value ? truncateToGb18030Bytes(*value, kProfileValueBuffer - 1) : std::string(def);
    });
}

bool saveListProgress(std::string_view section, const ListProgress& progress) {
    // For example unit 3, position 7 with Quiz, counter 2 writes grade "3.7" and study "2.2".
    const std::string grade = std::to_string(progress.unit) + "." + std::to_string(progress.position);
    const std::string study = std::to_string(static_cast<std::int32_t>(progress.phase)) + "." +
                              std::to_string(progress.counter);
    return editSettings([&](ProfileDocument& doc) {
        // The && stops at the first failed write, so "study" is not set when "grade" fails.
        return doc.setValue(section, "grade", grade) && doc.setValue(section, "study", study);
    });
}

void leaveReviewStage(ListProgress& progress) {
    progress.phase = Phase::Learn;
}

}  // namespace wf
