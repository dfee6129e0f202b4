// The update check: what the forum announces, what is installed, and whether to offer it.
// Versions are compared the way the announcement has always been read: each version text is
// taken as a decimal number from its leading digits and at most one fraction, so '2.10' reads
// as 2.1 and '2.6.1' as 2.6.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// The mode that makes the updater check; anything else only shows the window.
enum class UpdaterMode { None, Update, Updated };

struct UpdaterArguments {
    bool quitAtOnce = false;    // fewer than two arguments
    std::string programName;    // the next-to-last argument
    UpdaterMode mode = UpdaterMode::None;
};
UpdaterArguments parseUpdaterArguments(const std::vector<std::string>& arguments);

// The leading "digits[.digits]" of text as a number; 0 when there are none.
double versionNumber(std::string_view text);
// The version text of a --version line ("wordfern 2.6.0.0" gives "2.6"): the first run of
// dot-separated numbers, cut to its first two parts when it has exactly four; empty when none.
std::string installedVersionText(std::string_view versionOutput);
// True when the announced version is newer than the installed one by the usual tolerance.
bool isNewerVersion(std::string_view announcedText, std::string_view installedText);

// The first-floor post of the forum thread as plain text; empty when the page lacks it.
std::string announcementText(std::string_view pageText);
// The first version number of the announcement; empty when it names none.
std::string announcedVersionText(std::string_view announcement);
// The address of the last download link in the maker's first-floor post (from "1楼 Kestrel" to
// the next floor, "2楼", or the page's end); empty when there is none. Replies are anyone's:
// a link in them is never taken.
std::string downloadLink(std::string_view pageText);

// The named program's file in the program folder, or empty when the name is not a plain file
// name there (no folder part, no "..").
std::filesystem::path namedProgramFile(const std::filesystem::path& programFolder,
                                       std::string_view programName);
// Runs the program with --version (at most timeoutMs) and returns what it printed; empty
// when it is not an executable regular file or does not answer in time.
std::string runVersionQuery(const std::filesystem::path& program, int timeoutMs = 5000);

}  // namespace wf
