// The en998 sentence analysis of an English sentence.
#pragma once

#include "online/translationengine.h"

namespace wf {

class GrammarAnalysis : public TranslationEngine {
  public:
    GrammarAnalysis();
    explicit GrammarAnalysis(ServiceConfig service);

    std::string name() const override { return "语法分析"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    ServiceConfig m_service;
};

}  // namespace wf
