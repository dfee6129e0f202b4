#include "online/enginetext.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "online/texthelpers.h"
#include "online/webpageaccess.h"
#include "platform/codec.h"

namespace wf {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at pos, or -1.
long escapeAt(std::string_view text, std::size_t pos) {
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
    long value = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        int digit = hexValue(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Picks one to four bytes by the code point's range, so U+00E9 becomes C3 A9. Values from
// DecodeJsonEscapes stay at or below 0x10FFFF, the largest a surrogate pair can give.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool nameIs(const xmlNode* node, const char* name) {
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool isAny(const xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (nameIs(node, name)) return true;
    }
    return false;
}

// Elements whose content a browser does not show as text.
bool isHidden(const xmlNode* node) {
    return isAny(node, {"script", "style", "noscript", "template", "head", "title", "iframe",
                        "object", "select"});
}

// Elements that start and end on lines of their own.
bool isBlock(const xmlNode* node) {
    return isAny(node,
                 {"p",        "div",        "h1",         "h2",      "h3",      "h4",      "h5",
                  "h6",       "ul",         "ol",         "li",      "dl",      "dt",      "dd",
                  "table",    "tr",         "thead",      "tbody",   "tfoot",   "caption", "form",
                  "fieldset", "legend",     "blockquote", "pre",     "address", "center",  "hr",
                  "section",  "article",    "header",     "footer",  "nav",     "aside",   "main",
                  "figure",   "figcaption", "details",    "summary", "body",    "html"});
}

// Builds the rendered text: runs of white space become one blank, block edges one line break.
class TextWalk {
  public:
    // Outside pre, white space only sets a pending blank, and put writes it before the next
    // visible byte. Inside pre, every byte is kept, each "\n" becomes "\r\n" and each "\r" is
    // dropped, so "a\r\nb" gives a single break.
    void text(std::string_view content, bool preformatted) {
        for (std::size_t i = 0; i < content.size(); ++i) {
            char c = content[i];
            if (preformatted) {
                if (c == '\n') {
                    m_out += "\r\n";
                    m_pendingBreak = false;
                    m_pendingSpace = false;
                } else if (c != '\r') {
                    put(std::string_view(&content[i], 1));
                }
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                m_pendingSpace = true;
            } else if (c == '\xC2' && i + 1 < content.size() && content[i + 1] == '\xA0') {
                put(" ");  // a no-break space shows as a blank that does not collapse
                ++i;
            } else {
                put(std::string_view(&content[i], 1));
            }
        }
    }
    // Writes the break at once instead of marking it, so two br elements in a row leave an empty
    // line.
    void lineBreak() {
        m_out += "\r\n";
        m_pendingBreak = false;
        m_pendingSpace = false;
    }
    // Only marks a break. put writes at most one, and none at the start of a line, so nested
    // blocks give one break. The pending blank is dropped because the break takes its place.
    void blockEdge() {
        m_pendingBreak = true;
        m_pendingSpace = false;
    }
    // A cell boundary becomes a blank, which keeps the cells of one row on one line.
    void cellEdge() { m_pendingSpace = true; }
    std::string take() { return std::move(m_out); }

  private:
    // A pending break wins over a pending blank, and neither is written at the start of the text
    // or of a line. Example: "a", then blockEdge, then "b" gives "a\r\nb". Marks still pending
    // when the text ends are never written.
    void put(std::string_view piece) {
        bool atLineStart = m_out.empty() || m_out.ends_with("\r\n");
        if (m_pendingBreak && !atLineStart) {
            m_out += "\r\n";
            atLineStart = true;
        } else if (m_pendingSpace && !atLineStart) {
            m_out += ' ';
        }
        m_pendingBreak = false;
        m_pendingSpace = false;
        m_out.append(piece);
    }

    std::string m_out;
    bool m_pendingSpace = false;
    bool m_pendingBreak = false;
};

// Depth-first without recursion: documents from outside may nest deeper than a stack allows.
std::string renderDocument(xmlNode* root) {
    TextWalk walk;
    // Counts the pre elements that are open, so nested pre keeps its formatting until the
    // outermost one is left.
    int preDepth = 0;
    // Returns true only for an element that has children to descend into. Text, br, hidden
    // elements and childless elements are handled here in full, and the walk moves on to their
    // next sibling.
    auto enter = [&](xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                walk.text(reinterpret_cast<const char*>(node->content), preDepth > 0);
            return false;
        }
        if (node->type != XML_ELEMENT_NODE || isHidden(node)) return false;
        if (nameIs(node, "br")) {
            walk.lineBreak();
            return false;
        }
        if (isBlock(node)) walk.blockEdge();
        if (isAny(node, {"td", "th"})) walk.cellEdge();
        if (nameIs(node, "pre")) ++preDepth;
        return node->children != nullptr;
    };
    auto leave = [&](xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE || isHidden(node)) return;
        if (isBlock(node)) walk.blockEdge();
        if (isAny(node, {"td", "th"})) walk.cellEdge();
        if (nameIs(node, "pre")) --preDepth;
    };
    xmlNode* node = root;
    while (node) {
        if (enter(node)) {
            node = node->children;
            continue;
        }
        // Climb to the next node not yet visited, leaving each element whose children are done.
        while (node != root && !node->next) {
            node = node->parent;
            leave(node);
        }
        // Coming back to root means its subtree is done. Siblings of root are never visited.
        if (node == root) break;
        node = node->next;
    }
    return walk.take();
}

}  // namespace

