// Running a helper program and collecting what it writes to standard output.
#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace wf {

struct ProcessResult {
    bool started = false;
    bool exited = false;  // ended by itself, not stopped, not timed out
    int exitStatus = -1;  // the exit code when exited
    std::string output;   // standard output; standard error is dropped
    bool succeeded() const { return exited && exitStatus == 0; }
};

// Runs program with the arguments and the environment of this process plus extra variables.
// A stop request or the time-out ends it (SIGKILL); what it wrote so far is then dropped.
ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         std::stop_token stop, std::chrono::milliseconds timeout);

}  // namespace wf
