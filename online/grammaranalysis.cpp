/*
 * Sends an English sentence, prefixed with "##Se2##", to the en998 analysis page and turns the
 * HTML answer into plain text. Two patterns cut the rendered text at runs of "*" and "#" markers.
 * The marker characters are then stripped and TidyLines evens out the lines.
 */
#include "online/grammaranalysis.h"

#include "online/enginetext.h"
#include "online/regexobject.h"
#include "online/texthelpers.h"

namespace wf {

GrammarAnalysis::GrammarAnalysis()
    : GrammarAnalysis(ServiceConfig::fromServicesFile("en998", {})) {}

GrammarAnalysis::GrammarAnalysis(ServiceConfig service) : m_service(std::move(service)) {}

LookupResult GrammarAnalysis::lookup(const LookupRequest& lookup) {
    LookupResult found;
    if (m_service.address.empty()) {
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    WebPageRequest request;
    request.method = 1;
    request.postText = "##Se2##" + lookup.text;
    request.limits = engine_detail::limitsFor(m_service, lookup);
    std::string body = WebPageAccess(m_service.address + "/sentence/getsenG.aspx", request);
    found.outcome = engine_detail::fetchOutcome(lookup, body);
    if (found.outcome != LookupOutcome::Answered) return found;

    std::string page = Utf8ToAnsi(body);
    std::string rendered = HtmlDocumentText(page);
    RegexObject first;
    // The lazy group takes the text between the first "***#******#***" and the next "=**="; the
    // second pattern takes everything after "***#**** " to the end.
    first.Execute(R"(\*\*\*\#\*\*\*\*\*\*\#\*\*\*([\s\S]*?)=\*\*\=)", rendered);
    RegexObject second;
    second.Execute(R"(\*\*\*\#\*\*\*\* ([\s\S]*))", rendered);
    std::string analysis = first.SubMatchText(1, 1) + "\r\n" + second.SubMatchText(1, 1) + "\r\n";
    analysis = replaceAll(replaceAll(analysis, "*", ""), "#", "");
    found.text = TidyLines(analysis);
    return found;
}

}  // namespace wf
