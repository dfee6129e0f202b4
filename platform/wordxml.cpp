/*
 * Reads word XML files from UTF-8 or GB18030 bytes into a pugixml document. It writes documents
 * and single elements back as GB18030 text with CR LF line ends and tab indentation. parseXml
 * picks the decoding from a byte order mark and the declared encoding, then decodes to UTF-8 for
 * the parser. It retries once after renaming an invalid root name and accepts only one root
 * element. The writers build UTF-8 with the helpers here and encode it at the end.
 */
#include "platform/wordxml.h"

#include <cstring>

#include "platform/codec.h"

namespace wf {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The encoding named in the XML declaration, lower-cased; empty when none is named.
std::string declaredEncoding(std::string_view bytes) {
    // Only a declaration at the very first byte counts; without "?>" the search runs over the
    // whole text.
    if (bytes.substr(0, 5) != "<?xml") return {};
    std::size_t end = bytes.find("?>");
    std::string_view decl = bytes.substr(0, end);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t quote = decl.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    std::size_t close = decl.find(decl[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    return lower(decl.substr(quote + 1, close - quote - 1));
}

void appendEscaped(std::string& out, const char* text) {
    for (;;) {
        // strcspn also stops at the terminating zero, which reaches the default case and ends the
        // loop.
        std::size_t plain = std::strcspn(text, "\"&'<>");
        out.append(text, plain);
        text += plain;
        switch (*text) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                return;
        }
        ++text;
    }
}

bool isText(const pugi::xml_node& child) {
    // Empty text nodes count as no text, so they neither make an element mixed nor keep it from
    // closing as "/>".
    return (child.type() == pugi::node_cdata || child.type() == pugi::node_pcdata) &&
           *child.value();
}

void appendText(std::string& out, const pugi::xml_node& child) {
    if (!isText(child)) return;
    if (child.type() == pugi::node_cdata) {
        out += "<![CDATA[";
        out += child.value();
        out += "]]>";
    } else {
        appendEscaped(out, child.value());
    }
}

// Leaves the tag open, so the caller adds ">" or "/>"; attribute values always get double quotes,
// and escaping turns any double quote inside them into &quot;.
void writeStartTag(const pugi::xml_node& node, std::string& out) {
    out += '<';
    appendEscaped(out, node.name());
    for (const pugi::xml_attribute& attr : node.attributes()) {
        out += ' ';
        appendEscaped(out, attr.name());
        out += "=\"";
        appendEscaped(out, attr.value());
        out += '"';
    }
}

void writeEndTag(const pugi::xml_node& node, std::string& out) {
    out += "</";
    appendEscaped(out, node.name());
    out += '>';
}

// An element whose text and child elements are mixed is written on one line, as it is, since
// line breaks and indentation between its children would change its text.
void writeInline(const pugi::xml_node& node, std::string& out) {
    writeStartTag(node, out);
    // tagEnd marks where ">" went, so an element that turns out empty is cut back and closed as
    // "/>".
    std::size_t tagEnd = out.size();
    out += '>';
    bool empty = true;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element) {
            writeInline(child, out);
            empty = false;
        } else if (isText(child)) {
            appendText(out, child);
            empty = false;
        }
    }
    if (empty) {
        out.resize(tagEnd);
        out += "/>";
        return;
    }
    writeEndTag(node, out);
}

void writeElement(const pugi::xml_node& node, int depth, std::string& out) {
    // Every element starts on its own line at its depth, so the root is set apart from the
    // declaration by CR LF alone.
    out += "\r\n";
    out.append(static_cast<std::size_t>(depth), '\t');
    bool hasElements = false;
    bool hasText = false;
    // Only element and non-empty text children are looked at; other node kinds are written by
    // neither layout.
    for (const pugi::xml_node& child : node.children()) {
        hasElements = hasElements || child.type() == pugi::node_element;
        hasText = hasText || isText(child);
    }
    // An element holding only elements is indented child by child and closed on its own line. One
    // holding only text keeps that text unchanged. One with neither closes as "/>".
    if (hasElements && hasText) {
        writeInline(node, out);
        return;
    }
    writeStartTag(node, out);
    if (hasElements) {
        out += '>';
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() == pugi::node_element) writeElement(child, depth + 1, out);
        }
        out += "\r\n";
        out.append(static_cast<std::size_t>(depth), '\t');
        writeEndTag(node, out);
    } else if (hasText) {
        out += '>';
        for (const pugi::xml_node& child : node.children()) appendText(out, child);
        writeEndTag(node, out);
    } else {
        out += "/>";
    }
}

