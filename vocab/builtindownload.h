// The built-in download: the pages of a list of the built-in table, one unit per page, with the
// recordings fetched by the download engine when the learner wants them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/referencedata.h"
#include "vocab/registration.h"

namespace wf {

class DownloadEngine;

// One word of a built-in page.
struct BuiltInWord {
    std::string en;
    std::string ch;
    std::string mp3;  // the recording's address; may be empty
    std::string wc;
    bool operator==(const BuiltInWord&) const = default;
};

struct BuiltInDownload {
    std::vector<WordListSource> lists;
    int listIndex = 1;  // 1-based entry of lists
    std::vector<WordClass> classes;
    std::optional<bool> listen;  // asked when not given
    DownloadEngine* engine = nullptr;  // no recordings without one
    // A source whose pages never run dry still ends here; the learner keeps what came.
    int maxUnits = 500;
    std::chrono::milliseconds pollPause{50};
};

// The words of a page: the title attributes of its span elements in pairs (word, meaning), each
// pair with the next recording link; an odd last title gets an empty meaning.
std::vector<BuiltInWord> parseBuiltInPage(std::string_view page,
                                          const std::vector<WordClass>& classes);

RegistrationOutcome downloadBuiltInList(const BuiltInDownload& download,
                                        const RegistrationContext& context);

// Fetches page `unit` of the list and writes its unit file; the number of words it held (0 ends
// the list), or nothing when the unit file could not be written.
// Recordings that did not arrive are added to missingRecordings.
std::optional<int> downloadListUnit(const BuiltInDownload& download,
                                    const RegistrationContext& context, int unit, bool listen,
                                    int* missingRecordings = nullptr);

struct RecordingsFetched {
    int wanted = 0;   // words with a recording link
    int missing = 0;  // of those, the ones that did not arrive
};

// Has the engine fetch the recordings of one unit into its folder (the old ones go to the
// trash first), a few at a time, and waits for every one; what failed leaves no part file.
RecordingsFetched downloadUnitRecordings(const std::filesystem::path& folder,
                                         const std::vector<BuiltInWord>& words,
                                         DownloadEngine& engine, std::stop_token stop,
                                         std::chrono::milliseconds pollPause);

}  // namespace wf
