/*
 * Answers lookups from a DictionaryFile, either the given one or the shared one. Chinese text is
 * looked up as a whole headword; failing that, the longest pieces of up to kLongestHeadword
 * characters are matched from left to right. English text is normalized and tried as is, then
 * through englishBaseForms, with a phonetic line put first. Multi-word English that is not an
 * entry gets a word-by-word gloss.
 */
#include "online/localdictionary.h"

#include <algorithm>

#include "online/enginetext.h"
#include "online/webpageaccess.h"

namespace wf {
namespace {

// The longest piece lookChinese tries at each position.
constexpr std::size_t kLongestHeadword = 8;  // characters

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower case, blanks around and between words reduced to one space, closing punctuation dropped.
std::string englishKey(std::string_view text) {
    std::string key;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // blank is set only after a character has been kept, so leading blanks vanish.
            // Trailing blanks are never written.
            blank = !key.empty();
            continue;
        }
        if (blank) key += ' ';
        blank = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    while (!key.empty() && std::string_view(".,!?;:").find(key.back()) != std::string_view::npos) {
        key.pop_back();
    }
    return key;
}

// Splits by the UTF-8 lead byte. A byte below 0xC0, including a stray continuation byte, is one
// character, and a sequence cut off at the end is clipped.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find("\r\n"));
}

// The exact key wins. Otherwise the first base form, in englishBaseForms order, that the file
// holds is used.
std::optional<std::string> englishMeaning(const DictionaryFile& file, const std::string& key) {
    if (auto found = file.english(key)) return found;
    for (const std::string& base : englishBaseForms(key)) {
        if (auto found = file.english(base)) return found;
    }
    return std::nullopt;
}

// The answer for one entry: its phonetic line first, when the file knows the word.
std::string withPhonetic(const PhoneticFile* phonetics, const std::string& key,
                         std::string meaning) {
    if (!phonetics) return meaning;
    std::optional<std::string> ipa = phonetics->find(key);
    if (!ipa) return meaning;
    // With no meaning the phonetic line stands alone; with neither the answer is empty.
    return meaning.empty() ? *ipa : *ipa + "\r\n" + meaning;
}

// A text the dictionary does not hold: one line per word, said to be offline, and a word without
// a meaning named as such rather than left out.
std::string glossWordByWord(const DictionaryFile& file, const std::vector<std::string>& words) {
    // The heading comes first, then a CRLF and a line for each word.
    std::string result(kWordByWordHeading);
    for (std::string word : words) {
        while (!word.empty() && !isLetter(word.back())) word.pop_back();
        while (!word.empty() && !isLetter(word.front())) word.erase(0, 1);
        if (word.empty()) continue;
        std::optional<std::string> found = englishMeaning(file, englishKey(word));
        // Only the first line of an entry is shown.
        result += "\r\n" + word + "  " + (found ? firstLine(*found) : std::string(kNotInDictionary));
    }
    return result;
}

std::string lookEnglish(const DictionaryFile& file, const PhoneticFile* phonetics,
                        std::string_view text) {
    std::string key = englishKey(text);
    if (auto found = englishMeaning(file, key)) return withPhonetic(phonetics, key, *found);
    // A single word the file lacks gives only its phonetic line, or empty text.
    if (key.find(' ') == std::string::npos) return withPhonetic(phonetics, key, {});
    // The words as written ("I", not "i"), blanks of any kind between them.
    std::vector<std::string> written;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) written.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) written.push_back(std::move(word));
    return glossWordByWord(file, written);
}

// Blanks are removed first, so "中 国" is looked up as "中国".
std::string lookChinese(const DictionaryFile& file, std::string_view text) {
    std::string headword = withoutBlanks(text);
    if (auto found = file.chinese(headword)) return *found;
    // Text that is no headword: the entries of its words, longest match first.
    std::vector<std::string_view> chars = characters(headword);
    std::string result;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t taken = 0;
        // Tries the longest piece first. If "中国" and "人" are headwords but "中国人" is not, the text
        // gives the lines for 中国 and then for 人.
        for (std::size_t n = std::min(kLongestHeadword, chars.size() - i); n >= 1; --n) {
            std::string piece;
            for (std::size_t k = i; k < i + n; ++k) piece += chars[k];
            if (auto found = file.chinese(piece)) {
                std::string line = firstLine(*found);
                // An entry line already in the result is not repeated.
                if (result.find(line) == std::string::npos) result += line + "\r\n";
                taken = n;
                break;
            }
        }
        // A character that starts no headword is skipped on its own.
        i += taken ? taken : 1;
    }
    if (result.ends_with("\r\n")) result.resize(result.size() - 2);
    return result;
}

}  // namespace

// "studies" gives study, studi and studie. "stopped" gives stopp, stoppe and stop. "running" gives
// runn, runne and run. Candidates shorter than 2, equal to the word, or already listed are
// dropped.
std::vector<std::string> englishBaseForms(std::string_view word) {
    std::vector<std::string> bases;
    auto add = [&](std::string base) {
        if (base.size() >= 2 && base != word &&
            std::find(bases.begin(), bases.end(), base) == bases.end()) {
            bases.push_back(std::move(base));
        }
    };
    std::string w(word);
    auto cut = [&](std::size_t n) { return w.substr(0, w.size() - n); };
    auto doubled = [&](std::size_t n) {
        // True when the two letters just before the n-letter suffix are the same, as "pp" before
        // "ed" in "stopped".
        return w.size() > n + 2 && w[w.size() - n - 1] == w[w.size() - n - 2];
    };
    if (w.ends_with("ies")) add(cut(3) + "y");
    if (w.ends_with("es")) add(cut(2));
    if (w.ends_with("s") && !w.ends_with("ss")) add(cut(1));
    if (w.ends_with("ied")) add(cut(3) + "y");
    if (w.ends_with("ed")) {
        add(cut(2));
        add(cut(1));
        if (doubled(2)) add(cut(3));
    }
    if (w.ends_with("ing")) {
        add(cut(3));
        add(cut(3) + "e");
        if (doubled(3)) add(cut(4));
    }
    return bases;
}

LocalDictionary::LocalDictionary(std::shared_ptr<const DictionaryFile> file,
                                 std::shared_ptr<const PhoneticFile> phonetics)
    : m_file(std::move(file)), m_phonetics(std::move(phonetics)) {}

LookupResult LocalDictionary::lookup(const LookupRequest& request) {
    LookupResult found;
    // A dictionary given at construction is used; otherwise the shared one. With neither, the
    // lookup returns NotConfigured.
    std::shared_ptr<const DictionaryFile> file = m_file ? m_file : DictionaryFile::shared();
    if (!file) {
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    // Chinese detection runs on the text without blanks.
    if (IsChineseText(withoutBlanks(request.text))) {
        found.text = lookChinese(*file, request.text);
        return found;
    }
    // Left means no phonetic line. Otherwise the given phonetic file is used. A given dictionary
    // without a phonetic file means none, and only when no dictionary was given is the shared
    // phonetic file used.
    std::shared_ptr<const PhoneticFile> phonetics =
        m_line == PhoneticLine::Left ? nullptr
        : m_phonetics                ? m_phonetics
        : m_file                     ? nullptr
                                     : PhoneticFile::shared();
    found.text = lookEnglish(*file, phonetics.get(), request.text);
    return found;
}

}  // namespace wf
