/*
 * Fetches the configured site's "/en/" page for the URI-encoded text and judges the fetch with
 * engine_detail::fetchOutcome. An answered page gives its recording names and its definition,
 * converted from HTML to tidied text. An empty address returns NotConfigured without fetching.
 */
#include "online/kekenetlookup.h"

#include "online/regexobject.h"
#include "online/scriptobject.h"
#include "online/texthelpers.h"
#include "platform/codec.h"

namespace wf {

KekenetLookup::KekenetLookup()
    : KekenetLookup(ServiceConfig::fromServicesFile("kekenet_dictionary", {})) {}

KekenetLookup::KekenetLookup(ServiceConfig service) : m_service(std::move(service)) {}

LookupResult KekenetLookup::lookup(const LookupRequest& lookup) {
    LookupResult result;
    result.encodedText = EncodeUri(lookup.text);
    // Set before any early return, so an unanswered result still carries an empty list.
    result.pronunciations.emplace();
    if (m_service.address.empty()) {
        result.outcome = LookupOutcome::NotConfigured;
        return result;
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, lookup);
    std::string body = WebPageAccess(m_service.address + "/en/" + result.encodedText, request);
    result.outcome = engine_detail::fetchOutcome(lookup, body);
    if (result.outcome != LookupOutcome::Answered) return result;

    // The page's bytes as text: UTF-8 when they are, else the Chinese code page.
    std::string page = isValidUtf8(body) ? std::move(body) : decodeGb18030Lenient(body);
    // Each text between "asplay('" and the next quote is taken as a recording.
    result.pronunciations = TextBetweenAll(page, "asplay('", "'");

    RegexObject regex;
    // Lazily captures what follows a ']' up to the subsear_2 div.
    regex.Execute(R"(]([\s\S]*?)<div class="subsear_2">)", page);
    std::string definition = regex.SubMatchText(1, 1);
    HtmlToText(definition);
    result.text = TidyLines(definition);
    return result;
}

}  // namespace wf