bool isNameStart(unsigned char c) {
    // Bytes from 0x80 up are accepted, so every byte of a multibyte UTF-8 character passes and
    // names in Chinese stay as they are.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

namespace {

// Older word files name their root element after the list exactly as it is written, blanks
// and "&" included, which XML does not allow. When the root's start tag (a bare name) and the
// document's last end tag agree, both are renamed as a name is for writing.
bool repairRootName(std::string& text) {
    // Skips "<?" and "<!" constructs to reach the first start tag.
    std::size_t open = 0;
    for (;;) {
        open = text.find('<', open);
        if (open == std::string::npos || open + 1 >= text.size()) return false;
        char next = text[open + 1];
        if (next != '?' && next != '!') break;
        open = text.find('>', open);
        if (open == std::string::npos) return false;
    }
    std::size_t close = text.find('>', open);
    if (close == std::string::npos) return false;
    std::string name = text.substr(open + 1, close - open - 1);
    // Only a bare name qualifies: no "=", quotes or "/", and at least one blank or "&".
    if (name.empty() || name.find_first_of("=<\"'/") != std::string::npos ||
        name.find_first_of(" &") == std::string::npos) {
        return false;
    }
    std::string endTag = "</" + name + ">";
    std::size_t end = text.rfind(endTag);
    // The end tag must be the last thing in the text, trailing whitespace aside, and lie after the
    // start tag.
    if (end == std::string::npos || end < close ||
        text.find_first_not_of(" \t\r\n", end + endTag.size()) != std::string::npos) {
        return false;
    }
    std::string fixed = xmlElementName(name);
    // The end tag is replaced first because it lies after the start tag, so the start tag's offset
    // stays valid; "<my list & words>" becomes "<my_list___words>".
    text.replace(end, endTag.size(), "</" + fixed + ">");
    text.replace(open + 1, name.size(), fixed);
    return true;
}

}  // namespace

XmlParseResult parseXml(std::string_view bytes, pugi::xml_document& doc) {
    XmlParseResult result;
    doc.reset();
    // The parser would stop at a zero byte and silently drop the rest of the file.
    if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        result.error = "a zero byte at byte " + std::to_string(nul);
        return result;
    }
    std::string text;
    // A byte order mark requires UTF-8, so a declaration naming anything else is an error; the
    // reported offset counts the mark too, so it is the file's.
    if (bytes.substr(0, kBom.size()) == kBom) {
        bytes.remove_prefix(kBom.size());
        std::string named = declaredEncoding(bytes);
        if (!named.empty() && named != "utf-8" && named != "utf8") {
            result.error = "the file has a UTF-8 byte order mark but declares " + named;
            return result;
        }
        if (auto bad = firstInvalidUtf8(bytes)) {
            result.error = "invalid UTF-8 at byte " + std::to_string(*bad + kBom.size());
            return result;
        }
        text = std::string(bytes);
    } else {
        std::string named = declaredEncoding(bytes);
        if (named == "utf-8" || named == "utf8") {
            if (auto bad = firstInvalidUtf8(bytes)) {
                result.error = "invalid UTF-8 at byte " + std::to_string(*bad);
                return result;
            }
            text = std::string(bytes);
        } else if (named.empty() || named == "gb18030" || named == "gbk" || named == "gb2312" ||
                   named == "cp936" || named == "windows-936") {
            DecodeResult decoded = decodeGb18030(bytes);
            if (!decoded.ok()) {
                result.error =
                    "bytes that are not GB18030 at byte " + std::to_string(*decoded.badOffset);
                return result;
            }
            text = std::move(decoded.text);
            result.gb18030 = true;
        } else {
            result.error = "unsupported encoding " + named;
            return result;
        }
    }
    pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default & ~pugi::parse_eol, pugi::encoding_utf8);
    // Only a failed parse tries the repair. Error offsets count bytes of the UTF-8 text given to
    // the parser.
    if (!parsed && repairRootName(text)) {
        parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_eol,
                                 pugi::encoding_utf8);
    }
    if (!parsed) {
        result.error =
            std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
        doc.reset();
        return result;
    }
    // Everything outside one root element would be lost or misplaced by any later write.
    int roots = 0;
    for (const pugi::xml_node& top : doc.children()) {
        if (top.type() == pugi::node_element) {
            ++roots;
        } else if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) {
            // Text at the top level forces the count past one, so it is reported like a second
            // root.
            roots = 2;
        }
    }
    if (roots != 1) {
        result.error = roots == 0 ? "the document has no root element"
                                  : "the document has text or elements beside its root element";
        doc.reset();
        return result;
    }
    result.ok = true;
    return result;
}

