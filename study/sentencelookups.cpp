#include "study/sentencelookups.h"

#include "online/grammaranalysis.h"
#include "online/kingsoftexamples.h"

namespace wf {
namespace {

// Each lookup makes its engine afresh, so the service addresses are read when it runs.
template <typename Engine>
std::string lookUp(const std::string& text, std::stop_token stop) {
    std::string query = text;
    LookupContext context;
    context.editText = text;
    context.stop = std::move(stop);
    return Engine().lookup(query, context);
}

}  // namespace

SentenceLookups programSentenceLookups() {
    return {lookUp<KingsoftExamples>, lookUp<GrammarAnalysis>};
}

}  // namespace wf
