// The Kekenet dictionary page of a word: its definition text, and the recordings the page links to.
#pragma once

#include "online/translationengine.h"

namespace wf {

class KekenetLookup : public TranslationEngine {
  public:
    KekenetLookup();
    explicit KekenetLookup(ServiceConfig service);

    std::string name() const override { return "可可查词"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    ServiceConfig m_service;
};

}  // namespace wf
