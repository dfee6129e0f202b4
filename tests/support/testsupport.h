// Shared test helpers: a throw-away program folder and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf::test {

// A fresh program folder for each test, removed afterwards.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path home() const { return m_home; }

private:
    std::filesystem::path m_home;
};

// The process's time zone set for the life of the object (TZ, then tzset), and put back after.
class TimeZone {
public:
    explicit TimeZone(const char* zone);
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

std::filesystem::path makeTempDir(std::string_view prefix);
std::filesystem::path fixturePath(std::string_view name);
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// Writes UTF-8 text as GB18030 bytes.
void writeGb(const std::filesystem::path& path, std::string_view utf8);

// What a program run from a test printed, and how it ended (-1: killed by a signal).
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};
// One argument quoted for the shell.
std::string shellQuoted(std::string_view argument);
// Runs a shell command line with its output captured.
CommandRun runCommand(const std::string& commandLine);
// Runs a program with these arguments, each passed as it is.
CommandRun runProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace wf::test
