/*
 * Translates through the Google Translate web client. googleTokenScript turns the three configured
 * numbers into script source that defines TKK and the function tk. lookup loads that script into a
 * ScriptObject, runs tk over the text, builds a GET URL from the token and the percent-encoded
 * text, and fetches it with WinHttpPageAccess under the service's limits. The first quoted string
 * of the answer becomes the translation, after its line marks are restored and its escapes
 * decoded.
 */
#include "online/googletranslate.h"

#include "online/enginetext.h"
#include "online/regexobject.h"
#include "online/scriptobject.h"
#include "online/winhttppageaccess.h"
#include "platform/notifier.h"

namespace wf {
namespace {

// tk(a) as the service's web client computes it, over TKK = "h.k": the UTF-8 bytes of a mixed
// into h one by one, then folded with k into "x.(x XOR h)".
constexpr std::string_view kTokenFunctions = R"js(
function wfMix(x, ops) {
    for (var i = 0; i < ops.length - 2; i += 3) {
        var c = ops.charAt(i + 2);
        var d = c >= 'a' ? c.charCodeAt(0) - 87 : Number(c);
        d = ops.charAt(i + 1) == '+' ? x >>> d : x << d;
        x = ops.charAt(i) == '+' ? (x + d) & 4294967295 : x ^ d;
    }
    return x;
}
function tk(a) {
    var parts = String(TKK).split('.');
    var h = Number(parts[0]) || 0;
    var m = Number(parts[1]) || 0;
    var bytes = [];
    for (var i = 0; i < a.length; i++) {
        var c = a.charCodeAt(i);
        if (c < 128) {
            bytes.push(c);
        } else if (c < 2048) {
            bytes.push(c >> 6 | 192, c & 63 | 128);
        } else if ((c & 64512) == 55296 && i + 1 < a.length &&
                   (a.charCodeAt(i + 1) & 64512) == 56320) {
            c = 65536 + ((c & 1023) << 10) + (a.charCodeAt(++i) & 1023);
            bytes.push(c >> 18 | 240, c >> 12 & 63 | 128, c >> 6 & 63 | 128, c & 63 | 128);
        } else {
            bytes.push(c >> 12 | 224, c >> 6 & 63 | 128, c & 63 | 128);
        }
    }
    var x = h;
    for (var j = 0; j < bytes.length; j++) {
        x += bytes[j];
        x = wfMix(x, '+-a^+6');
    }
    x = wfMix(x, '+-3^+b+-f');
    x ^= m;
    if (x < 0) x = (x & 2147483647) + 2147483648;
    x %= 1e6;
    return x.toString() + '.' + (x ^ h);
}
)js";

// Allows at most ten digits and nothing else, so each value, up to 9999999999, stays an exact
// integer in the script. An empty string fails.
bool isDecimal(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> googleTokenScript(std::string_view h, std::string_view k1,
                                             std::string_view k2) {
    if (!isDecimal(h) || !isDecimal(k1) || !isDecimal(k2)) return std::nullopt;
    // In the script, k1 + k2 is a numeric sum: h 5, k1 1 and k2 2 give TKK "5.3".
    std::string script = "var TKK = (function () { var h = " + std::string(h) +
                         ", k1 = " + std::string(k1) + ", k2 = " + std::string(k2) +
                         "; return h + '.' + (k1 + k2); })();\n";
    script += kTokenFunctions;
    return script;
}

GoogleTranslate::GoogleTranslate()
    : GoogleTranslate(
          ServiceConfig::fromServicesFile("google_translate", {"tkk_h", "tkk_k1", "tkk_k2"})) {}

GoogleTranslate::GoogleTranslate(ServiceConfig service) : m_service(std::move(service)) {}

LookupResult GoogleTranslate::lookup(const LookupRequest& lookup) {
    LookupResult found;
    ScriptObject script;
    std::optional<std::string> code = googleTokenScript(
        m_service.value("tkk_h"), m_service.value("tkk_k1"), m_service.value("tkk_k2"));
    // The script is checked before the address, so a bad token configuration notifies the user
    // even when no address is set. A missing address alone returns without a notice.
    if (!code || !script.AddCode(*code)) {
        if (lookup.notifier) lookup.notifier->notify("初始化失败！", "谷歌翻译", Icon::Error);
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    if (m_service.address.empty()) {
        found.outcome = LookupOutcome::NotConfigured;
        return found;
    }
    // Line breaks become "(@)", so the text is tokenised and sent as one line. The same mark is
    // turned back into "\r\n" in the answer.
    std::string oneLine = replaceAll(lookup.text, "\r\n", "(@)");
    // The direction test reads the edit box text when there is any, but the text sent is always
    // lookup.text.
    const std::string& editText = lookup.editText.empty() ? lookup.text : lookup.editText;
    bool fromChinese = lookup.direction == Direction::ChineseToEnglish ||
                       (lookup.direction == Direction::Automatic &&
                        IsChineseText(withoutBlanks(editText)));
    std::string sl = fromChinese ? "zh-CN" : "en";
    std::string tl = fromChinese ? "en" : "zh-CN";
    // tk runs over exactly the text that is sent as q, line marks included.
    std::string tk = script.Run("tk", {oneLine});

    // The text is percent-encoded here: "&", "#" and line breaks must stay inside q.
    std::string url = m_service.address + "/translate_a/single?client=t&sl=" + sl + "&tl=" + tl +
                      "&hl=" + sl +
                      "&dt=at&dt=bd&dt=ex&dt=ld&dt=md&dt=qca&dt=rw&dt=rm&dt=ss&dt=t&ie=UTF-8"
                      "&oe=UTF-8&source=btn&ssel=3&tsel=3&kc=0&tk=" +
                      tk + "&q=" + UrlEncode(oneLine);
    WinHttpRequest request;
    TransferLimits limits = engine_detail::limitsFor(m_service, lookup);
    // The stall limit becomes the request's timeout. The total time, the body size limit and the
    // stop token carry over unchanged.
    request.timeoutSeconds = static_cast<int>(limits.stallSeconds);
    request.totalSeconds = limits.totalSeconds;
    request.maxBodyBytes = limits.maxBodyBytes;
    request.stop = limits.stop;
    WinHttpPageAccess(url, request);
    // A body cut short or cut off at the size limit is no answer.
    found.outcome = engine_detail::fetchOutcome(lookup, request.bodyBytes,
                                                request.status != winhttp_error::kRead);
    if (found.outcome != LookupOutcome::Answered) return found;

    std::string answer = Utf8ToAnsi(request.bodyBytes);
    // The first quoted string: the first segment's translation, escapes decoded as data.
    // The line marks are matched as the service writes them, backslashes doubled, before the
    // escapes are decoded.
    std::string result = TextBetween(answer, "\"", "\"");
    RegexObject marks;
    if (marks.Execute(R"(\(\\\\ n\))", result)) result = marks.Replace("\r\n");
    if (marks.Execute(R"(（\\\\ n）)", result)) result = marks.Replace("\r\n");
    result = DecodeJsonEscapes(result);
    result = replaceAll(result, "(@)", "\r\n");
    found.text = std::move(result);
    return found;
}

}  // namespace wf
