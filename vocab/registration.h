// What the registration workers share: their inputs, how they report, how they end, and the
// small file helpers they use. The workers are plain functions of their inputs, so the window,
// the command-line tool and the tests run the same code.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace wf {

// Texts the workers show, in 标签1 or in message boxes.
inline constexpr std::string_view kPreparingStatus = "配置环境";
inline constexpr std::string_view kTooFewLinesMessage = "每行一个单词，单词数量太少了！";
inline constexpr std::string_view kTooFewLinesTitle = "信息：";
inline constexpr std::string_view kBadListNameMessage = "环境创建失败，文件名不符合XML规范!";
inline constexpr std::string_view kAskListeningMessage = "是否下载听力?";
inline constexpr std::string_view kAskAccentMessage =
    "是下载美式发音，还是英式发音。是为美式发音，否则英式发音?";
inline constexpr std::string_view kImportOfflineMessage =
    "网络连接，失败，自定义导入单词会受影响！";
inline constexpr std::string_view kImportingStatus = "正在导入 地：";
inline constexpr std::string_view kAddedMessage = "添加成功!";
inline constexpr std::string_view kAddFailedMessage = "添加失败!";
inline constexpr std::string_view kAddFailedTitle = "Wordfern|";
inline constexpr std::string_view kTaskDoneStatus = "任务完成";
inline constexpr std::string_view kAskBuiltInListeningMessage = "是否下载听力";
inline constexpr std::string_view kUnitDocumentFailedMessage = "XML创建失败";
inline constexpr std::string_view kDownloadDoneMessage = "所需文件下载完毕。";
// Beyond the program's original texts: a list name that cannot be a folder of school/, and a word list file
// that cannot be read at all.
inline constexpr std::string_view kReservedListNameMessage =
    "这个名字不能用作词库名称（不能为空，不能是 collection，不能含有 /、\\ 或换行等控制字符），"
    "请换一个名字再注册。";
inline constexpr std::string_view kUnreadableFileMessage = "无法读取所选的单词文件。";
inline constexpr std::string_view kUnusableUserNameMessage =
    "这个名字不能用作用户名（不能含有 / \\ [ ] 或换行，也不能是 . 或 ..），请换一个。";
inline constexpr std::string_view kSettingsFailedMessage =
    "单词已经保存，但无法写入设置文件 sc.ini，用户没有注册。";

// "正在下载 unit" + unit + "的单词"
std::string downloadingUnitStatus(int unit);

// What a worker reports while it runs; called on the worker's thread.
struct RegistrationEvents {
    std::function<void(const std::string& text)> status;  // the text of 标签1
    // Lines imported of all lines, or units fetched (total 0 when not known in advance).
    std::function<void(int done, int total)> progress;
};

// The inputs every worker takes, and the flags it shares with whoever started it.
struct RegistrationContext {
    Dialogs& dialogs;
    std::string userName;
    std::string dailyWords;  // the chosen daily count, as its text ("20")
    RegistrationEvents events;
    std::stop_token stop;  // asked when the program ends: the worker drops what is left
    // Set while a built-in list is being fetched; closing the window asks first.
    std::atomic<bool>* downloadRunning = nullptr;
    // The connectivity check of the opening steps (CheckOnline unless a test says otherwise).
    std::function<bool()> isOnline;
    // "fsrs" or "classic", written with the registration; empty leaves the learner's as it is.
    std::string schedule;

    void status(std::string_view text) const;
    void progress(int done, int total) const;
    void setDownloadRunning(bool running) const;
    bool online() const;
};

struct RegistrationOutcome {
    bool registered = false;       // the user's keys are in sc.ini
    std::filesystem::path unitFile;  // the first unit file written, if any
    int units = 0;                 // unit files written
    bool enableRegister = false;   // the window enables 按钮1 again
    bool closeWindow = false;      // the window is destroyed (built-in and graded lists)
};

// The file name after the last "/" without its last extension; empty when the path ends
// with "/".
std::string FileBaseName(std::string_view path);

// Moves every file of the folder (not of its subfolders) whose name matches the wildcard pattern
// to the trash; "*.*" matches every name, and names compare without letter case. Does nothing
// unless the folder passes IsSafeFolderPath, lies inside the program folder's school/ and
// exists. Returns the number of files moved.
int deleteFilesByPattern(const std::filesystem::path& folder, std::string_view pattern = "*.*");

// A user name that sc.ini can hold as a section of its own and that can stand in a file name.
bool isUsableUserName(std::string_view name);

// Registers the user for the list in sc.ini, or tells why not; true when registered.
bool registerUser(const RegistrationContext& context, std::string_view className);

}  // namespace wf
