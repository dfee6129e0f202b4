/*
 * Finds example sentences for a word, either from its stored block or from an online lookup, and
 * makes its phonetic line. findExamples tries the stored rows first. It then checks the stop token
 * and the connection before the lookup, and the stop token again after it. examplesFromLookup
 * cleans the lookup's lines, picks three entries, sorts them by English length in GB18030 bytes,
 * and joins the heading and entries with CR LF into the block to be stored. ExampleWorker runs
 * findExamples as a job in its slot and passes the rows to done.
 */
#include "study/examples.h"

#include <algorithm>
#include <cctype>

#include "online/webpageaccess.h"
#include "platform/codec.h"
#include "online/phonetics.h"

namespace wf {

std::string cleanExampleLine(std::string_view line) {
    // Cuts at the first ". " only. stop + 1 points at the blank, which trimBlanks then removes:
    // "3. He is here." keeps " He is here." and then becomes "He is here.".
    const std::size_t stop = line.find(". ");
    if (stop == std::string_view::npos) return std::string(line);
    return trimBlanks(line.substr(stop + 1));
}

std::optional<std::vector<std::string>> storedExampleRows(const std::string& sentence) {
    // A block of 100 GB18030 bytes or fewer counts as not stored, so the caller fetches; a longer
    // one is split on CR LF.
    if (gb18030Length(sentence) <= kStoredBlockBytes) return std::nullopt;
    return splitText(sentence, "\r\n");
}

std::optional<ExampleRows> examplesFromLookup(std::string_view lookupText) {
    std::vector<std::string> lines = splitText(lookupText, "\r\n");
    // Every line of the lookup ends with CR LF: the last one leaves no line of its own.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Fewer than 9 lines, once the empty trailing one is dropped, gives nothing.
    if (lines.size() < 9) return std::nullopt;
    for (std::string& line : lines) line = cleanExampleLine(line);

    std::vector<ExampleEntry> entries;
    if (lines.size() >= 10) {
        for (std::size_t first : {1u, 4u, 7u}) {
            entries.push_back({lines[first], lines[first + 1], lines[first + 2]});
        }
    }
    // With exactly 9 lines, an entry is a line equal to one of kExampleSources after trimming,
    // together with the two lines above it; scanning stops at three.
    for (std::size_t i = 2; i < lines.size() && entries.size() < 3; ++i) {
        const std::string source = trimBlanks(lines[i]);
        if (std::find(std::begin(kExampleSources), std::end(kExampleSources), source) !=
            std::end(kExampleSources)) {
            entries.push_back({lines[i - 2], lines[i - 1], lines[i]});
        }
    }
    if (entries.size() < 3) return std::nullopt;
    // Shortest English first; entries of equal length keep their order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return gb18030Length(a.english) < gb18030Length(b.english);
    });

    ExampleRows result;
    // Block and rows follow the same order: the heading, then the English, Chinese and source of
    // each entry, for ten rows in all.
    std::string sentence = lines[0];
    result.rows.push_back(lines[0]);
    for (const ExampleEntry& entry : entries) {
        for (const std::string* text : {&entry.english, &entry.chinese, &entry.source}) {
            sentence += "\r\n" + *text;
            result.rows.push_back(*text);
        }
    }
    result.sentence = std::move(sentence);
    return result;
}

std::optional<ExampleRows> findExamples(const std::string& en, const std::string& sentence,
                                        const ExampleServices& services, std::stop_token stop) {
    // Stored rows come back with no sentence, so the word keeps its own block.
    if (auto rows = storedExampleRows(sentence)) return ExampleRows{std::move(*rows), std::nullopt};
    // An empty isConnected counts as not connected and is not called.
    if (stop.stop_requested() || !services.isConnected || !services.isConnected()) {
        return std::nullopt;
    }
    if (stop.stop_requested() || !services.lookup) return std::nullopt;
    const std::string text = services.lookup(en, stop);
    // A stop requested during the lookup throws away the text it returned.
    if (stop.stop_requested()) return std::nullopt;
    return examplesFromLookup(text);
}

std::optional<std::string> offlinePhoneticLine(
    const std::string& en, const std::string& sentence,
    const std::function<std::string(const std::string&)>& machine) {
    // The heading is everything before the first CR LF, or the whole block if there is none; a '['
    // or '/' in it means the fetched heading already carries a transcription.
    const std::string_view heading = std::string_view(sentence).substr(0, sentence.find("\r\n"));
    if (heading.find('[') != std::string_view::npos || heading.find('/') != std::string_view::npos)
        return std::nullopt;
    if (std::optional<std::string> line = offlinePhonetic(en)) return line;
    // Only English words go to espeak-ng: letters, apostrophes, hyphens and blanks.
    const bool english = !en.empty() && en.size() <= 64 &&
        std::all_of(en.begin(), en.end(), [](unsigned char c) {
            return std::isalpha(c) || c == '\'' || c == '-' || c == ' ';
        }) && std::any_of(en.begin(), en.end(), [](unsigned char c) { return std::isalpha(c); });
    if (!machine || !english) return std::nullopt;
    std::optional<std::string> line = phoneticFromEspeak(machine(en));
    if (!line) return std::nullopt;
    return *line + std::string(kMachinePhoneticMark);
}

bool isPhoneticLine(std::string_view row) {
    // A row needs at least three characters. "/æ/" and "[æ]" count; "/x" does not, since no
    // closing mark follows.
    if (row.size() < 3) return false;
    return (row.front() == '/' && row.find('/', 1) != std::string_view::npos) ||
           (row.front() == '[' && row.find(']', 1) != std::string_view::npos);
}

void ExampleWorker::start(std::string en, std::string sentence,
                          std::function<void(ExampleRows)> done) {
    // The job captures this and reads m_services, so the ExampleWorker must outlive every job it
    // starts.
    m_slot.start([this, en = std::move(en), sentence = std::move(sentence),
                  done = std::move(done)](std::stop_token stop) {
        std::optional<ExampleRows> rows = findExamples(en, sentence, m_services, stop);
        // done is not called once a stop has been requested, even if rows were found.
        if (rows && !stop.stop_requested() && done) done(std::move(*rows));
    });
}

}  // namespace wf
