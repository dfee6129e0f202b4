/*
 * Looks up a word or phrase in the iciba dictionary and picks the branch by the text's first
 * character. Chinese text gets the XML entry plus a Google translation. Any other text gets the
 * JSON entry with its parts of speech, word forms and two recording links. Each dictionary request
 * needs both the configured address and the key, but the Chinese branch still answers through
 * Google when either is missing.
 */
#include "online/icibalookup.h"

#include <algorithm>

#include <pugixml.hpp>

#include "online/enginetext.h"
#include "online/jsonobject.h"
#include "online/scriptobject.h"

namespace wf {
namespace {

// Labels for the exchange members in the order they are read: plural, third person singular, past
// tense, past participle, present participle.
constexpr std::string_view kWordFormLabels[] = {"复数： ", "第三人称单数： ", "过去式： ",
                                                "过去分词： ", "现在分词： "};

// Trims only spaces, tabs, CR and LF at both ends. A node that is missing or all blank gives an
// empty string.
std::string trimmedValue(const pugi::xml_node& node) {
    std::string value = node.child_value();
    std::size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

}  // namespace

// Positions are 1-based: the first exchange member asks for label 1.
std::string_view wordFormLabel(int i) {
    // The table has 16 entries, the 6th to 16th empty; members beyond it get empty labels too.
    if (i >= 1 && i <= 5) return kWordFormLabels[i - 1];
    return {};
}

IcibaLookup::IcibaLookup()
    : IcibaLookup(
          ServiceConfig::fromServicesFile("iciba_dictionary", {"key"}),
          ServiceConfig::fromServicesFile("google_translate", {"tkk_h", "tkk_k1", "tkk_k2"})) {}

IcibaLookup::IcibaLookup(ServiceConfig service, ServiceConfig googleService)
    : m_service(std::move(service)), m_google(std::move(googleService)) {}

// The encoded text is set on the result whichever branch ran.
LookupResult IcibaLookup::lookup(const LookupRequest& request) {
    LookupResult result = IsChineseText(withoutBlanks(request.text)) ? chinese(request)
                                                                      : english(request);
    result.encodedText = EncodeUri(request.text);
    return result;
}

LookupResult IcibaLookup::chinese(const LookupRequest& lookup) {
    LookupResult result;
    std::string acc;
    bool answered = false;
    // Without an address or key the dictionary part is skipped; the Google translation below still
    // runs.
    if (!m_service.address.empty() && !m_service.value("key").empty()) {
        WebPageRequest request;
        request.limits = engine_detail::limitsFor(m_service, lookup);
        std::string body =
            WebPageAccess(m_service.address + "/api/dictionary.php?w=" + EncodeUri(lookup.text) +
                              "&key=" + m_service.value("key"),
                          request);
        // answered records whether the dictionary fetch succeeded, and the XML is parsed only when
        // it did.
        answered = engine_detail::fetchOutcome(lookup, body) == LookupOutcome::Answered;
        std::string xml = Utf8ToAnsi(body);
        pugi::xml_document document;
        if (answered && document.load_buffer(xml.data(), xml.size(), pugi::parse_default,
                                             pugi::encoding_utf8)) {
            pugi::xml_node dict = document.child("dict");
            std::string pos = trimmedValue(dict.child("pos"));
            // A phrase is answered with a translation (fy) in place of the entry.
            if (pos.empty()) pos = trimmedValue(dict.child("fy"));
            if (!pos.empty()) acc += pos + "\r\n";
            std::vector<std::string> sources;
            std::vector<std::string> translations;
            // Sources and translations are collected into separate lists and then paired by
            // position across all sentences, not within each one. Translations beyond the number
            // of sources are left out.
            for (pugi::xml_node sent : dict.children("sent")) {
                for (pugi::xml_node orig : sent.children("orig"))
                    sources.push_back(trimmedValue(orig));
                for (pugi::xml_node trans : sent.children("trans")) {
                    translations.push_back(trimmedValue(trans));
                }
            }
            for (std::size_t j = 0; j < sources.size(); ++j) {
                acc += sources[j] + "\r\n";
                if (j < translations.size()) acc += translations[j] + "\r\n";
            }
        }
    }
    // Outside the window nobody fills the edit box: then the text itself is translated.
    LookupRequest google = lookup;
    if (google.editText.empty()) google.editText = lookup.text;
    google.text = google.editText;
    // The Google answer alone is enough to make the result answered, even when the dictionary
    // failed. Its text leads the result and also fills the edit box.
    LookupResult translated = m_google.lookup(google);
    if (translated.outcome == LookupOutcome::Answered) answered = true;
    result.outcome = answered ? LookupOutcome::Answered : LookupOutcome::NoAnswer;
    result.text = translated.text + "\r\n\r\n" + acc;
    result.editText = std::move(translated.text);
    return result;
}

LookupResult IcibaLookup::english(const LookupRequest& lookup) {
    LookupResult result;
    // Recordings start as an empty value, so even an unconfigured or failed lookup carries one.
    result.recordings.emplace();
    if (m_service.address.empty() || m_service.value("key").empty()) {
        result.outcome = LookupOutcome::NotConfigured;
        return result;
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, lookup);
    std::string body =
        WebPageAccess(m_service.address + "/api/dictionary.php?w=" + EncodeUri(lookup.text) +
                          "&key=" + m_service.value("key") + "&type=json",
                      request);
    result.outcome = engine_detail::fetchOutcome(lookup, body);
    if (result.outcome != LookupOutcome::Answered) return result;

    // The answer is parsed as JSON data, which decodes its escapes itself; nothing of it is run.
    std::string answer = Utf8ToAnsi(body);
    // Everything after the last "}" is cut before parsing. When there is no "}" at all, the answer
    // becomes empty.
    std::size_t end = answer.rfind('}');
    answer.resize(end == std::string::npos ? 0 : end + 1);
    JsonObject json;
    // A parse failure still returns Answered, with no text and empty recordings.
    if (!json.Parse(answer)) return result;

    // A real entry has a handful of parts and forms; a hostile answer's millions are cut, and
    // a closing window need not wait for them.
    constexpr std::size_t kMostParts = 200;
    constexpr std::size_t kMostMembers = 200;
    std::string acc;
    JsonObject parts = json.GetObject("symbols[0].parts");
    // Each part is written as at most 200 member texts joined by blanks, one line per part, and
    // the stop token is checked between parts.
    const int partCount = std::min(parts.Count(), static_cast<int>(kMostParts));
    for (int item = 0; item < partCount && !lookup.stop.stop_requested(); ++item) {
        for (const std::string& text :
             parts.MemberTexts("[" + std::to_string(item) + "]", kMostMembers)) {
            acc += text + " ";
        }
        acc += "\r\n";
    }
    const std::vector<std::string> forms = json.MemberTexts("exchange", kMostMembers);
    // Forms get their labels by position. From the sixth form on the label is empty, so the bare
    // form is written.
    for (std::size_t i = 0; i < forms.size(); ++i) {
        acc += std::string(wordFormLabel(static_cast<int>(i) + 1)) + forms[i] + "\r\n";
    }
    // A stop during the loops throws away the partial text and recordings and reports no answer.
    if (lookup.stop.stop_requested()) {
        result.outcome = LookupOutcome::NoAnswer;
        return result;
    }
    result.recordings = WordRecordings{json.GetText("symbols[0].ph_en_mp3"),
                                       json.GetText("symbols[0].ph_am_mp3")};
    result.text = std::move(acc);
    return result;
}

}  // namespace wf