std::string writeXml(const pugi::xml_document& doc) {
    std::string out(kXmlDeclaration);
    out.reserve(1 << 16);
    if (pugi::xml_node root = doc.document_element()) writeElement(root, 0, out);
    return encodeGb18030(out);
}

std::string writeXmlElement(const pugi::xml_node& element, int depth) {
    std::string out;
    // Starts with CR LF and depth tabs, matching the element's layout inside a whole document.
    writeElement(element, depth, out);
    return encodeGb18030(out);
}

std::string xmlEndTag(const pugi::xml_node& element) {
    std::string out;
    writeEndTag(element, out);
    return encodeGb18030(out);
}

std::string elementText(const pugi::xml_node& element) {
    // A single text child is returned directly; otherwise the direct text and CDATA children are
    // joined in order, and text inside child elements is left out.
    pugi::xml_node first = element.first_child();
    if (first && !first.next_sibling() &&
        (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
        return first.value();
    }
    std::string text;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return text;
}

void setElementValue(pugi::xml_node element, std::string_view value, bool cdata) {
    // Only text and CDATA children are removed; child elements stay. next is read before the
    // removal, since a removed node can no longer be followed.
    for (pugi::xml_node child = element.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            element.remove_child(child);
        child = next;
    }
    // An empty value leaves the element without text, which the writer closes as "/>" when nothing
    // else is inside.
    if (value.empty()) return;
    if (!cdata) {
        element.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
        return;
    }
    // "]]>" would end the section: end it after "]]" and carry ">" into the next one.
    std::size_t pos = 0;
    while (pos <= value.size()) {
        std::size_t cut = value.find("]]>", pos);
        // end keeps "]]" in this section so ">" starts the next: "a]]>b" becomes the sections
        // "a]]" and ">b".
        std::size_t end = cut == std::string_view::npos ? value.size() : cut + 2;
        element.append_child(pugi::node_cdata)
            .set_value(std::string(value.substr(pos, end - pos)).c_str());
        if (cut == std::string_view::npos) break;
        pos = end;
    }
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, std::string(text).c_str());
    return out;
}

std::string xmlElementName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    // Every byte that cannot appear in a name becomes "_", and "_" goes in front when the first
    // byte cannot start one: "1st" gives "_1st", "a b&c" gives "a_b_c".
    for (char c : name) out += isNameChar(static_cast<unsigned char>(c)) ? c : '_';
    if (out.empty() || !isNameStart(static_cast<unsigned char>(out.front())))
        out.insert(out.begin(), '_');
    // "xml" in any case is reserved at the start of a name, but parsers accept it; keep it.
    return out;
}

}  // namespace wf
