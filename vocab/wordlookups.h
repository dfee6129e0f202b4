// The lookups the custom import makes for a line that holds only one language. Each answers
// empty text when it knows nothing; an unset one knows nothing.
#pragma once

#include <functional>
#include <string>

namespace wf {

struct WordLookups {
    // The online dictionary: the entry of an English word or phrase, one sense per line.
    std::function<std::string(const std::string& english)> dictionary;
    // The online translation: the English for a Chinese text.
    std::function<std::string(const std::string& chinese)> translate;
    // The offline dictionary, asked when the online one answers nothing.
    std::function<std::string(const std::string& english)> offlineMeaning;
    std::function<std::string(const std::string& chinese)> offlineEnglish;
};

// The lookups of the program: the online translation and dictionary engines, and the offline
// dictionary behind them.
WordLookups registrationLookups();

}  // namespace wf
