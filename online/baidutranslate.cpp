/*
 * Looks text up with a translation service configured by appid, salt and key. The direction is
 * chosen, the request is signed with an MD5 of the credentials and the text, and it is posted. The
 * first "dst" value is then taken from the answer. Line breaks travel as a "(@)" marker and are
 * turned back into CR LF afterwards.
 */
#include "online/baidutranslate.h"

#include "online/enginetext.h"
#include "online/regexobject.h"

namespace wf {

// Delegates so the service settings are read once, from the services file's "baidu_translate"
// entry.
BaiduTranslate::BaiduTranslate()
    : BaiduTranslate(ServiceConfig::fromServicesFile("baidu_translate", {"appid", "salt", "key"})) {
}

BaiduTranslate::BaiduTranslate(ServiceConfig service) : m_service(std::move(service)) {}

LookupResult BaiduTranslate::lookup(const LookupRequest& lookup) {
    LookupResult found;
    // The text travels as one line; the service hands the joins back.
    std::string oneLine = replaceAll(lookup.text, "\r\n", "(@)");
    bool fromChinese =
        lookup.direction == Direction::ChineseToEnglish ||
        (lookup.direction == Direction::Automatic && IsChineseText(withoutBlanks(oneLine)));
    const char* from = fromChinese ? "zh" : "en";
    const char* to = fromChinese ? "en" : "zh";

    const std::string appId = m_service.value("appid");
    const std::string salt = m_service.value("salt");
    const std::string key = m_service.value("key");
    // Salt may be empty; a missing address, appid or key returns NotConfigured without any
    // request.
    if (m_service.address.empty() || appId.empty() || key.empty()) {
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    // The signature covers appid, the UTF-8 query, salt and key, in that order.
    std::string sign = Md5Hex(appId + AnsiToUtf8(oneLine) + salt + key);
    WebPageRequest request;
    request.method = 1;
    request.postText = "q=" + UrlEncode(oneLine) + "&from=" + from + "&to=" + to +
                       "&appid=" + appId + "&salt=" + salt + "&sign=" + sign;
    request.limits = engine_detail::limitsFor(m_service, lookup);
    std::string answer = WebPageAccess(m_service.address + "/api/trans/vip/translate", request);
    found.outcome = engine_detail::fetchOutcome(lookup, answer);
    // Any outcome other than Answered returns with empty text.
    if (found.outcome != LookupOutcome::Answered) return found;

    // The value is found before its escapes are decoded, so an escaped quote inside it does not
    // end it.
    RegexObject regex;
    regex.Execute(R"re("dst":"((?:[^"\\]|\\[\s\S])*)")re", answer);
    std::string result = DecodeJsonEscapes(regex.SubMatchText(1, 1));
    RegexObject marks;
    // Both markers become CR LF.
    if (marks.Execute("（N）", result)) result = marks.Replace("\r\n");
    if (marks.Execute(R"(\(@\))", result)) result = marks.Replace("\r\n");
    found.text = std::move(result);
    return found;
}

}  // namespace wf
