/*
 * Creates translation engines and the settings and limits their lookups use. Engines are built in
 * one fixed order, and a single engine can be chosen by its full name or a short alias.
 * ServiceConfig collects a section's address and its blank-trimmed values from the services file.
 * The engine_detail helpers combine a service's limits with a request's stop signal and decide
 * whether a fetch counts as an answer.
 */
#include "online/translationengine.h"

#include "online/baidutranslate.h"
#include "online/googletranslate.h"
#include "online/grammaranalysis.h"
#include "online/icibalookup.h"
#include "online/kekenetlookup.h"
#include "online/kingsoftexamples.h"
#include "online/localdictionary.h"
#include "online/services.h"

namespace wf {

std::string ServiceConfig::value(const std::string& key) const {
    // A key that was never loaded gives an empty string rather than an error.
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

ServiceConfig ServiceConfig::fromServicesFile(std::string_view section,
                                              std::vector<std::string> keys) {
    ServiceConfig config;
    config.address = serviceAddress(section);
    for (std::string& key : keys) {
        std::string v = trimBlanks(serviceValue(section, key));
        // emplace keeps the first entry, so a key listed twice is stored once; a key absent from
        // the file is stored as empty.
        config.values.emplace(std::move(key), std::move(v));
    }
    return config;
}

TransferLimits ServiceConfig::lookupLimits() {
    TransferLimits limits;
    limits.connectSeconds = 10;
    limits.stallSeconds = 15;
    limits.totalSeconds = 30;
    // 4 << 20 is 4,194,304 bytes, which is 4 MiB.
    limits.maxBodyBytes = 4u << 20;
    return limits;
}

std::vector<std::unique_ptr<TranslationEngine>> makeTranslationEngines() {
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(std::make_unique<BaiduTranslate>());
    engines.push_back(std::make_unique<GoogleTranslate>());
    engines.push_back(std::make_unique<KekenetLookup>());
    engines.push_back(std::make_unique<IcibaLookup>());
    engines.push_back(std::make_unique<GrammarAnalysis>());
    engines.push_back(std::make_unique<KingsoftExamples>());
    engines.push_back(std::make_unique<LocalDictionary>());
    return engines;
}

std::unique_ptr<TranslationEngine> makeTranslationEngine(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> kShortNames[] = {
        {"baidu", "百度翻译"}, {"google", "谷歌翻译"},   {"kekenet", "可可查词"},
        {"iciba", "词霸翻译"}, {"examples", "金山例句"}, {"grammar", "语法分析"},
        {"local", "本地词典"},
    };
    // Short aliases map to full names; a name matching no alias is compared unchanged, so full
    // names work too.
    for (const auto& [shortName, fullName] : kShortNames) {
        if (name == shortName) name = fullName;
    }
    // Every engine is built on each call; the matching one is moved out and the others are
    // destroyed. An unknown name gives nullptr.
    for (auto& engine : makeTranslationEngines()) {
        if (engine->name() == name) return std::move(engine);
    }
    return nullptr;
}

namespace engine_detail {

TransferLimits limitsFor(const ServiceConfig& service, const LookupRequest& request) {
    TransferLimits limits = service.limits;
    // The request's stop token is attached so a stop request can end the transfer.
    limits.stop = request.stop;
    return limits;
}

LookupOutcome fetchOutcome(const LookupRequest& request, const std::string& body, bool complete) {
    // An empty body, an incomplete transfer or a stop request each give NoAnswer.
    bool answered = complete && !body.empty() && !request.stop.stop_requested();
    return answered ? LookupOutcome::Answered : LookupOutcome::NoAnswer;
}

}  // namespace engine_detail

}  // namespace wf
