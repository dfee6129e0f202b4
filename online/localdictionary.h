// The offline dictionary engine "本地词典": meanings from data/dictionary.dat without any
// network. English text gets its Chinese meanings by word class, the commonest first (a plural
// or past form is looked up by its base); Chinese text gets its CC-CEDICT entries, or the entries
// of the words it is made of. The callers that fall back on it when a service does not answer
// use it like any other engine.
#pragma once

#include <memory>

#include "online/dictionaryfile.h"
#include "online/translationengine.h"

namespace wf {

class LocalDictionary : public TranslationEngine {
  public:
    // The shared dictionary of the program folder, loaded on the first lookup.
    LocalDictionary() = default;
    explicit LocalDictionary(std::shared_ptr<const DictionaryFile> file);

    std::string name() const override { return "本地词典"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    std::shared_ptr<const DictionaryFile> m_file;
};

// The lower-case words an English word may be a form of ("studies" -> "study"), in the order
// they are tried.
std::vector<std::string> englishBaseForms(std::string_view word);

}  // namespace wf
