/*
 * Implements the shared test helpers: temporary folders made with mkdtemp, a fixture that points
 * the program folder at a fresh directory before each test and deletes it afterwards, a scoped TZ
 * override, byte-exact file reading and writing, and shell runs whose output is captured.
 * runProgram quotes each argument with shellQuoted and hands the line to runCommand, which makes
 * its own temporary directory, sends stdout and stderr to files there, waits for the command,
 * reads both files back and removes the directory.
 */
#include "tests/support/testsupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "home/programfolder.h"
#include "platform/codec.h"

namespace wf::test {

std::filesystem::path makeTempDir(std::string_view prefix) {
    // mkdtemp rewrites the trailing "XXXXXX" in place, so the pattern must live in a writable
    // buffer and end with exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    // A failure throws instead of returning an empty path, which TearDown would otherwise pass to
    // remove_all.
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

void TempHome::SetUp() {
    m_home = makeTempDir("wordfern-home-");
    // Set before the test body runs, so every call that goes through the program folder lands in
    // this test's own directory.
    setProgramFolder(m_home);
}

void TempHome::TearDown() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(m_home, ec);
}

TimeZone::TimeZone(const char* zone) {
    // The old value is copied at once, because the pointer getenv returns may be invalidated by
    // the setenv that follows.
    if (const char* old = std::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
}

TimeZone::~TimeZone() {
    // A TZ that was unset before is unset again rather than set to an empty string, and tzset runs
    // again so local-time conversions pick the restored zone up.
    if (m_old) {
        ::setenv("TZ", m_old->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

std::filesystem::path fixturePath(std::string_view name) {
    // WF_FIXTURES_DIR comes from the build; the name is appended as given, so a name containing
    // ".." can reach outside the fixtures folder.
    return std::filesystem::path(WF_FIXTURES_DIR) / std::string(name);
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string, not an error.
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    // Missing parent folders are created first, and trunc replaces any earlier content.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeGb(const std::filesystem::path& path, std::string_view utf8) {
    writeBytes(path, encodeGb18030(utf8));
}

std::string shellQuoted(std::string_view argument) {
    std::string out = "'";
    for (char c : argument) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandRun runCommand(const std::string& commandLine) {
    const std::filesystem::path dir = makeTempDir("wordfern-run-");
    // The line runs in a subshell so that the redirections cover all of it, including any pipes or
    // ";"-separated commands.
    const std::string command = "(" + commandLine + ") >" + shellQuoted((dir / "out").string()) +
                                " 2>" + shellQuoted((dir / "err").string());
    CommandRun run;
    const int raw = std::system(command.c_str());
    // A normal exit gives its exit code; a death by signal gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readBytes(dir / "out");
    run.err = readBytes(dir / "err");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

CommandRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::string commandLine = shellQuoted(program);
    // Each argument is quoted on its own, so spaces, quotes and empty strings reach the program
    // unchanged.
    for (const std::string& argument : arguments) commandLine += " " + shellQuoted(argument);
    return runCommand(commandLine);
}

}  // namespace wf::test
