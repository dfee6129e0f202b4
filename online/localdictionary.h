// The offline dictionary engine "本地词典": meanings from data/dictionary.dat without any
// network. An English word gets its phonetic line (data/phonetics.dat) and its Chinese meanings,
// the learner's first (a form leads to its base); English text that is no entry is glossed word by
// word under the heading "逐词释义（离线）"; Chinese text gets its CC-CEDICT entries, or the
// entries of the words it is made of. The callers that fall back on it when a service does not
// answer use it like any other engine.
#pragma once

#include <memory>

#include "online/dictionaryfile.h"
#include "online/translationengine.h"
#include "online/phonetics.h"

namespace wf {

// Whether an English word's answer starts with its phonetic line: callers that take the first
// line as the meaning (an import, the word-chain game) leave it out.
enum class PhoneticLine { Shown, Left };

class LocalDictionary : public TranslationEngine {
  public:
    // The shared dictionary and phonetics of the program folder, loaded on the first lookup.
    explicit LocalDictionary(PhoneticLine line = PhoneticLine::Shown) : m_line(line) {}
    explicit LocalDictionary(std::shared_ptr<const DictionaryFile> file,
                             std::shared_ptr<const PhoneticFile> phonetics = nullptr);

    std::string name() const override { return "本地词典"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    std::shared_ptr<const DictionaryFile> m_file;
    std::shared_ptr<const PhoneticFile> m_phonetics;
    PhoneticLine m_line = PhoneticLine::Shown;
};

// The heading of an English text glossed word by word.
inline constexpr std::string_view kWordByWordHeading = "逐词释义（离线）";
// What a word of such a text gets when the dictionary has nothing for it.
inline constexpr std::string_view kNotInDictionary = "（本地词典未收录）";

// The lower-case words an English word may be a form of ("studies" -> "study"), in the order
// they are tried.
std::vector<std::string> englishBaseForms(std::string_view word);

}  // namespace wf
