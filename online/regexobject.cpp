#include "online/regexobject.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <memory>

#include "platform/codec.h"

namespace wf {
namespace {

// JavaScript's \s also takes the no-break space, the ideographic space and the other Unicode
// spaces; without Unicode properties PCRE2's \s is ASCII only, while \d, \w and \b must stay
// ASCII as they are in JavaScript.
constexpr std::string_view kExtraSpaces =
    "\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// Everything but JavaScript's white space, as ranges: what \S is inside a class, where PCRE2
// has no way to subtract.
constexpr std::string_view kNonSpaces =
    "\\x{0}-\\x{8}\\x{e}-\\x{1f}\\x{21}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}"
    "\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}"
    "\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}";
// JavaScript ends a line at each of these, the CR of a CR LF included; PCRE2's newline
// conventions all read CR LF as one line end.
constexpr std::string_view kNotLineEnd = "[^\\n\\r\\x{2028}\\x{2029}]";
// Below this size JIT compilation costs more than it saves.
constexpr std::size_t kJitThreshold = 8 * 1024;
constexpr std::string_view kQuotePlaceholder = "#引号";

// Per thread: a match context with a JIT stack large enough for lazy scans over whole pages.
struct MatchResources {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    MatchResources() {
        context = pcre2_match_context_create(nullptr);
        stack = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
        if (context && stack) pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~MatchResources() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
    }
};

MatchResources& matchResources() {
    thread_local MatchResources resources;
    return resources;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::size_t utf8Step(std::string_view text, std::size_t pos) {
    std::size_t next = pos + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    return next;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isOctal(char c) {
    return c >= '0' && c <= '7';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string codePoint(unsigned long code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%lx}", code);
    return buffer;
}

// One pass of a JavaScript pattern into PCRE2 syntax that needs no option but PCRE2_UTF (and
// PCRE2_CASELESS for ignore case). Whatever JavaScript gives a meaning is spelt out; whatever
// PCRE2 would read as its own syntax is made the plain character JavaScript reads.
class JsPattern {
  public:
    JsPattern(std::string_view pattern, bool multiLine) : m_p(pattern), m_multiLine(multiLine) {
        countGroups();
    }

    // Nothing when JavaScript refuses the pattern in a way PCRE2 would not.
    std::optional<std::string> translate() {
        m_out.reserve(m_p.size() + 16);
        // After a quantifier only one "?" (lazy) may follow: PCRE2 reads a "+" there as
        // possessive, JavaScript as nothing to repeat. Nor may an anchor be repeated.
        enum { kNone, kAnchor, kQuantified, kLazy } last = kNone;
        while (m_i < m_p.size()) {
            char c = m_p[m_i];
            std::size_t quantifier = c == '{' ? quantifierEnd(m_i) : 0;
            if (c == '*' || c == '+' || c == '?' || quantifier) {
                if (last == kAnchor || last == kLazy || (last == kQuantified && c != '?'))
                    return std::nullopt;
                last = last == kQuantified ? kLazy : kQuantified;
                std::size_t end = quantifier ? quantifier : m_i + 1;
                m_out.append(m_p.substr(m_i, end - m_i));
                m_i = end;
                continue;
            }
            last = kNone;
            if (c == '\\') {
                ++m_i;
                if (m_i >= m_p.size()) return std::nullopt;
                if (m_p[m_i] == 'b' || m_p[m_i] == 'B') last = kAnchor;
                escapeOutside();
            } else if (c == '[') {
                if (!characterClass()) return std::nullopt;
            } else if (c == '.') {
                m_out += kNotLineEnd;
                ++m_i;
            } else if (c == '^') {
                m_out += m_multiLine ? "(?<!" + std::string(kNotLineEnd) + ")" : "\\A";
                ++m_i;
                last = kAnchor;
            } else if (c == '$') {
                m_out += m_multiLine ? "(?!" + std::string(kNotLineEnd) + ")" : "\\z";
                ++m_i;
                last = kAnchor;
            } else if (c == '(' && m_p.substr(m_i + 1, 1) == "*") {
                return std::nullopt;  // PCRE2's verbs and settings
            } else if (c == '{' || c == '}' || c == ']') {
                m_out += '\\';
                m_out += c;
                ++m_i;
            } else {
                m_out += c;
                ++m_i;
            }
        }
        return std::move(m_out);
    }

  private:
    // An atom of a class: one character, or a set such as \d that cannot end a range.
    struct ClassAtom {
        std::string text;
        bool set = false;
        bool hyphen = false;  // a plain "-", which may join a range
    };

    // As JavaScript counts them: every "(" but those of "(?:", "(?=" and the like, named
    // groups included. A number up to this count is a back reference, wherever the group is.
    void countGroups() {
        bool inClass = false;
        for (std::size_t i = 0; i < m_p.size(); ++i) {
            char c = m_p[i];
            if (c == '\\') {
                ++i;
            } else if (inClass) {
                inClass = c != ']';
            } else if (c == '[') {
                inClass = true;
            } else if (c == '(') {
                if (m_p.substr(i + 1, 1) != "?") {
                    ++m_groups;
                } else if (m_p.substr(i + 2, 1) == "<" && m_p.substr(i + 3, 1) != "=" &&
                           m_p.substr(i + 3, 1) != "!") {
                    ++m_groups;
                    m_named = true;
                }
            }
        }
    }

    // The end of a quantifier "{n}", "{n,}" or "{n,m}" starting at pos, or 0.
    std::size_t quantifierEnd(std::size_t pos) const {
        std::size_t i = pos + 1;
        std::size_t digits = i;
        while (i < m_p.size() && isDigit(m_p[i])) ++i;
        if (i == digits) return 0;
        if (i < m_p.size() && m_p[i] == ',') {
            ++i;
            while (i < m_p.size() && isDigit(m_p[i])) ++i;
        }
        return i < m_p.size() && m_p[i] == '}' ? i + 1 : 0;
    }

    // Reads the hexadecimal number of count digits at m_i, or -1 (nothing read).
    long readHex(std::size_t count) {
        if (m_i + count > m_p.size()) return -1;
        long value = 0;
        for (std::size_t k = 0; k < count; ++k) {
            int digit = hexValue(m_p[m_i + k]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        m_i += count;
        return value;
    }

    // "\u" with m_i after the "u": a surrogate pair written as two escapes is one character.
    std::string unicodeEscape() {
        long code = readHex(4);
        if (code < 0) return "u";
        if (code >= 0xD800 && code <= 0xDBFF && m_p.substr(m_i, 2) == "\\u") {
            std::size_t back = m_i;
            m_i += 2;
            long low = readHex(4);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                return codePoint(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
            }
            m_i = back;
        }
        return codePoint(static_cast<unsigned long>(code));
    }

    // A legacy octal escape with m_i on its first digit: at most three digits, below 0400.
    std::string octalEscape() {
        std::size_t most = m_p[m_i] <= '3' ? 3 : 2;
        unsigned long value = 0;
        for (std::size_t k = 0; k < most && m_i < m_p.size() && isOctal(m_p[m_i]); ++k) {
            value = value * 8 + static_cast<unsigned long>(m_p[m_i] - '0');
            ++m_i;
        }
        return codePoint(value);
    }

    // The character after a backslash that stands for itself; a whole UTF-8 sequence when it
    // is not ASCII.
    std::string identity(bool inClass) {
        std::size_t next = utf8Step(m_p, m_i);
        std::string ch(m_p.substr(m_i, next - m_i));
        m_i = next;
        if (ch.size() > 1 || isAsciiLetter(ch[0]) || isDigit(ch[0])) return ch;
        if (inClass) return classLiteral(ch[0]);
        return "\\" + ch;
    }

    static std::string classLiteral(char c) {
        if (c == '\\' || c == ']' || c == '[' || c == '^' || c == '-') return std::string("\\") + c;
        return std::string(1, c);
    }

    // The escapes both contexts share; m_i is on the character after the backslash. Empty
    // when the escape is not one of them.
    std::string characterEscape(bool inClass) {
        char e = m_p[m_i];
        switch (e) {
            case 't':
            case 'n':
            case 'r':
            case 'f':
                ++m_i;
                return std::string("\\") + e;
            case 'v':
                ++m_i;
                return codePoint(0x0B);
            case 'x': {
                ++m_i;
                long code = readHex(2);
                return code < 0 ? "x" : codePoint(static_cast<unsigned long>(code));
            }
            case 'u':
                ++m_i;
                return unicodeEscape();
            case 'c': {
                // A control letter; in a class digits and "_" count too. Otherwise the
                // backslash is itself and the "c" is read on its own.
                char l = m_i + 1 < m_p.size() ? m_p[m_i + 1] : '\0';
                if (isAsciiLetter(l) || (inClass && (isDigit(l) || l == '_'))) {
                    m_i += 2;
                    return codePoint(static_cast<unsigned long>(l) % 32);
                }
                return "\\\\";
            }
            default:
                return {};
        }
    }

    void escapeOutside() {
        char e = m_p[m_i];
        switch (e) {
            case 'd':
            case 'D':
            case 'w':
            case 'W':
            case 'b':
            case 'B':
                m_out += '\\';
                m_out += e;
                ++m_i;
                return;
            case 's':
                m_out += "[\\s" + std::string(kExtraSpaces) + "]";
                ++m_i;
                return;
            case 'S':
                m_out += "[^\\s" + std::string(kExtraSpaces) + "]";
                ++m_i;
                return;
            case 'k':
                ++m_i;
                m_out += m_named ? "\\k" : "k";
                return;
            default:
                break;
        }
        if (isDigit(e)) {
            if (e == '0' && !(m_i + 1 < m_p.size() && isDigit(m_p[m_i + 1]))) {
                ++m_i;
                m_out += codePoint(0);
                return;
            }
            std::size_t end = m_i;
            unsigned long number = 0;
            while (end < m_p.size() && isDigit(m_p[end]) && number <= 100000) {
                number = number * 10 + static_cast<unsigned long>(m_p[end] - '0');
                ++end;
            }
            if (e != '0' && number <= static_cast<unsigned long>(m_groups)) {
                m_out += "\\g{" + std::to_string(number) + "}";
                m_i = end;
            } else if (isOctal(e)) {
                m_out += octalEscape();
            } else {
                m_out += e;  // \8 and \9 beyond the groups are the digits
                ++m_i;
            }
            return;
        }
        std::string escape = characterEscape(false);
        m_out += escape.empty() ? identity(false) : escape;
    }

    ClassAtom escapeInClass(bool everySpace) {
        char e = m_p[m_i];
        switch (e) {
            case 'd':
            case 'D':
            case 'w':
            case 'W':
                ++m_i;
                return {std::string("\\") + e, true};
            case 's':
                ++m_i;
                return {everySpace ? "\\s" : "\\s" + std::string(kExtraSpaces), true};
            case 'S':
                ++m_i;
                return {everySpace ? "\\S" : std::string(kNonSpaces), true};
            case 'b':
                ++m_i;
                return {codePoint(0x08)};
            case '-':
                ++m_i;
                return {"\\-"};
            default:
                break;
        }
        if (isOctal(e)) return {octalEscape()};
        std::string escape = characterEscape(true);
        return {escape.empty() ? identity(true) : escape};
    }

    // A class from its "[" on; false when it never ends. The first "]" ends it, so "[]" and
    // "[^]" are whole (empty) classes; a hyphen that cannot join two characters is a hyphen.
    bool characterClass() {
        std::size_t bodyStart = m_i + 1;
        bool negated = m_p.substr(bodyStart, 1) == "^";
        if (negated) ++bodyStart;
        std::size_t end = bodyStart;
        bool lower = false;
        bool upper = false;
        while (end < m_p.size() && m_p[end] != ']') {
            if (m_p[end] == '\\' && end + 1 < m_p.size()) {
                lower = lower || m_p[end + 1] == 's';
                upper = upper || m_p[end + 1] == 'S';
                ++end;
            }
            ++end;
        }
        if (end >= m_p.size()) return false;
        // "[\s\S]" already takes every character: kept as PCRE2 writes it, which is faster.
        bool everySpace = lower && upper;

        std::vector<ClassAtom> atoms;
        m_i = bodyStart;
        while (m_i < end) {
            if (m_p[m_i] == '\\') {
                ++m_i;
                atoms.push_back(escapeInClass(everySpace));
            } else {
                std::size_t next = utf8Step(m_p, m_i);
                std::string_view ch = m_p.substr(m_i, next - m_i);
                ClassAtom atom{ch.size() > 1 ? std::string(ch) : classLiteral(ch[0])};
                atom.hyphen = ch == "-";
                atoms.push_back(std::move(atom));
                m_i = next;
            }
        }
        m_i = end + 1;

        if (atoms.empty()) {
            m_out += negated ? "[\\s\\S]" : "(?!)";
            return true;
        }
        m_out += negated ? "[^" : "[";
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            bool range =
                k + 2 < atoms.size() && atoms[k + 1].hyphen && !atoms[k].set && !atoms[k + 2].set;
            if (range) {
                m_out += atoms[k].text + "-" + atoms[k + 2].text;
                k += 2;
            } else {
                m_out += atoms[k].text;
            }
        }
        m_out += ']';
        return true;
    }

    std::string_view m_p;
    bool m_multiLine;
    std::size_t m_i = 0;
    int m_groups = 0;
    bool m_named = false;
    std::string m_out;
};

}  // namespace

std::optional<std::string> translateJsPattern(std::string_view pattern, bool multiLine) {
    return JsPattern(pattern, multiLine).translate();
}

bool RegexObject::Execute(std::string_view pattern, std::string_view text, bool caseSensitive,
                          bool multiLine, bool global, bool quotePlaceholder) {
    m_pattern = quotePlaceholder
                    ? [&] {
                          std::string p;
                          std::size_t start = 0;
                          while (true) {
                              std::size_t at = pattern.find(kQuotePlaceholder, start);
                              p.append(pattern.substr(start, at - start));
                              if (at == std::string_view::npos) break;
                              p += '"';
                              start = at + kQuotePlaceholder.size();
                          }
                          return p;
                      }()
                    : std::string(pattern);
    // Validated once here, so that no match has to check the text again.
    m_text = isValidUtf8(text) ? std::string(text) : sanitizeUtf8(text);
    m_valid = false;
    m_groups = 0;
    m_matchCount = 0;
    m_spans.clear();

    std::optional<std::string> translated = translateJsPattern(m_pattern, multiLine);
    if (!translated) return false;
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF;
    if (!caseSensitive) options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->data()), translated->size(), options,
                      &errorCode, &errorOffset, nullptr));
    if (!code) return false;
    if (m_text.size() >= kJitThreshold) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);

