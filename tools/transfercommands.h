// wordfern-cli export --format apkg, backup and restore: the transfer core without a window.
#pragma once

#include <string>
#include <vector>

namespace wf::cli {

extern const char* const kApkgHelp;
extern const char* const kBackupHelp;
extern const char* const kRestoreHelp;

// args as given to export, with --format apkg among them.
int runExportApkg(const std::vector<std::string>& args);
int runBackup(const std::vector<std::string>& args);
int runRestore(const std::vector<std::string>& args);

}  // namespace wf::cli
