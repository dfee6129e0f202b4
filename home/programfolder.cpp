/*
 * Resolves and holds the folder where sc.ini, school/, data/ and temp/ live, and builds paths
 * inside it. resolveProgramFolder takes a non-empty argument first, then a non-empty environment
 * value, then either the per-user folder (when isInstalledProgram judges the executable installed)
 * or the executable's own folder. The result is stored with setProgramFolder in one function-local
 * static. programFolder() throws NoProgramFolder while that is empty, so every no-argument helper
 * at the end of the file must be called only after the folder is set. storedFilePath moves
 * absolute paths saved in word files under the current school/ when the saved path no longer
 * exists.
 */
#include "home/programfolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace wf {
namespace {

// Function-local static, built on first use; an empty path is the "not set" state that
// programFolder and hasProgramFolder test.
std::filesystem::path& currentFolder() {
    static std::filesystem::path folder;
    return folder;
}

// When absolute() fails, the path as given is normalized instead, so a relative folder may come
// back relative.
std::filesystem::path absoluteFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return (ec ? folder : absolute).lexically_normal();
}

}  // namespace

std::filesystem::path resolveProgramFolder(const std::optional<std::string>& homeArgument,
                                           const char* homeEnvironment,
                                           const std::filesystem::path& executableFolder,
                                           const std::filesystem::path& userFolder) {
    // An empty argument counts as not given and falls through to the environment value.
    if (homeArgument && !homeArgument->empty()) return absoluteFolder(*homeArgument);
    if (homeEnvironment && *homeEnvironment) return absoluteFolder(homeEnvironment);
    if (isInstalledProgram(executableFolder)) {
        // An empty user folder stays empty rather than being made absolute, so the caller gets no
        // folder instead of one built from an empty path.
        return userFolder.empty() ? userFolder : absoluteFolder(userFolder);
    }
    return absoluteFolder(executableFolder);
}

bool isInstalledProgram(const std::filesystem::path& executableFolder) {
    std::error_code ec;
    const std::filesystem::path folder = absoluteFolder(executableFolder);
    // lexically_normal keeps a trailing separator as an empty last part.
    const std::filesystem::path named = folder.has_filename() ? folder : folder.parent_path();
    if (named.filename() == "bin" &&
        std::filesystem::is_directory(named.parent_path() / "share" / "wordfern" / "data", ec)) {
        return true;
    }
    // A folder the user may write and search is not installed; only a refusal below marks it as
    // installed.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return false;
    // A folder that is missing is not a system folder; only a refusal makes one.
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

std::filesystem::path userProgramFolder(const char* xdgDataHome, const char* home) {
    // Only an absolute XDG_DATA_HOME is used; a relative one falls back to HOME. Example:
    // "/home/u/.data/" gives "/home/u/.data/wordfern".
    if (xdgDataHome && *xdgDataHome == '/') {
        return std::filesystem::path(xdgDataHome).lexically_normal() / "wordfern";
    }
    if (home && *home) {
        return (std::filesystem::path(home) / ".local" / "share" / "wordfern").lexically_normal();
    }
    return {};
}

std::filesystem::path userProgramFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // The account's home folder is read at once, before another passwd lookup could reuse its
        // storage.
        if (const passwd* account = ::getpwuid(::getuid())) home = account->pw_dir;
    }
    return userProgramFolder(std::getenv("XDG_DATA_HOME"), home);
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    // /proc/self/exe names the running binary on Linux; when it cannot be read, the current
    // working folder stands in.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path updaterProgram(const std::filesystem::path& executableFolder) {
    const std::filesystem::path candidates[] = {
        executableFolder / "update",
        (executableFolder / ".." / "lib" / "wordfern" / "update").lexically_normal(),
    };
    std::error_code ec;
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    // The first candidate is returned even when missing, so a failed start names the path beside
    // the executable.
    return candidates[0];
}

void setProgramFolder(std::filesystem::path folder) {
    currentFolder() = std::move(folder);
}

const std::filesystem::path& programFolder() {
    // Falling back on the current folder once let a forgotten --home write sc.ini into whatever
    // folder the program (or ctest) happened to run in.
    if (currentFolder().empty()) throw NoProgramFolder();
    return currentFolder();
}

bool hasProgramFolder() {
    return !currentFolder().empty();
}

NoProgramFolder::NoProgramFolder()
    : std::logic_error("no program folder was set before the program folder was used") {}

std::filesystem::path schoolFolder(const std::filesystem::path& programFolder) {
    return programFolder / kSchoolFolderName;
}

std::filesystem::path dataFolder(const std::filesystem::path& programFolder) {
    return programFolder / kDataFolderName;
}

std::filesystem::path dataFile(const std::filesystem::path& programFolder, std::string_view name) {
    return dataFolder(programFolder) / std::filesystem::path(std::string(name));
}

std::filesystem::path tempFolder(const std::filesystem::path& programFolder) {
    return programFolder / kTempFolderName;
}

std::filesystem::path settingsFile(const std::filesystem::path& programFolder) {
    return programFolder / kSettingsFileName;
}

std::filesystem::path storedFilePath(const std::filesystem::path& programFolder,
                                     std::string_view stored) {
    const std::filesystem::path asStored{std::string(stored)};
    std::error_code ec;
    if (stored.empty() || std::filesystem::exists(asStored, ec)) return asStored;
    // Paths written on Windows separate with backslashes.
    std::vector<std::string_view> parts;
    // The loop includes start == size so that a trailing separator yields an empty last part.
    // Example: "C:\wf\school\en\a.txt" gives C:, wf, school, en, a.txt.
    for (std::size_t start = 0; start <= stored.size();) {
        const std::size_t end = stored.find_first_of("/\\", start);
        parts.push_back(stored.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Searching from the last part uses the innermost "school". If the path built from it does not
    // exist, the stored path is returned without trying an earlier "school".
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i] != kSchoolFolderName) continue;
        std::filesystem::path moved = schoolFolder(programFolder);
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            // An empty, "." or ".." part after "school" could lead outside school/ or name a
            // folder, so the stored path is kept.
            if (parts[j].empty() || parts[j] == "." || parts[j] == "..") return asStored;
            moved /= std::string(parts[j]);
        }
        return std::filesystem::exists(moved, ec) ? moved : asStored;
    }
    return asStored;
}

// These forms read programFolder(), so they throw NoProgramFolder until setProgramFolder has run.
std::filesystem::path storedFilePath(std::string_view stored) {
    return storedFilePath(programFolder(), stored);
}

std::filesystem::path schoolFolder() {
    return schoolFolder(programFolder());
}

std::filesystem::path dataFolder() {
    return dataFolder(programFolder());
}

std::filesystem::path dataFile(std::string_view name) {
    return dataFile(programFolder(), name);
}

std::filesystem::path tempFolder() {
    return tempFolder(programFolder());
}

}  // namespace wf