    uint32_t captures = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    m_groups = static_cast<int>(captures);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) return false;

    const auto* subject = reinterpret_cast<PCRE2_SPTR>(m_text.data());
    const std::size_t length = m_text.size();
    pcre2_match_context* context = matchResources().context;
    std::size_t offset = 0;
    while (offset <= length) {
        int rc = pcre2_match(code.get(), subject, length, offset, PCRE2_NO_UTF_CHECK, data.get(),
                             context);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            // A match limit hit on a hostile pattern or page: no half results.
            m_spans.clear();
            m_matchCount = 0;
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        uint32_t pairs = pcre2_get_ovector_count(data.get());
        for (std::size_t g = 0; g < stride(); ++g) {
            if (g < pairs && ovector[2 * g] != PCRE2_UNSET) {
                m_spans.push_back({ovector[2 * g], ovector[2 * g + 1]});
            } else {
                m_spans.push_back({kUnset, kUnset});
            }
        }
        ++m_matchCount;
        if (!global) break;
        std::size_t start = ovector[0];
        std::size_t end = ovector[1];
        if (end > start) {
            offset = end;
        } else {
            // An empty match: the next search starts one character further on.
            std::size_t from = end > start ? end : start;
            if (from >= length) break;
            offset = utf8Step(m_text, from);
        }
    }
    m_valid = true;
    return true;
}

