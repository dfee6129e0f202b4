/*
 * Resolves the program folder, holds the one in use, and locates the running executable and its
 * updater. The folder in use lives in a function-local static, so programFolder() returns the
 * working directory of its first call until setProgramFolder replaces it.
 */
#include "app/programfolder.h"

#include <system_error>

namespace wf {
namespace {

std::filesystem::path& currentFolder() {
    // Initialised on the first call, so the default is whatever the working directory is at that
    // moment.
    static std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

std::filesystem::path absoluteFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    // When absolute() fails, the path is normalised as given and may stay relative.
    return (ec ? folder : absolute).lexically_normal();
}

}  // namespace

std::filesystem::path resolveProgramFolder(const std::optional<std::string>& homeArgument,
                                           const char* homeEnvironment,
                                           const std::filesystem::path& executableFolder) {
    // An empty --home value or an empty variable counts as not given.
    if (homeArgument && !homeArgument->empty()) return absoluteFolder(*homeArgument);
    if (homeEnvironment && *homeEnvironment) return absoluteFolder(homeEnvironment);
    return absoluteFolder(executableFolder);
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // /proc/self/exe is a link to the running binary; if it cannot be read, the working directory
    // stands in.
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
    // A path is returned even when no candidate exists, so the caller always has one to use or
    // report.
    return candidates[0];
}

void setProgramFolder(std::filesystem::path folder) {
    currentFolder() = std::move(folder);
}

const std::filesystem::path& programFolder() {
    return currentFolder();
}

}  // namespace wf
