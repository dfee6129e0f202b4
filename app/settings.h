// The settings file sc.ini in the program folder, reached one key at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notifier.h"

namespace wf {

class ProfileDocument;

// Where a learner stands in a word list and in its study cycle (a user section of sc.ini).
struct ListProgress {
    std::string className;         // key "class": the list's folder under school/
    std::int32_t unit = 1;         // first number of "grade"
    std::int32_t position = 1;     // second number of "grade": 1-based word in the unit
    std::int32_t phase = 1;        // first number of "study": the stage of the cycle
    std::int32_t counter = 1;      // second number of "study": 1-based index within the stage
    std::int32_t dailyWords = 20;  // key "words"
    bool operator==(const ListProgress&) const = default;
};

std::filesystem::path settingsPath();

inline constexpr std::string_view kSettingsNotSavedMessage =
    "设置文件 sc.ini "
    "无法读取或不允许写入，为了不丢失其中的内容，这次的更改没有保存。请检查这个文件的权限。";

// Where failed settings writes are reported (once, until a write succeeds again); nothing
// reports them when none is set. The notifier may be called from any thread that writes.
void setSettingsFailureNotifier(Notifier* notifier);

// The stored value, or def when the file, section or key does not exist; empty text when
// section or key is empty. Values are cut to the profile buffer of 10240 bytes.
std::string readSetting(std::string_view section, std::string_view key, std::string_view def);
// Writes refuse when sc.ini exists but cannot be read or is read-only, leaving it as it is.
bool writeSetting(std::string_view section, std::string_view key, std::string_view value);
bool deleteSetting(std::string_view section, std::string_view key);
bool deleteSection(std::string_view section);
std::vector<std::string> sectionNames();

ListProgress loadListProgress(std::string_view section);
// The same record from a settings file read once, for listing every user in one pass.
ListProgress listProgressIn(const ProfileDocument& settings, std::string_view section);
// Writes "grade" and "study"; "class" and "words" belong to the registration.
bool saveListProgress(std::string_view section, const ListProgress& progress);

// Registers a user in one write: "default" of "settings" names the user, and the user's section
// gets "grade" = "1.1", "class" and "words" (its "study" stays as it was). False, with nothing
// written, when the file refuses the names or cannot be written.
bool saveRegistration(std::string_view user, std::string_view className,
                      std::string_view dailyWords);

// A decimal integer as the settings read them: leading blanks and a sign allowed, text that
// does not start with a number gives 0, values beyond 32 bits are clamped.
std::int32_t settingToInt(std::string_view text);

// "a.b" split into its first two numbers; fewer than two parts give 1 and 1.
std::pair<std::int32_t, std::int32_t> splitNumberPair(std::string_view text);

// The user named by "default" in section "settings".
std::string defaultUser();

}  // namespace wf
