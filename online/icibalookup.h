// The iciba dictionary: an XML entry with example sentences for Chinese text (translated by the
// Google engine), a JSON entry with meanings, word forms and recordings for English.
#pragma once

#include "online/googletranslate.h"
#include "online/translationengine.h"

namespace wf {

class IcibaLookup : public TranslationEngine {
  public:
    IcibaLookup();
    IcibaLookup(ServiceConfig service, ServiceConfig googleService);

    std::string name() const override { return "词霸翻译"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    LookupResult chinese(const LookupRequest& request);
    LookupResult english(const LookupRequest& request);

    ServiceConfig m_service;
    GoogleTranslate m_google;
};

// The label of the i-th (from 1) word form of an English entry: plural, third person, past,
// past participle, present participle, then empty labels.
std::string_view wordFormLabel(int i);

}  // namespace wf
