/*
 * Helpers the registration workers share. They cover the context's reporting methods, which allow
 * unset callbacks, and the file-name and user-name checks. They also hold a trash helper confined
 * to folders under school/ and registerUser, which saves the registration or reports why it could
 * not.
 */
#include "vocab/registration.h"

#include <fnmatch.h>

#include <system_error>

#include "home/folderguard.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/trash.h"
#include "vocab/vocabtree.h"

namespace wf {

std::string downloadingUnitStatus(int unit) {
    return "正在下载 unit" + std::to_string(unit) + "的单词";
}

void RegistrationContext::status(std::string_view text) const {
    // An unset callback is skipped, so workers can report without checking first.
    if (events.status) events.status(std::string(text));
}

void RegistrationContext::progress(int done, int total) const {
    if (events.progress) events.progress(done, total);
}

void RegistrationContext::setDownloadRunning(bool running) const {
    if (downloadRunning) *downloadRunning = running;
}

bool RegistrationContext::online() const {
    // With no check set, the context counts as offline.
    return isOnline && isOnline();
}

std::string FileBaseName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    // Only "/" separates folders here, so "dir/words.list.txt" gives "words.list".
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty()) return {};
    return std::filesystem::path(std::string(name)).stem().string();
}

int deleteFilesByPattern(const std::filesystem::path& folder, std::string_view pattern) {
    if (!IsSafeFolderPath(folder.string(), true)) return 0;
    // Only the program's own word lists are emptied, never a folder elsewhere.
    const std::filesystem::path school = schoolFolder().lexically_normal();
    const std::filesystem::path normal = folder.lexically_normal();
    auto rel = normal.lexically_relative(school);
    // An empty relative path (no shared root), "." (school/ itself) and a path starting with ".."
    // (outside it) are all refused, so only folders strictly inside school/ are emptied.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return 0;
    std::error_code ec;
    // symlink_status does not follow links, so a link pointing at a folder is refused.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return 0;
    const std::string wildcard = pattern == "*.*" ? "*" : std::string(pattern);
    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Subfolders and other entries that are not regular files are skipped.
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD makes a leading dot match only an explicit dot, so "*" passes over hidden
        // files.
        if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
        // Only files actually moved to the trash are counted.
        if (moveToTrash(entry.path())) ++moved;
    }
    return moved;
}

bool isUsableUserName(std::string_view name) {
    if (!isSafeName(name)) return false;
    // Names with a leading or trailing blank are refused.
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name) {
        // Control bytes and brackets are refused, since brackets would break an sc.ini section
        // header.
        if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
    }
    return true;
}

bool registerUser(const RegistrationContext& context, std::string_view className) {
    if (saveRegistration(context.userName, className, context.dailyWords, context.schedule)) return true;
    context.dialogs.message(kSettingsFailedMessage, kDefaultTitle, Icon::Error);
    return false;
}

}  // namespace wf
