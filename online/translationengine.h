// The one interface every lookup engine has: a request in, a result out. What the engines read
// from the translation window (the direction, the edit box) travels in the request, and what they
// found besides the text (recordings, the encoded form of the word) in the result, so the window,
// the import worker, the study window and the game call them the same way from any thread:
//
//     LookupResult lines = IcibaLookup().lookup({.text = "apple"});
//     LookupResult examples = KingsoftExamples().lookup({.text = "apple"});
//
// Each engine is built from its service's address and credentials; the default constructor
// reads them from data/services.ini in the program folder.
#pragma once

#include <map>
#include <memory>
#include <optional>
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

struct LookupRequest {
    std::string text;
    Direction direction = Direction::Automatic;
    // The translation window's edit box: the Google engine tests it for the automatic direction,
    // and the Chinese dictionary lookup translates it. Empty: the text itself stands in for it.
    std::string editText;
    // Where a message for the user goes (the Google engine's "初始化失败！"); none: not shown.
    Notifier* notifier = nullptr;
    // A stop request ends the running fetch at once; the lookup then returns empty text.
    std::stop_token stop;
};

// The British and American recordings of an English word (iciba).
struct WordRecordings {
    std::string british;
    std::string american;
};

struct LookupResult {
    // The answer as lines separated by "\r\n"; empty when there is none.
    std::string text;
    LookupOutcome outcome = LookupOutcome::Answered;
    // The dictionary lookups' URI-encoded form of the text (iciba, Kekenet), which the game keeps
    // as the word it accepted; empty for the other engines.
    std::string encodedText;
    // The Chinese dictionary lookup's translation of the edit box.
    std::optional<std::string> editText;
    // The recordings an English iciba lookup found; they replace the previous word's, also with
    // nothing. Other engines leave them out.
    std::optional<WordRecordings> recordings;
    // The recordings on the Kekenet page; they replace the previous list, also when the lookup
    // failed, so the keys never play the previous word. Other engines leave them out.
    std::optional<std::vector<std::string>> pronunciations;
};

class TranslationEngine {
  public:
    virtual ~TranslationEngine() = default;
    // The engine's name in the translation window's engine list ("百度翻译").
    virtual std::string name() const = 0;
    virtual LookupResult lookup(const LookupRequest& request) = 0;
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
TransferLimits limitsFor(const ServiceConfig& service, const LookupRequest& request);
// The outcome of a fetch: answered when a whole, non-empty body came and nobody asked to stop.
LookupOutcome fetchOutcome(const LookupRequest& request, const std::string& body,
                           bool complete = true);
}  // namespace engine_detail

}  // namespace wf
