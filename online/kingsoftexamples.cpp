/*
 * Fetches the configured example page for the URI-encoded text. It extracts the example section
 * from the body after Utf8ToAnsi and turns the HTML into text. The result keeps each non-blank
 * line, each ending in CRLF. An empty address returns NotConfigured without fetching.
 */
#include "online/kingsoftexamples.h"

#include "online/enginetext.h"
#include "online/scriptobject.h"
#include "online/texthelpers.h"

namespace wf {

KingsoftExamples::KingsoftExamples()
    : KingsoftExamples(ServiceConfig::fromServicesFile("iciba_examples", {})) {}

KingsoftExamples::KingsoftExamples(ServiceConfig service) : m_service(std::move(service)) {}

LookupResult KingsoftExamples::lookup(const LookupRequest& lookup) {
    LookupResult found;
    if (m_service.address.empty()) {
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, lookup);
    std::string body = WebPageAccess(m_service.address + "/" + EncodeUri(lookup.text), request);
    found.outcome = engine_detail::fetchOutcome(lookup, body);
    if (found.outcome != LookupOutcome::Answered) return found;

    std::string section = ExtractExampleText(Utf8ToAnsi(body));
    HtmlToText(section);
    std::string result;
    // A CR left from CRLF is dropped before the blank test. Lines holding only blanks are skipped,
    // and the last kept line also ends in CRLF.
    for (std::string& line : splitText(section, "\n")) {
        if (line.ends_with('\r')) line.pop_back();
        if (withoutBlanks(line).empty()) continue;
        result += line + "\r\n";
    }
    found.text = std::move(result);
    return found;
}

}  // namespace wf