const RegexObject::Span* RegexObject::span(int match, int group) const {
    if (match < 1 || match > m_matchCount || group < 0 || group > m_groups) return nullptr;
    const Span& s =
        m_spans[static_cast<std::size_t>(match - 1) * stride() + static_cast<std::size_t>(group)];
    return s.set() ? &s : nullptr;
}

std::string RegexObject::MatchText(int match, long long* position) const {
    return SubMatchText(match, 0, position);
}

std::string RegexObject::SubMatchText(int match, int group, long long* position) const {
    const Span* s = span(match, group);
    if (position) *position = s ? static_cast<long long>(s->start) : -1;
    if (!s) return {};
    return m_text.substr(s->start, s->end - s->start);
}

int RegexObject::SubMatchCount() const {
    return m_matchCount > 0 ? m_groups : 0;
}

std::string RegexObject::Replace(std::string_view replacement) const {
    if (!m_valid) return {};
    std::string out;
    out.reserve(m_text.size());
    std::size_t copied = 0;
    for (int m = 1; m <= m_matchCount; ++m) {
        const Span& whole = m_spans[static_cast<std::size_t>(m - 1) * stride()];
        out.append(m_text, copied, whole.start - copied);
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            char c = replacement[i];
            if (c != '$' || i + 1 >= replacement.size()) {
                out += c;
                continue;
            }
            char n = replacement[i + 1];
            if (n == '$') {
                out += '$';
                ++i;
            } else if (n == '&') {
                out.append(m_text, whole.start, whole.end - whole.start);
                ++i;
            } else if (n == '`') {
                out.append(m_text, 0, whole.start);
                ++i;
            } else if (n == '\'') {
                out.append(m_text, whole.end, std::string::npos);
                ++i;
            } else if (n >= '0' && n <= '9') {
                // Two digits win when they name a group, then one digit; "$0" stays as it is.
                int one = n - '0';
                int two = -1;
                if (i + 2 < replacement.size() && replacement[i + 2] >= '0' &&
                    replacement[i + 2] <= '9') {
                    two = one * 10 + (replacement[i + 2] - '0');
                }
                int group = 0;
                std::size_t used = 0;
                if (two >= 1 && two <= m_groups) {
                    group = two;
                    used = 2;
                } else if (one >= 1 && one <= m_groups) {
                    group = one;
                    used = 1;
                }
                if (group == 0) {
                    out += '$';
                    continue;
                }
                if (const Span* s = span(m, group)) out.append(m_text, s->start, s->end - s->start);
                i += used;
            } else {
                out += '$';
            }
        }
        copied = whole.end;
    }
    out.append(m_text, copied, std::string::npos);
    return out;
}

}  // namespace wf
