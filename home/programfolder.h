// The program folder: where sc.ini, school/, data/ and temp/ live.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wf {

// --home DIR wins, then the environment variable WORDFERN_HOME, then the executable's folder
// unless the program is installed (isInstalledProgram); an installed program uses userFolder
// (userProgramFolder), and nothing when that is empty.
std::filesystem::path resolveProgramFolder(const std::optional<std::string>& homeArgument,
                                           const char* homeEnvironment,
                                           const std::filesystem::path& executableFolder,
                                           const std::filesystem::path& userFolder);

// True when the executable runs from an installation: PREFIX/bin beside PREFIX/share/wordfern,
// as the install and the package lay it out, or a folder the user may not write. Such a folder is
// never a program folder (one user's data must not land in it, and users must not share it), and
// its updates come from wherever it was installed from.
bool isInstalledProgram(const std::filesystem::path& executableFolder);

// An installed program's folder for one user: $XDG_DATA_HOME/wordfern, or with XDG_DATA_HOME
// unset or relative, HOME/.local/share/wordfern. Empty when HOME is unknown too.
std::filesystem::path userProgramFolder(const char* xdgDataHome, const char* home);

// The same for the running user: HOME, else the home folder of the user's account.
std::filesystem::path userProgramFolder();

// The folder of the running executable.
std::filesystem::path executableFolder();

// The updater program. It belongs to the program, not to the program folder that --home names:
// beside the executable, else where an installation keeps its helper programs
// (PREFIX/lib/wordfern beside PREFIX/bin). When neither has it, the path beside the executable.
std::filesystem::path updaterProgram(const std::filesystem::path& executableFolder);

// What programFolder() throws when no folder was set: a fault of the caller, which must stop the
// program rather than write the learner's files somewhere else.
struct NoProgramFolder : std::logic_error {
    NoProgramFolder();
};

void setProgramFolder(std::filesystem::path folder);
const std::filesystem::path& programFolder();
bool hasProgramFolder();

// The program folder's layout. Its parts are named here and nowhere else.
inline constexpr std::string_view kSchoolFolderName = "school";
inline constexpr std::string_view kDataFolderName = "data";
inline constexpr std::string_view kTempFolderName = "temp";
inline constexpr std::string_view kSettingsFileName = "sc.ini";

std::filesystem::path schoolFolder(const std::filesystem::path& programFolder);  // word lists
std::filesystem::path dataFolder(const std::filesystem::path& programFolder);    // shipped data
std::filesystem::path dataFile(const std::filesystem::path& programFolder, std::string_view name);
std::filesystem::path tempFolder(const std::filesystem::path& programFolder);
std::filesystem::path settingsFile(const std::filesystem::path& programFolder);  // sc.ini

// A file path as word files store it: absolute. A program folder that was moved or copied (a
// portable copy on a USB stick) keeps those files under its own school/, so a stored path that
// does not exist and runs through a "school" folder is found there; otherwise it stays as stored.
std::filesystem::path storedFilePath(const std::filesystem::path& programFolder,
                                     std::string_view stored);
std::filesystem::path storedFilePath(std::string_view stored);

// The same parts of the current program folder.
std::filesystem::path schoolFolder();
std::filesystem::path dataFolder();
std::filesystem::path dataFile(std::string_view name);
std::filesystem::path tempFolder();

}  // namespace wf
