// Example sentences under a new word: the ones stored with the word, or three fetched ones
// ordered by length and stored in its example block for the sentence exercise.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workerslot.h"

namespace wf {

// The source lines a fetched example may end with.
inline constexpr std::string_view kExampleSources[] = {
    "来自金山词霸 每日一句", "来自《权威词典》", "来自美剧《生活大爆炸》", "来自互联网"};

// A stored block longer than this (in GB18030 bytes) is shown as it is; a shorter one is
// fetched anew.
inline constexpr std::size_t kStoredBlockBytes = 100;

struct ExampleEntry {
    std::string english;
    std::string chinese;
    std::string source;
    bool operator==(const ExampleEntry&) const = default;
};

// What the worker shows, and the block it stores with the word (nothing: the word keeps its
// own).
struct ExampleRows {
    std::vector<std::string> rows;
    std::optional<std::string> sentence;
};

// A line that holds ". ": everything up to and including that first full stop goes, then the
// blanks at both ends ("3. He is here." becomes "He is here.").
std::string cleanExampleLine(std::string_view line);

// The rows of a stored block, when it is long enough to be shown as it is.
std::optional<std::vector<std::string>> storedExampleRows(const std::string& sentence);

// The lookup's text reduced to a heading and three entries, shortest English first: nothing
// when it has fewer than 9 lines or fewer than three entries.
std::optional<ExampleRows> examplesFromLookup(std::string_view lookupText);

struct ExampleServices {
    std::function<bool()> isConnected;
    std::function<std::string(const std::string& word, std::stop_token stop)> lookup;
};

// The whole worker on the calling thread: stored rows, else a fetch when connected.
std::optional<ExampleRows> findExamples(const std::string& en, const std::string& sentence,
                                        const ExampleServices& services, std::stop_token stop);

// The phonetic line of the Learn screen from the offline phonetics file, unless the first line of
// the word's stored example block (the heading a fetch brought) already holds one. For a word
// the file lacks, machine (the speech library's espeak-ng phonemes, when given) makes one, marked
// as machine-made.
std::optional<std::string> offlinePhoneticLine(
    const std::string& en, const std::string& sentence,
    const std::function<std::string(const std::string&)>& machine = {});
// True for a row that is a phonetic transcription ("/ˈæpəl/", "[ˈæpl]"), which a voice cannot read.
bool isPhoneticLine(std::string_view row);

// The study window's example worker: one job at a time, a new one stops the last.
class ExampleWorker {
  public:
    explicit ExampleWorker(ExampleServices services) : m_services(std::move(services)) {}

    // done runs on the worker's thread, unless the job was stopped or found nothing.
    void start(std::string en, std::string sentence, std::function<void(ExampleRows)> done);
    void stop() { m_slot.stop(); }
    void stopAndWait() { m_slot.stopAndWait(); }
    void wait() { m_slot.wait(); }

  private:
    ExampleServices m_services;
    WorkerSlot m_slot;
};

}  // namespace wf
