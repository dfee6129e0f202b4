// The one interface every lookup engine has: text in, text out. What the original engines read
// from the translation window (the direction, the edit box, the pronunciations found last) travels
// in a LookupContext, so the window, the import worker, the study window and the game call them
// the same way from any thread:
//
//     LookupContext context;                // direction 0: automatic
//     std::string word = "apple";
//     std::string lines = IcibaLookup().lookup(word, context);
//     std::string examples = KingsoftExamples().lookup(word, context);
//
// Each engine is built from its service's address and credentials; the default constructor
// reads them from data/services.ini in the program folder.
#pragma once

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "online/webpageaccess.h"

namespace wf {

class Notifier;

// The selection index of the translation window's direction list.
enum class Direction { Automatic = 0, EnglishToChinese = 1, ChineseToEnglish = 2 };

// How the last lookup went, so that a caller can tell "nothing found" from "no answer".
enum class LookupOutcome {
    Answered,       // the service answered (the result may still be empty)
    NoAnswer,       // no answer came: offline, refused, timed out, cut off, or stopped
    NotConfigured,  // the service has no address or credentials in data/services.ini
};

struct LookupContext {
    Direction direction = Direction::Automatic;
    // The translation window's edit box: the Google engine tests it for the automatic
    // direction, and the Chinese dictionary lookup writes its translation into it. Callers
    // outside the window put the text they look up here.
    std::string editText;
    // The recordings found on the last Kekenet page and the position F7/F8 stepped to.
    std::vector<std::string> pronunciationList;
    int pronunciationPosition = 0;
    // The British and American recordings of the last English word looked up in iciba.
    std::string britishAudioUrl;
    std::string americanAudioUrl;
    // Where a message for the user goes (the Google engine's "初始化失败！"); none: not shown.
    Notifier* notifier = nullptr;
    // A stop request ends the running fetch at once; the lookup then returns empty text.
    std::stop_token stop;
    LookupOutcome outcome = LookupOutcome::Answered;  // out
};

class TranslationEngine {
  public:
    virtual ~TranslationEngine() = default;
    // The engine's name in the translation window's engine list ("百度翻译").
    virtual std::string name() const = 0;
    // The engine's answer as lines separated by "\r\n"; empty text when there is none.
    // text is in/out: the dictionary lookups leave their URI-encoded form of it there.
    virtual std::string lookup(std::string& text, LookupContext& context) = 0;
};

// One web service as an engine sees it.
struct ServiceConfig {
    std::string address;                        // base address without a trailing "/"
    std::map<std::string, std::string> values;  // credentials and constants by key
    // What one request may take: a lookup is interactive, so a dead service gives up sooner
    // than the page-access defaults, and a flood is cut off at a few megabytes.
    TransferLimits limits = lookupLimits();

    std::string value(const std::string& key) const;
    // The section of data/services.ini in the program folder.
    static ServiceConfig fromServicesFile(std::string_view section, std::vector<std::string> keys);
    static TransferLimits lookupLimits();
};

// The engines of the translation window, in the order of its list.
std::vector<std::unique_ptr<TranslationEngine>> makeTranslationEngines();
// The engine of that name ("百度翻译") or of that short name ("baidu", "google", "kekenet",
// "iciba", "examples", "grammar", "local"); nothing when there is none.
std::unique_ptr<TranslationEngine> makeTranslationEngine(std::string_view name);

// Internal helpers of the engines.
namespace engine_detail {
// The request's limits with the lookup's stop token.
TransferLimits limitsFor(const ServiceConfig& service, const LookupContext& context);
// The outcome of a fetch: answered when a whole, non-empty body came and nobody asked to stop.
void recordFetch(LookupContext& context, const std::string& body, bool complete = true);
}  // namespace engine_detail

}  // namespace wf
