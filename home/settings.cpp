/*
 * Reads and writes sc.ini in the program folder through the profile functions: one key, one
 * section or one whole edit per call. Each call resolves the path anew through programFolder, so
 * each throws before a folder is set. Every write passes its result through reported. reported
 * shares a failing flag across threads, so the notifier hears the first failure after a success
 * and then nothing until a write succeeds again. settingToInt and splitNumberPair parse numbers as
 * the settings store them.
 */
#include "home/settings.h"

#include <atomic>
#include <limits>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "platform/profile.h"

namespace wf {

std::filesystem::path settingsPath() {
    return settingsFile(programFolder());
}

std::string readSetting(std::string_view section, std::string_view key, std::string_view def) {
    // An empty section or key gives empty text, not def.
    if (section.empty() || key.empty()) return {};
    auto value = profileRead(settingsPath(), section, key);
    return value ? *value : std::string(def);
}

namespace {

// Atomics, because writes and the notifier swap may happen on different threads.
std::atomic<Notifier*> g_failureNotifier{nullptr};
std::atomic<bool> g_failing{false};

// One message when writes start failing, not one for every step of the study cycle.
bool reported(bool ok) {
    // exchange stores the new state and returns the old one. Example: fail, fail, succeed, fail
    // gives two messages.
    bool wasFailing = g_failing.exchange(!ok);
    if (!ok && !wasFailing) {
        if (Notifier* notifier = g_failureNotifier.load()) {
            notifier->notify(kSettingsNotSavedMessage, Icon::Error);
        }
    }
    return ok;
}

}  // namespace

void setSettingsFailureNotifier(Notifier* notifier) {
    g_failureNotifier = notifier;
    // Cleared so that the newly set notifier hears the next failure.
    g_failing = false;
}

bool writeSetting(std::string_view section, std::string_view key, std::string_view value) {
    return reported(profileWrite(settingsPath(), section, key, value));
}

bool deleteSetting(std::string_view section, std::string_view key) {
    return reported(profileDeleteKey(settingsPath(), section, key));
}

bool deleteSection(std::string_view section) {
    return reported(profileDeleteSection(settingsPath(), section));
}

std::vector<std::string> sectionNames() {
    return profileSectionNames(settingsPath());
}

std::int32_t settingToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // Clamping at 2^31 during the loop keeps a long digit run from overflowing int64.
    // "-99999999999" still reaches INT32_MIN, and "99999999999" is cut to INT32_MAX below.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::pair<std::int32_t, std::int32_t> splitNumberPair(std::string_view text) {
    // Splitting at "." drops an empty part after the last one: "3." is one part, not two.
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return {1, 1};
    std::string_view first = text.substr(0, dot);
    std::string_view rest = text.substr(dot + 1);
    std::string_view second = rest.substr(0, rest.find('.'));
    return {settingToInt(first), settingToInt(second)};
}

bool editSettings(const std::function<bool(ProfileDocument&)>& edit) {
    return reported(profileEdit(settingsPath(), edit));
}

bool saveRegistration(std::string_view user, std::string_view className,
                      std::string_view dailyWords, std::string_view schedule) {
    if (user.empty()) return false;
    return editSettings([&](ProfileDocument& doc) {
        // The && chain stops at the first refused name, and a false result leaves the file
        // unchanged.
        return doc.setValue("settings", "default", user) && doc.setValue(user, "grade", "1.1") &&
               doc.setValue(user, "class", className) && doc.setValue(user, "words", dailyWords) &&
               (schedule.empty() || doc.setValue(user, kScheduleKey, schedule));
    });
}

std::string defaultUser() {
    return readSetting("settings", "default", "");
}

}  // namespace wf
