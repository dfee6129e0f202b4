// The program folder: where sc.ini, school/, data/ and temp/ live.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

void setProgramFolder(std::filesystem::path folder);
const std::filesystem::path& programFolder();

}  // namespace wf
