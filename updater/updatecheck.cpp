#include "updater/updatecheck.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

#include "online/regexobject.h"
#include "online/texthelpers.h"
#include "online/webpageaccess.h"

extern char** environ;

namespace wf {

UpdaterArguments parseUpdaterArguments(const std::vector<std::string>& arguments) {
    UpdaterArguments parsed;
    if (arguments.size() < 2) {
        parsed.quitAtOnce = true;
        return parsed;
    }
    parsed.programName = arguments[arguments.size() - 2];
    const std::string& last = arguments.back();
    if (last == "update") parsed.mode = UpdaterMode::Update;
    if (last == "updated") parsed.mode = UpdaterMode::Updated;
    return parsed;
}

double versionNumber(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == 0) return 0;
    if (end + 1 < text.size() && text[end] == '.' &&
        std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    }
    return std::strtod(std::string(text.substr(0, end)).c_str(), nullptr);
}

std::string installedVersionText(std::string_view versionOutput) {
    RegexObject regex;
    regex.Execute(R"(\d+(\.\d+)*)", versionOutput);
    std::string version = regex.MatchText(1);
    std::vector<std::string> parts = splitText(version, ".");
    if (parts.size() == 4) version = parts[0] + "." + parts[1];
    return version;
}

bool isNewerVersion(std::string_view announcedText, std::string_view installedText) {
    return !announcedText.empty() &&
           versionNumber(announcedText) - versionNumber(installedText) > 0.0000001;
}

std::string announcementText(std::string_view pageText) {
    RegexObject regex;
    regex.Execute(R"(1楼 Kestrel([\s\S]*?)本帖)", pageText);
    std::string post = regex.SubMatchText(1, 1);
    return HtmlToText(post);
}

std::string announcedVersionText(std::string_view announcement) {
    RegexObject regex;
    regex.Execute(R"(\d+(\.\d+){0,2})", announcement);
    return regex.MatchText(1);
}

std::string downloadLink(std::string_view pageText) {
    RegexObject regex;
    regex.Execute(R"re(<p><a href="(.*?)")re", pageText);
    return regex.SubMatchText(regex.MatchCount(), 1);
}

bool isAcceptedDownloadAddress(std::string_view address) {
    const std::string lower = toLowerAscii(address);
    if (lower.rfind("https://", 0) == 0) return UrlHost(address).size() > 0;
    if (lower.rfind("http://", 0) != 0) return false;
    const std::string host = toLowerAscii(UrlHost(address));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

std::filesystem::path namedProgramFile(const std::filesystem::path& programFolder,
                                       std::string_view programName) {
    if (programName.empty() || programName == "." || programName == ".." ||
        programName.find('/') != std::string_view::npos ||
        programName.find('\0') != std::string_view::npos) {
        return {};
    }
    return programFolder / std::string(programName);
}

std::string runVersionQuery(const std::filesystem::path& program, int timeoutMs) {
    struct stat info {};
    if (program.empty() || ::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(program.c_str(), X_OK) != 0) {
        return {};
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string path = program.string();
    std::string option = "--version";
    char* argv[] = {path.data(), option.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = false;
    while (!ended && output.size() < 4096) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) ended = true;
        else output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
        output.clear();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

}  // namespace wf
