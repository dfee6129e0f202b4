#include "online/icibalookup.h"

#include <pugixml.hpp>

#include "online/enginetext.h"
#include "online/jsonobject.h"
#include "online/scriptobject.h"

namespace wf {
namespace {

constexpr std::string_view kWordFormLabels[] = {"复数： ", "第三人称单数： ", "过去式： ",
                                                "过去分词： ", "现在分词： "};

std::string trimmedValue(const pugi::xml_node& node) {
    std::string value = node.child_value();
    std::size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// A member name as a path, whatever characters it holds.
std::string memberPath(const std::string& name) {
    return "[\"" + name + "\"]";
}

}  // namespace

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

std::string IcibaLookup::lookup(std::string& text, LookupContext& context) {
    bool isChinese = IsChineseText(withoutBlanks(text));
    std::string original = text;
    text = EncodeUri(text);
    if (isChinese) return chinese(original, context);
    return english(text, context);
}

std::string IcibaLookup::chinese(const std::string& original, LookupContext& context) {
    std::string acc;
    bool answered = false;
    if (!m_service.address.empty() && !m_service.value("key").empty()) {
        WebPageRequest request;
        request.limits = engine_detail::limitsFor(m_service, context);
        std::string body =
            WebPageAccess(m_service.address + "/api/dictionary.php?w=" + EncodeUri(original) +
                              "&key=" + m_service.value("key"),
                          request);
        engine_detail::recordFetch(context, body);
        answered = context.outcome == LookupOutcome::Answered;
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
    LookupContext google = context;
    if (google.editText.empty()) google.editText = original;
    std::string toTranslate = google.editText;
    context.editText = m_google.lookup(toTranslate, google);
    if (google.outcome == LookupOutcome::Answered) answered = true;
    context.outcome = answered ? LookupOutcome::Answered : LookupOutcome::NoAnswer;
    return context.editText + "\r\n\r\n" + acc;
}

std::string IcibaLookup::english(const std::string& encoded, LookupContext& context) {
    context.britishAudioUrl.clear();
    context.americanAudioUrl.clear();
    if (m_service.address.empty() || m_service.value("key").empty()) {
        context.outcome = LookupOutcome::NotConfigured;
        return {};
    }
    WebPageRequest request;
    request.limits = engine_detail::limitsFor(m_service, context);
    std::string body = WebPageAccess(m_service.address + "/api/dictionary.php?w=" + encoded +
                                         "&key=" + m_service.value("key") + "&type=json",
                                     request);
    engine_detail::recordFetch(context, body);
    if (context.outcome != LookupOutcome::Answered) return {};

    // The answer is parsed as JSON data, which decodes its escapes itself; nothing of it is run.
    std::string answer = Utf8ToAnsi(body);
    std::size_t end = answer.rfind('}');
    answer.resize(end == std::string::npos ? 0 : end + 1);
    JsonObject json;
    if (!json.Parse(answer)) return {};

    std::string acc;
    JsonObject parts = json.GetObject("symbols[0].parts");
    std::vector<std::string> items;
    parts.Keys(items);
    for (const std::string& item : items) {
        JsonObject part = parts.GetObject("[" + item + "]");
        std::vector<std::string> members;
        part.Keys(members);
        for (const std::string& member : members) acc += part.GetText(memberPath(member)) + " ";
        acc += "\r\n";
    }
    std::vector<std::string> forms;
    json.Keys(forms, "exchange");
    JsonObject exchange = json.GetObject("exchange");
    for (std::size_t i = 0; i < forms.size(); ++i) {
        acc += std::string(wordFormLabel(static_cast<int>(i) + 1)) +
               exchange.GetText(memberPath(forms[i])) + "\r\n";
    }
    context.britishAudioUrl = json.GetText("symbols[0].ph_en_mp3");
    context.americanAudioUrl = json.GetText("symbols[0].ph_am_mp3");
    return acc;
}

}  // namespace wf
