#include "online/grammaranalysis.h"

#include "online/enginetext.h"
#include "online/regexobject.h"
#include "online/texthelpers.h"

namespace wf {

GrammarAnalysis::GrammarAnalysis()
    : GrammarAnalysis(ServiceConfig::fromServicesFile("en998", {})) {}

GrammarAnalysis::GrammarAnalysis(ServiceConfig service) : m_service(std::move(service)) {}

std::string GrammarAnalysis::lookup(std::string& text, LookupContext& context) {
    if (m_service.address.empty()) {
        context.outcome = LookupOutcome::NotConfigured;
        return {};
    }
    WebPageRequest request;
    request.method = 1;
    request.postText = "##Se2##" + text;
    request.limits = engine_detail::limitsFor(m_service, context);
    std::string body = WebPageAccess(m_service.address + "/sentence/getsenG.aspx", request);
    engine_detail::recordFetch(context, body);
    if (context.outcome != LookupOutcome::Answered) return {};

    std::string page = Utf8ToAnsi(body);
    std::string rendered = HtmlDocumentText(page);
    RegexObject first;
    first.Execute(R"(\*\*\*\#\*\*\*\*\*\*\#\*\*\*([\s\S]*?)=\*\*\=)", rendered);
    RegexObject second;
    second.Execute(R"(\*\*\*\#\*\*\*\* ([\s\S]*))", rendered);
    std::string analysis = first.SubMatchText(1, 1) + "\r\n" + second.SubMatchText(1, 1) + "\r\n";
    analysis = replaceAll(replaceAll(analysis, "*", ""), "#", "");
    return TidyLines(analysis);
}

}  // namespace wf
