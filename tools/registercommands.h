// wordfern-cli import and register: the registration workers without a window, their questions
// answered by the command line.
#pragma once

#include <string>
#include <vector>

namespace wf::cli {

extern const char* const kImportHelp;
extern const char* const kRegisterHelp;

int runImport(const std::vector<std::string>& args);
int runRegister(const std::vector<std::string>& args);

}  // namespace wf::cli
