/*
 * Builds what the main window shows from the settings file, and carries out its user commands
 * through the same settings calls. The greeting depends on whether a default user exists and
 * whether that user's section names a word list. The user list is built from one ProfileDocument
 * loaded once, while the default user's own progress comes from loadListProgress. The other
 * functions set the default user, word and perform a deletion, and build the updater's command
 * from the executable's path.
 */
#include "app/mainscreen.h"

#include "home/folderguard.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "study/progress.h"
#include "platform/profile.h"

namespace wf {

MainScreen loadMainScreen(std::string_view feedbackGroup) {
    MainScreen screen;
    const std::string name = defaultUser();
    if (name.empty()) {
        screen.welcomeText = "欢迎你的到来，你可以在菜单里注册你要被的单词或者看看英语沙龙";
        // The group number is added only when one is given, after the generic greeting.
        if (!feedbackGroup.empty()) {
            screen.welcomeText += "，对本软件有什么建议和意见请加群反馈\r\nWordfern:";
            screen.welcomeText += feedbackGroup;
        }
    } else {
        ListProgress progress = loadListProgress(name);
        screen.welcomeText = "欢迎 " + name + " 的到来\r\n\r\n";
        // Study is enabled only when the default user's section has a "class"; a user without one
        // gets only the greeting.
        if (!progress.className.empty()) {
            screen.studyEnabled = true;
            screen.welcomeText += progress.className + "\r\n";
            screen.welcomeText += "背单词，被到了 地" + std::to_string(progress.unit) + "单元 地" +
                                  std::to_string(progress.position) + "个单词";
        }
    }
    // One read of the file for the whole list: the same values as one read per key, without
    // reading the file four times per user.
    const ProfileDocument settings = ProfileDocument::load(settingsPath());
    for (const std::string& section : sectionNames()) {
        ListProgress progress = listProgressIn(settings, section);
        // Sections without a word list are left out of the rows.
        if (progress.className.empty()) continue;
        screen.users.push_back({section, progress.className, progress.unit, progress.position});
    }
    return screen;
}

std::string setDefaultUser(std::string_view name, std::string_view className) {
    // Returns empty without writing anything, so the caller has no message to show.
    if (className.empty() || name.empty()) return {};
    writeSetting("settings", "default", name);
    return std::string(className) + " 设为默认背单词";
}

std::string deleteUserQuestion(std::string_view name) {
    return "是否删除" + std::string(name) + " 和所下载的内容";
}

void deleteUser(std::string_view name) {
    if (name.empty()) return;
    // The folder is found from the user's "class" before the section is deleted; reversing the two
    // steps would read the empty default.
    removeListFolder(programFolder(), readSetting(name, "class", ""));
    deleteSection(name);
    // The default is cleared whichever user was deleted.
    deleteSetting("settings", "default");
}

UpdaterCommand updaterCommand(const std::filesystem::path& executable) {
    // For example, "/x/bin/wordfern" gives updaterProgram("/x/bin"), the arguments "wordfern" and
    // "updated", and "/x/bin" as the working folder.
    return {updaterProgram(executable.parent_path()),
            {executable.filename().string(), "updated"},
            executable.parent_path()};
}

}  // namespace wf
