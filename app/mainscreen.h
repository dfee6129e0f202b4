// What the main window shows and does, without the window: the greeting, the user list and the
// user commands over sc.ini.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

struct UserRow {
    std::string name;       // the user's section
    std::string className;  // the word list
    std::int32_t unit = 1;
    std::int32_t position = 1;
};

struct MainScreen {
    std::string welcomeText;  // CR LF line breaks
    bool studyEnabled = false;
    std::vector<UserRow> users;  // sections with a word list, in file order
};

// Reads sc.ini: the default user's greeting and every user section (one with a "class").
// feedbackGroup is the number of the users' chat group that the generic greeting invites to;
// without one the greeting invites to nothing.
MainScreen loadMainScreen(std::string_view feedbackGroup);

// Makes the user the default and returns the message to show: CLASS + " 设为默认背单词".
// Nothing happens (empty result) for a row without a word list.
std::string setDefaultUser(std::string_view name, std::string_view className);

// The question asked before a user is deleted.
std::string deleteUserQuestion(std::string_view name);

// Removes the user's word-list folder (only through the folder guard), the user's section and
// the default user. The settings are cleaned even when the folder stays.
void deleteUser(std::string_view name);

struct UpdaterCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingFolder;
};

// The updater that belongs to the running executable, with the executable's own file name and
// "updated"; it runs in the executable's folder.
UpdaterCommand updaterCommand(const std::filesystem::path& executable);

// What "检查更新" tells the user of an installed program (isInstalledProgram) instead of starting
// the updater: its package manager updates it, and the updater could not write there anyway.
inline constexpr std::string_view kInstalledUpdatesMessage =
    "这份 Wordfern 是安装在系统里的，由系统的软件包管理器更新：新版本随发行版的软件包提供，"
    "请用软件包管理器（例如 apt）更新。";

}  // namespace wf