// Removes only ASCII spaces, tabs and the three UTF-8 bytes of U+3000. Line breaks and other white
// space stay.
std::string withoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\t') continue;
        if (text.substr(i, 3) == "\u3000") {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The UTF-8 lead byte decides how many bytes are converted: 0xE4, as in 中, takes three. A stray
// continuation byte is taken alone.
bool IsChineseText(std::string_view text) {
    if (text.empty()) return false;
    auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) return false;
    // The first character's GB18030 form; an invalid byte encodes as "?", which is no lead byte.
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    std::string encoded = encodeGb18030(text.substr(0, length));
    auto lead = encoded.empty() ? 0 : static_cast<unsigned char>(encoded[0]);
    return lead >= 0x81 && lead <= 0xFE;
}

std::string AnsiToUtf8(std::string_view text) {
    return sanitizeUtf8(untilNul(text));
}

// Any result other than a 16-byte MD5 digest gives an empty string.
std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1 ||
        size != 16) {
        return {};
    }
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // ORing with 0x20 lower-cases the letters of kHex ('A', 0x41, becomes 'a', 0x61) and
        // leaves the digits as they are, because their codes already have that bit set.
        out += static_cast<char>(kHex[digest[i] >> 4] | 0x20);
        out += static_cast<char>(kHex[digest[i] & 15] | 0x20);
    }
    return out;
}

// Encodes every byte, letters and digits included, so "a b" becomes "%61%20%62" and the output is
// exactly three times as long as the input.
std::string UrlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string DecodeJsonEscapes(std::string_view text) {
    // Drops one leading lone "\r" but keeps a leading "\r\n".
    if (!text.empty() && text.front() == '\r' && text.substr(0, 2) != "\r\n") text.remove_prefix(1);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        long unit = escapeAt(text, i);
        if (unit < 0) {
            // The answer sits in a script's string literal, which reads the other escapes too:
            // "and\/or" is "and/or". A backslash before anything else stays as it is.
            if (text[i] == '\\' && i + 1 < text.size()) {
                // The two strings match by position: kFrom[k] decodes to kTo[k], so a backslash
                // followed by "t" becomes a tab.
                static constexpr std::string_view kFrom = "nrtbfv\"'/\\";
                static constexpr std::string_view kTo = "\n\r\t\b\f\v\"'/\\";
                if (const std::size_t k = kFrom.find(text[i + 1]); k != std::string_view::npos) {
                    out += kTo[k];
                    i += 2;
                    continue;
                }
            }
            out += text[i++];
            continue;
        }
        i += 6;
        char32_t c = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            long low = escapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(low) - 0xDC00);
                i += 6;
            } else {
                c = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string HtmlDocumentText(std::string& html) {
    std::string text;
    if (!html.empty()) {
        // The parser reads invalid UTF-8 as another charset from there on: repair it first.
        std::string repaired;
        std::string_view input = html;
        if (!isValidUtf8(input)) {
            repaired = sanitizeUtf8(input);
            input = repaired;
        }
        // htmlReadMemory takes its size as an int, so the input is cut at INT_MAX bytes before the
        // cast.
        input = input.substr(0, static_cast<std::size_t>(INT_MAX));
        // Recover mode keeps parsing malformed markup, errors and warnings stay silent, and NONET
        // forbids network loads.
        htmlDocPtr doc =
            htmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET | HTML_PARSE_COMPACT);
        if (doc) {
            if (xmlNode* root = xmlDocGetRootElement(doc)) text = renderDocument(root);
            xmlFreeDoc(doc);
        }
    }
    // The caller's html is always replaced: empty input or a failed parse leaves it empty.
    html = text;
    return text;
}

// Breaks are turned into "\n" before the labels are removed, so "机器发音\n" matches whatever breaks
// the page had. The result runs from the end of the first "历史记录" to the first "推广". A "推广" that
// comes before that marker gives nothing, even when a later one follows.
std::string ExtractExampleText(std::string_view page) {
    std::string text(page);
    HtmlToText(text);
    text = replaceAll(text, "\t", "");
    text = replaceAll(text, "\r\n", "\n");
    text = replaceAll(text, "机器发音\n", "");
    text = replaceAll(text, "\n查看更多\n", "");
    text = TidyLines(text);
    std::string_view start = "历史记录";
    std::size_t from = text.find(start);
    if (from == std::string::npos) return {};
    from += start.size();
    std::size_t to = text.find("推广");
    if (to == std::string::npos || to < from) return {};
    return text.substr(from, to - from);
}

}  // namespace wf
