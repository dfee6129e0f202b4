#include "study/sentencelookups.h"

#include "online/grammaranalysis.h"
#include "online/kingsoftexamples.h"

namespace wf {
namespace {

// Each lookup makes its engine afresh, so the service addresses are read when it runs.
template <typename Engine>
std::string lookUp(const std::string& text, std::stop_token stop) {
    return Engine().lookup({.text = text, .stop = std::move(stop)}).text;
}

}  // namespace

SentenceLookups programSentenceLookups() {
    return {lookUp<KingsoftExamples>, lookUp<GrammarAnalysis>};
}

}  // namespace wf
