/*
 * Reads the updater's command line and works out from a forum page whether a newer version is
 * offered. It cuts the first post out of the page and takes its text, its announced version and
 * its last link. That version is compared with the one the installed program prints for --version:
 * part by part when both have at least three dotted numbers, otherwise as one decimal number.
 */
#include "updater/updatecheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "online/regexobject.h"
#include "online/texthelpers.h"
#include "online/webpageaccess.h"
#include "platform/process.h"

namespace wf {

UpdaterArguments parseUpdaterArguments(const std::vector<std::string>& arguments) {
    UpdaterArguments parsed;
    if (arguments.size() < 2) {
        parsed.quitAtOnce = true;
        return parsed;
    }
    // Only the last two arguments count, whatever comes before. For example, "wordfern updated"
    // gives programName "wordfern" and mode Updated, and any other last word leaves mode as
    // UpdaterArguments sets it.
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
    // At most one '.' followed by a digit is taken: "12.5.3" reads 12.5, "7." reads 7, and text
    // that starts with no digit gives 0.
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

namespace {

// The numbers of a dotted version text ("0.1.12" gives 0, 1, 12); nothing when a part is no
// number.
std::optional<std::vector<long long>> dottedParts(std::string_view text) {
    std::vector<long long> parts;
    for (const std::string& part : splitText(text, ".")) {
        // At most 12 digits are allowed, so std::stoll cannot overflow.
        if (part.empty() || part.size() > 12 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        parts.push_back(std::stoll(part));
    }
    return parts;
}

}  // namespace

bool isNewerVersion(std::string_view announcedText, std::string_view installedText) {
    if (announcedText.empty()) return false;
    // Read as one decimal number, "0.1.2" is "0.1" and a patch release is never offered. When
    // both versions have three or more parts, every part counts, the first that differs decides.
    auto announced = dottedParts(announcedText);
    auto installed = dottedParts(installedText);
    if (announced && installed && announced->size() >= 3 && installed->size() >= 3) {
        // "2.6.1" and "2.6.1.0" are one version.
        const std::size_t parts = std::max(announced->size(), installed->size());
        announced->resize(parts, 0);
        installed->resize(parts, 0);
        return *installed < *announced;
    }
    // The tolerance keeps floating-point noise from offering an equal version; "0.2" against
    // "0.1.5" reads as 0.2 − 0.1 and is offered.
    return versionNumber(announcedText) - versionNumber(installedText) > 0.0000001;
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
    constexpr std::string_view marker = "1楼 Kestrel";
    const long long start = findText(pageText, marker, 1, true);
    // findText positions count from 1, so a value below 1 means the marker is missing and start −
    // 1 is the offset. A marker at 101 and the next post at 501 give the 400 characters from
    // offset 100.
    if (start < 1) return {};
    const long long next = findText(pageText, "2楼", start + static_cast<long long>(marker.size()));
    const auto from = static_cast<std::size_t>(start - 1);
    const std::size_t length =
        next < 1 ? std::string_view::npos : static_cast<std::size_t>(next - 1) - from;
    RegexObject regex;
    regex.Execute(R"re(<p><a href="(.*?)")re", pageText.substr(from, length));
    // The last link in the first post is taken, not the first.
    return regex.SubMatchText(regex.MatchCount(), 1);
}

std::filesystem::path namedProgramFile(const std::filesystem::path& programFolder,
                                       std::string_view programName) {
    // Only a plain file name is accepted, so the result stays inside programFolder.
    if (programName.empty() || programName == "." || programName == ".." ||
        programName.find('/') != std::string_view::npos ||
        programName.find('\0') != std::string_view::npos) {
        return {};
    }
    return programFolder / std::string(programName);
}

std::string runVersionQuery(const std::filesystem::path& program, int timeoutMs) {
    struct stat info {};
    // Only a regular, executable file is run.
    if (program.empty() || ::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(program.c_str(), X_OK) != 0) {
        return {};
    }
    ProcessResult result = runProcess(program, {"--version"}, {}, std::stop_token(),
                                      std::chrono::milliseconds(timeoutMs));
    // Output is kept only when the program exited, and it is cut to 4096 bytes.
    return result.exited ? result.output.substr(0, 4096) : std::string();
}

}  // namespace wf
