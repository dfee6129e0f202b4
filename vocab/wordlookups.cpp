#include "vocab/wordlookups.h"

#include <memory>

#include "online/googletranslate.h"
#include "online/icibalookup.h"
#include "online/localdictionary.h"

namespace wf {
namespace {

std::string firstLine(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return std::string(text);
}

std::string withoutPrefix(std::string text, std::string_view prefix) {
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text;
}

}  // namespace

std::string englishOfDictionaryEntry(std::string_view chinese, std::string_view entry) {
    std::string line = firstLine(entry);
    // "苹果（蘋果） [píng guǒ] apple; ...": only an entry of the whole text will do, not the
    // entry of its first word.
    if (line.compare(0, chinese.size(), chinese) != 0) return {};
    std::string_view rest = std::string_view(line).substr(chinese.size());
    if (!rest.starts_with("（") && !rest.starts_with(" [")) return {};
    std::size_t close = rest.find("] ");
    if (close == std::string_view::npos) return {};
    std::string gloss(rest.substr(close + 2));
    gloss = gloss.substr(0, gloss.find(';'));
    // A note in brackets says how the word is used; it is no part of the word.
    if (!gloss.empty() && gloss.front() == '(') {
        std::size_t end = gloss.find(") ");
        gloss = end == std::string::npos ? std::string() : gloss.substr(end + 2);
    }
    for (std::string_view prefix : {"to ", "a ", "an ", "the "}) gloss = withoutPrefix(gloss, prefix);
    while (!gloss.empty() && gloss.back() == ' ') gloss.pop_back();
    return gloss;
}

WordLookups registrationLookups() {
    WordLookups lookups;
    auto iciba = std::make_shared<IcibaLookup>();
    auto google = std::make_shared<GoogleTranslate>();
    // The import takes the first line as the meaning: no phonetic line before it.
    auto local = std::make_shared<LocalDictionary>(PhoneticLine::Left);
    lookups.dictionary = [iciba](const std::string& english, std::stop_token stop) {
        return iciba
            ->lookup({.text = english, .direction = Direction::EnglishToChinese, .stop = stop})
            .text;
    };
    lookups.translate = [google](const std::string& chinese, std::stop_token stop) {
        return google
            ->lookup({.text = chinese, .direction = Direction::ChineseToEnglish, .stop = stop})
            .text;
    };
    lookups.offlineMeaning = [local](const std::string& english, std::stop_token) {
        return local->lookup({.text = english, .direction = Direction::EnglishToChinese}).text;
    };
    lookups.offlineEnglish = [local](const std::string& chinese, std::stop_token) {
        return englishOfDictionaryEntry(
            chinese, local->lookup({.text = chinese, .direction = Direction::ChineseToEnglish}).text);
    };
    return lookups;
}

}  // namespace wf
