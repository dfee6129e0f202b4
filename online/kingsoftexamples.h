// Example sentences of a word from the iciba example-sentence pages.
#pragma once

#include "online/translationengine.h"

namespace wf {

class KingsoftExamples : public TranslationEngine {
  public:
    KingsoftExamples();
    explicit KingsoftExamples(ServiceConfig service);

    std::string name() const override { return "金山例句"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    ServiceConfig m_service;
};

}  // namespace wf
