// Translation through the Baidu translation API: a signed POST, the first "dst" string of the
// answer.
#pragma once

#include "online/translationengine.h"

namespace wf {

class BaiduTranslate : public TranslationEngine {
  public:
    BaiduTranslate();
    explicit BaiduTranslate(ServiceConfig service);

    std::string name() const override { return "百度翻译"; }
    LookupResult lookup(const LookupRequest& request) override;

  private:
    ServiceConfig m_service;
};

}  // namespace wf
