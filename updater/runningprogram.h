// Ends the running main program before its files are replaced: only processes of this user
// whose executable is the named program of this program folder, never a process that only
// shares the name. Each is asked to quit (SIGTERM, which lets it save) and is killed only when
// it has not ended after the grace time.
#pragma once

#include <filesystem>
#include <sys/types.h>
#include <vector>

namespace wf {

// The processes of this user, other than this one, running the executable file program.
std::vector<pid_t> processesRunning(const std::filesystem::path& program);

// Ends them; returns how many were running. graceMs is how long each may take to quit.
int endRunningProgram(const std::filesystem::path& program, int graceMs = 5000);

}  // namespace wf
