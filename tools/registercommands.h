// wordfern-cli import and register: the registration workers without a window, their questions
// answered by the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wf::cli {

// Finds the program folder as the program does (--home, WORDFERN_HOME, beside the executable,
// the user's folder) and prepares it as the program's first start does, saying on stderr what
// it installed or misses. False, with the reason told, when there is none.
bool useProgramFolder(const std::optional<std::string>& home);

extern const char* const kImportHelp;
extern const char* const kRegisterHelp;

int runImport(const std::vector<std::string>& args);
int runRegister(const std::vector<std::string>& args);

}  // namespace wf::cli
