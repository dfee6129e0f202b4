#include "online/kingsoftexamples.h"

#include "online/enginetext.h"
#include "online/scriptobject.h"
#include "online/texthelpers.h"

namespace wf {

KingsoftExamples::KingsoftExamples()
    : KingsoftExamples(ServiceConfig::fromServicesFile("iciba_examples", {})) {}

KingsoftExamples::KingsoftExamples(ServiceConfig service) : m_service(std::move(service)) {}

std::string KingsoftExamples::lookup(std::string& text, LookupContext& context) {
    if (m_service.address.empty()) {
        context.outcome = LookupOutcome::NotConfigured;
        return {};
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, context);
    std::string body = WebPageAccess(m_service.address + "/" + EncodeUri(text), request);
    engine_detail::recordFetch(context, body);
    if (context.outcome != LookupOutcome::Answered) return {};

    std::string section = ExtractExampleText(Utf8ToAnsi(body));
    HtmlToText(section);
    std::string result;
    for (std::string& line : splitText(section, "\n")) {
        if (line.ends_with('\r')) line.pop_back();
        if (withoutBlanks(line).empty()) continue;
        result += line + "\r\n";
    }
    return result;
}

}  // namespace wf
