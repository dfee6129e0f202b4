// The updater's two steps as plain functions that a worker runs: the check at start-up and the
// download and install behind the button. What the user is told comes back as texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "updater/archiveunpack.h"
#include "updater/signature.h"
#include "updater/updatedownload.h"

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

// Fetches the forum thread named in data/services.ini ([forum] address; https, or http on this
// machine) and compares the announced version with what program prints for --version.
UpdateCheck checkForUpdate(const std::filesystem::path& program);
// The same, on a page already fetched.
UpdateCheck checkPage(std::string pageText, const std::filesystem::path& program);

struct InstallOutcome {
    bool ok = false;
    bool cancelled = false;      // called off before anything was replaced: nothing to tell
    std::string message;         // the text to show (title "Wordfern", information icon)
    bool openGroupPage = false;  // after the message, open the users' group page
    std::string detail;          // what went wrong, for the log
    UnpackResult unpacked;
};

struct InstallOptions {
    DownloadLimits limits;
    std::stop_token stop;  // honoured until the first file of the folder is replaced
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;  // download bytes
    std::function<void()> replacing;  // once, just before the first file is replaced
    UnpackOptions unpack;             // its stop and replacing are set from the above
};

// The archive's place: temp/english.rar in the program folder.
std::filesystem::path updateArchivePath(const std::filesystem::path& programFolder);

// Takes the download link of the maker's post, fetches the archive's signature and the archive
// (to temp/english.rar), and only when the signature verifies with the maker's key unpacks it
// over the program folder. An archive that is refused leaves the folder as it was; the archive
// is deleted after a complete install.
InstallOutcome installUpdate(const std::string& pageText,
                             const std::filesystem::path& programFolder,
                             const SignatureCheck& signature, InstallOptions options = {});

}  // namespace wf
