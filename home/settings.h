// The settings file sc.ini in the program folder, reached one key at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notifier.h"

namespace wf {

class ProfileDocument;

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

// Several keys changed in one replacement of the file, so that they are never seen half-written;
// edit returns false to leave the file as it is. Refused and reported like writeSetting.
bool editSettings(const std::function<bool(ProfileDocument&)>& edit);

// How the learner's reviews are scheduled, kept in the learner's section: the memory model over
// the review log, or the study cycle's review counts (also when the key is missing, as for
// learners registered before there was a choice).
inline constexpr std::string_view kScheduleKey = "schedule";
inline constexpr std::string_view kFsrsSchedule = "fsrs";
inline constexpr std::string_view kClassicSchedule = "classic";
// The choice as the learner reads it.
inline constexpr std::string_view kFsrsScheduleCaption = "按记忆曲线安排复习（FSRS，推荐）";
inline constexpr std::string_view kClassicScheduleCaption = "按复习次数（经典）";

// Registers a user in one write: "default" of "settings" names the user, and the user's section
// gets "grade" = "1.1", "class", "words" and, when given, "schedule" (its "study" stays as it
// was). False, with nothing written, when the file refuses the names or cannot be written.
bool saveRegistration(std::string_view user, std::string_view className,
                      std::string_view dailyWords, std::string_view schedule = {});

// A decimal integer as the settings read them: leading blanks and a sign allowed, text that
// does not start with a number gives 0, values beyond 32 bits are clamped.
std::int32_t settingToInt(std::string_view text);

// "a.b" split into its first two numbers; fewer than two parts give 1 and 1.
std::pair<std::int32_t, std::int32_t> splitNumberPair(std::string_view text);

// The user named by "default" in section "settings".
std::string defaultUser();

}  // namespace wf
