// Translation through the Google Translate web client: a GET with a token our own script
// computes, the first quoted string of the answer.
#pragma once

#include <optional>

#include "online/translationengine.h"

namespace wf {

class GoogleTranslate : public TranslationEngine {
  public:
    GoogleTranslate();
    explicit GoogleTranslate(ServiceConfig service);

    std::string name() const override { return "谷歌翻译"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    ServiceConfig m_service;
};

// The token script: TKK built from the numbers h, k1 and k2 of the configuration (TKK is h "."
// k1 + k2) and the function tk. Nothing when a number is not a plain decimal integer, so that
// no configured text ever becomes code.
std::optional<std::string> googleTokenScript(std::string_view h, std::string_view k1,
                                             std::string_view k2);

}  // namespace wf
