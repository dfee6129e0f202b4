/*
 * Loads the graded and exam word files shipped under data/ and registers a learner for one of
 * them. loadGradedWords reads "word---field" records, and splitMarks peels the word-class marks
 * off the front of each field. Marks found in the class table become key-label pairs in wc.
 * registerGradedList cuts the words into units of kGradedUnitWords, writes one unit file per unit
 * and then registers the user, without any network access.
 */
#include "vocab/gradedlists.h"

#include <algorithm>

#include "home/programfolder.h"
#include "platform/fileio.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

// Splits "n. v. 苹果" into its marks and its meaning. A mark is a key of the word-class table
// ("modal v." holds a blank), or any word of letters ending with "." when the table lacks it.
void splitMarks(std::string_view field, const std::vector<WordClass>& classes,
                std::vector<std::string_view>& marks, std::string_view& meaning) {
    // A key matches only when a blank or the end follows it, so "a." does not match the start of
    // "a.m.".
    auto endsHere = [](std::string_view rest, std::size_t length) {
        return rest.size() == length || rest[length] == ' ';
    };
    for (;;) {
        std::size_t first = field.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            // A field left with nothing but blanks gives an empty meaning, and loadGradedWords
            // then drops the word.
            field = {};
            break;
        }
        field.remove_prefix(first);
        std::size_t length = 0;
        // Of all the table keys that match at this point, the longest wins, so a key holding a
        // blank beats a shorter key it begins with.
        for (const WordClass& wc : classes) {
            if (wc.key.size() > length && field.substr(0, wc.key.size()) == wc.key &&
                endsHere(field, wc.key.size())) {
                length = wc.key.size();
            }
        }
        if (length == 0) {
            std::string_view token = field.substr(0, field.find(' '));
            // Outside the table, a token of two or more characters that ends in "." and holds only
            // lower-case letters and dots counts as a mark, such as "vt."; "n" or "苹果" does not.
            bool isMark = token.size() > 1 && token.back() == '.' &&
                          std::all_of(token.begin(), token.end(), [](char c) {
                              return (c >= 'a' && c <= 'z') || c == '.';
                          });
            // The first token that is not a mark ends the scan, and the meaning is everything from
            // that token on, inner blanks included; "n. v. 苹果" gives the marks "n." and "v." and
            // the meaning "苹果".
            if (!isMark) break;
            length = token.size();
        }
        marks.push_back(field.substr(0, length));
        field.remove_prefix(length);
    }
    meaning = field;
}

}  // namespace

std::string gradedDataMissingMessage(const GradedList& list) {
    // The default file has a fixed message; any other file builds its message from the file name.
    if (list.file == "graded.dat") return std::string(kGradedDataMissingMessage);
    return "词库的数据文件 data/" + std::string(list.file) + " 丢失，无法注册这个词库。";
}

std::filesystem::path gradedWordsFile(std::string_view file) {
    return dataFile(file);
}

std::vector<BuiltInWord> loadGradedWords(const std::vector<WordClass>& classes,
                                         std::string_view file) {
    std::vector<BuiltInWord> words;
    std::optional<std::string> bytes = readFileBytes(gradedWordsFile(file));
    if (!bytes) return words;
    for (const ReferenceRecord& record : parseReferenceRecords(*bytes)) {
        BuiltInWord word;
        word.en = record.field1;
        const std::string& field = record.field2;
        std::vector<std::string_view> marks;
        std::string_view meaning;
        splitMarks(field, classes, marks, meaning);
        word.ch = std::string(meaning);
        for (std::string_view mark : marks) {
            auto found = std::find_if(classes.begin(), classes.end(),
                                      [&](const WordClass& wc) { return wc.key == mark; });
            // A mark accepted by the letters rule but missing from the table adds nothing. Pairs
            // are joined with no separator, so key "n." with label L adds "n.-L".
            if (found != classes.end()) word.wc += found->key + "-" + found->label;
        }
        // Records without English or meaning are dropped, so the cap in registerGradedList counts
        // only the words that were kept.
        if (!word.en.empty() && !word.ch.empty()) words.push_back(std::move(word));
    }
    return words;
}

RegistrationOutcome registerGradedList(const GradedList& list,
                                       const std::vector<WordClass>& classes,
                                       const RegistrationContext& context) {
    RegistrationOutcome outcome;
    std::vector<BuiltInWord> words = loadGradedWords(classes, list.file);
    // A cap of 0 keeps every word, and a cap larger than the file also keeps them all.
    if (list.words > 0 && words.size() > static_cast<std::size_t>(list.words)) {
        words.resize(static_cast<std::size_t>(list.words));
    }
    // A missing file and a file with no usable record are both reported as missing data.
    if (words.empty()) {
        context.dialogs.message(gradedDataMissingMessage(list), kDefaultTitle, Icon::Error);
        outcome.enableRegister = true;
        return outcome;
    }
    const std::string name(list.name);
    removeLeftoverFiles(listFolder(name));
    // The division rounds up: 1000 words give 20 units, and 1001 give 21, the last holding one
    // word.
    const int units = static_cast<int>((words.size() + kGradedUnitWords - 1) / kGradedUnitWords);
    context.setDownloadRunning(true);
    for (int unit = 1; unit <= units; ++unit) {
        // A stop keeps the units written so far and registers nobody.
        if (context.stop.stop_requested()) return outcome;
        std::vector<UnitWord> unitWords;
        std::size_t from = static_cast<std::size_t>((unit - 1) * kGradedUnitWords);
        std::size_t to = std::min(words.size(), from + kGradedUnitWords);
        for (std::size_t i = from; i < to; ++i) {
            unitWords.push_back({words[i].en, words[i].ch, words[i].wc, std::string()});
        }
        // A failed write keeps the earlier units, and outcome.units still tells how many were
        // written.
        if (!writeUnitFile(name, unit, unitWords, UnitKind::BuiltIn)) {
            context.dialogs.message(kUnitDocumentFailedMessage, kDefaultTitle, Icon::Warning);
            context.setDownloadRunning(false);
            outcome.enableRegister = true;
            return outcome;
        }
        if (unit == 1) outcome.unitFile = unitFilePath(name, 1);
        outcome.units = unit;
        context.progress(unit, units);
    }
    outcome.registered = registerUser(context, name);
    if (outcome.registered) context.dialogs.confirm(kAddedMessage);
    context.setDownloadRunning(false);
    // On success the window closes; on failure the register button is enabled again.
    outcome.closeWindow = outcome.registered;
    outcome.enableRegister = !outcome.registered;
    return outcome;
}

}  // namespace wf
