// The updater's two steps as plain functions that a worker runs: the check at start-up and the
// download and install behind the button. What the user is told comes back as texts.
#pragma once

#include <filesystem>
#include <string>

#include "updater/archiveunpack.h"

namespace wf {

inline constexpr const char* kUpdateQuestion = "更新，检测到有可用的更新，是否立即更新？版本：";
inline constexpr const char* kUpdateQuestionTitle = "更新";
inline constexpr const char* kAlreadyNewest = "已经是最新版。";
inline constexpr const char* kUpdateDone = "更新完成。";
inline constexpr const char* kDownloadFailed = "很抱歉，未能下载更新包，请到Wordfern群里下载。";
inline constexpr const char* kUnpackFailed = "解压失败，请手动解压temp中的english.rar文件";

struct UpdateCheck {
    std::string pageText;          // the forum page as program text; empty when not fetched
    std::string announcement;      // the first-floor post as plain text
    std::string announcedVersion;  // its version text
    std::string installedVersion;  // the named program's version text
    bool offer = false;
};

// Fetches the forum thread named in data/services.ini ([forum] address) and compares the
// announced version with what program prints for --version.
UpdateCheck checkForUpdate(const std::filesystem::path& program);
// The same, on a page already fetched.
UpdateCheck checkPage(std::string pageText, const std::filesystem::path& program);

struct InstallOutcome {
    bool ok = false;
    std::string message;       // the text to show (title "Wordfern", information icon)
    bool openGroupPage = false;  // after the message, open the users' group page
    std::string detail;          // what went wrong, for the log
    UnpackResult unpacked;
};

// The archive's place: temp/english.rar in the program folder.
std::filesystem::path updateArchivePath(const std::filesystem::path& programFolder);

// Downloads the last download link of the page to temp/english.rar, checks it and unpacks it
// over the program folder. Nothing is unpacked unless the download succeeded and the archive
// reads to its end; the archive is deleted after a complete install.
InstallOutcome installUpdate(const std::string& pageText,
                             const std::filesystem::path& programFolder);

}  // namespace wf
