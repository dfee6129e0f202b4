#include "online/kekenetlookup.h"

#include "online/regexobject.h"
#include "online/scriptobject.h"
#include "online/texthelpers.h"
#include "platform/codec.h"

namespace wf {

KekenetLookup::KekenetLookup()
    : KekenetLookup(ServiceConfig::fromServicesFile("kekenet_dictionary", {})) {}

KekenetLookup::KekenetLookup(ServiceConfig service) : m_service(std::move(service)) {}

std::string KekenetLookup::lookup(std::string& text, LookupContext& context) {
    text = EncodeUri(text);
    if (m_service.address.empty()) {
        context.outcome = LookupOutcome::NotConfigured;
        return {};
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, context);
    std::string body = WebPageAccess(m_service.address + "/en/" + text, request);
    engine_detail::recordFetch(context, body);
    if (context.outcome != LookupOutcome::Answered) return {};

    // The page's bytes as text: UTF-8 when they are, else the Chinese code page.
    std::string page = isValidUtf8(body) ? std::move(body) : decodeGb18030Lenient(body);
    context.pronunciationList = TextBetweenAll(page, "asplay('", "'");
    context.pronunciationPosition = 0;

    RegexObject regex;
    regex.Execute(R"(]([\s\S]*?)<div class="subsear_2">)", page);
    std::string definition = regex.SubMatchText(1, 1);
    HtmlToText(definition);
    return TidyLines(definition);
}

}  // namespace wf
