// The lookups the custom import makes for a line that holds only one language. Each answers
// empty text when it knows nothing; an unset one knows nothing. A stop request ends a lookup
// under way at once, with empty text.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace wf {

struct WordLookups {
    using Lookup = std::function<std::string(const std::string& text, std::stop_token stop)>;
    // The online dictionary: the entry of an English word or phrase, one sense per line.
    Lookup dictionary;
    // The online translation: the English for a Chinese text.
    Lookup translate;
    // The offline dictionary, asked when the online one answers nothing.
    Lookup offlineMeaning;
    Lookup offlineEnglish;
};

// The lookups of the program: the Google translation and the iciba dictionary online, and the
// offline dictionary behind them.
WordLookups registrationLookups();

// The English word of the offline dictionary's entry for exactly this Chinese text: the first
// gloss without "to" or an article ("苹果（蘋果） [píng guǒ] apple" gives "apple"); empty when
// the entry is that of another word.
std::string englishOfDictionaryEntry(std::string_view chinese, std::string_view entry);

}  // namespace wf
