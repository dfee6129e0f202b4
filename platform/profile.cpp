/*
 * Holds an INI file as a list of lines. Each line keeps its raw bytes and line ending, with its
 * section name, key and value decoded beside them for lookups. parse splits bytes into lines and
 * classify decodes each one; the editing methods change that list, and bytes() joins it back, so
 * untouched lines return byte for byte. Each profile* function loads the file afresh. Writes go
 * through profileEdit, which serializes them within the process, skips the rewrite when nothing
 * changed and saves with writeFileAtomically.
 */
#include "platform/profile.h"

#include <algorithm>
#include <mutex>

#include "platform/codec.h"
#include "platform/fileio.h"

namespace wf {
namespace {

// The UTF-8 byte order mark.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// '\n' is not stripped because parse has already split on it.
std::string_view trim(std::string_view text) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Only A–Z fold, so names with bytes of 0x80 or above match only byte for byte.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Pure ASCII reads the same in GB18030 and UTF-8, so classify copies it without decoding.
bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Example: "a\r\nb" gives the line "a" ending "\r\n" and the line "b" with no ending, and m_eol
// becomes "\r\n". Empty input gives no lines and keeps the default m_eol. The first ending seen
// becomes the one that new lines use.
ProfileDocument ProfileDocument::parse(std::string_view bytes) {
    ProfileDocument doc;
    // The mark belongs to the file, not to its first line, which an edit may remove.
    if (bytes.substr(0, kBom.size()) == kBom) {
        doc.m_utf8 = true;
        bytes.remove_prefix(kBom.size());
    }
    bool eolSeen = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        Line line;
        std::string_view text;
        if (nl == std::string_view::npos) {
            text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            text = bytes.substr(pos, nl - pos);
            // Only a '\r' directly before '\n' counts as part of the ending; any other '\r' stays
            // in the text.
            bool crlf = !text.empty() && text.back() == '\r';
            if (crlf) text.remove_suffix(1);
            line.eol = crlf ? std::string_view("\r\n") : std::string_view("\n");
            pos = nl + 1;
            if (!eolSeen) {
                doc.m_eol = line.eol;
                eolSeen = true;
            }
        }
        line.raw = std::string(text);
        doc.classify(line);
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

ProfileDocument ProfileDocument::load(const std::filesystem::path& path) {
    auto bytes = readFileBytes(path);
    return parse(bytes ? std::string_view(*bytes) : std::string_view());
}

std::optional<ProfileDocument> ProfileDocument::loadForEdit(const std::filesystem::path& path) {
    if (auto bytes = readFileBytes(path)) return parse(*bytes);
    std::error_code ec;
    // Only a file that is not there reads as empty: one that exists but cannot be read would
    // be replaced by the few lines of this edit.
    if (!std::filesystem::exists(path, ec) && !ec && !std::filesystem::is_symlink(path, ec)) {
        return ProfileDocument();
    }
    return std::nullopt;
}

// Non-ASCII text is decoded in the file's encoding. A line starting with '[' is a section named up
// to its first ']', or to the end of the line without one: "[ Words ] x" gives "Words". Otherwise
// the first '=' splits name from value: "k = a=b" gives "k" and "a=b". Any other line stays Other.
void ProfileDocument::classify(Line& line) const {
    std::string_view raw = line.raw;
    std::string decoded;
    if (isAsciiText(raw)) {
        decoded = std::string(raw);
    } else {
        decoded = m_utf8 ? sanitizeUtf8(raw) : decodeGb18030Lenient(raw);
    }
    std::string_view text = trim(decoded);
    if (!text.empty() && text.front() == '[') {
        text.remove_prefix(1);
        std::size_t close = text.find(']');
        line.kind = Kind::Section;
        line.name = std::string(trim(text.substr(0, close)));
        return;
    }
    std::size_t eq = text.find('=');
    if (eq != std::string_view::npos) {
        line.kind = Kind::Entry;
        line.name = std::string(trim(text.substr(0, eq)));
        line.value = std::string(trim(text.substr(eq + 1)));
    }
}

// New text is encoded like the file, takes the file's line ending and is classified, so that later
// lookups in the same document see it.
ProfileDocument::Line ProfileDocument::makeLine(std::string_view text) const {
    Line line;
    line.raw = encode(text);
    line.eol = m_eol;
    classify(line);
    return line;
}

std::string ProfileDocument::encode(std::string_view text) const {
    return m_utf8 ? std::string(text) : encodeGb18030(text);
}

// For the last section this is m_lines.size().
std::size_t ProfileDocument::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section) ++i;
    return i;
}

// Each header switches inSection, so a key in a later section of the same name is still found.
// Quotes are removed only in matching pairs: "'abc'" gives abc, while "\"a'" and a lone "\"" stay
// as they are.
std::optional<std::string> ProfileDocument::value(std::string_view section,
                                                  std::string_view key) const {
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section) {
            inSection = equalsIgnoringCase(line.name, section);
        } else if (inSection && line.kind == Kind::Entry && equalsIgnoringCase(line.name, key)) {
            std::string_view v = line.value;
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                v = v.substr(1, v.size() - 2);
            }
            return std::string(v);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ProfileDocument::sectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind != Kind::Section) continue;
        // The first spelling of a name is kept; a later "[WORDS]" after "[Words]" is dropped.
        bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return equalsIgnoringCase(n, line.name);
        });
        if (!known) names.push_back(line.name);
    }
    return names;
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    section = trim(section);
    key = trim(key);
    // A name that holds a line break, or a bracket or "=" where it would end the name, would be
    // read back as something else or inject lines; such names are refused.
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.front() == '[') {
        return false;
    }
    // Line breaks in the value become spaces ("a\nb" is written as "a b"), so a value can never
    // add a line.
    std::string cleanValue(value);
    std::replace_if(
        cleanValue.begin(), cleanValue.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    std::string entryText = std::string(key) + "=" + cleanValue;

    // The first matching key in any section of this name is replaced, keeping that line's own
    // ending; later duplicates are left alone.
    std::optional<std::size_t> firstHeader;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != Kind::Section || !equalsIgnoringCase(m_lines[i].name, section))
            continue;
        if (!firstHeader) firstHeader = i;
        std::size_t end = sectionEnd(i);
        for (std::size_t j = i + 1; j < end; ++j) {
            if (m_lines[j].kind == Kind::Entry && equalsIgnoringCase(m_lines[j].name, key)) {
                std::string eol = m_lines[j].eol;
                m_lines[j] = makeLine(entryText);
                m_lines[j].eol = eol;
                return true;
            }
        }
    }
    if (firstHeader) {
        std::size_t end = sectionEnd(*firstHeader);
        std::size_t insertAt = end;
        while (insertAt > *firstHeader + 1 && trim(m_lines[insertAt - 1].raw).empty()) --insertAt;
        Line line = makeLine(entryText);
        // When the line before the new one is the last line of the file and has no break, it takes
        // one and the new line takes none, so the file still ends without a break.
        if (m_lines[insertAt - 1].eol.empty()) {
            m_lines[insertAt - 1].eol = m_eol;
            line.eol.clear();
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
        return true;
    }
    // The last line gets an ending so the new header starts on a line of its own.
    if (!m_lines.empty() && m_lines.back().eol.empty()) m_lines.back().eol = m_eol;
    std::string header(section);
    header.insert(0, 1, '[');
    header += ']';
    m_lines.push_back(makeLine(header));
    m_lines.push_back(makeLine(entryText));
    return true;
}

// Every matching entry in every section of that name goes.
void ProfileDocument::removeKey(std::string_view section, std::string_view key) {
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    for (Line& line : m_lines) {
        if (line.kind == Kind::Section) inSection = equalsIgnoringCase(line.name, section);
        if (inSection && line.kind == Kind::Entry && equalsIgnoringCase(line.name, key)) continue;
        kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
}

// Lines before the first header are always kept; each section of that name goes, from its header
// up to the next header with another name.
void ProfileDocument::removeSection(std::string_view section) {
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    for (Line& line : m_lines) {
        if (line.kind == Kind::Section) inSection = equalsIgnoringCase(line.name, section);
        if (!inSection) kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
}

std::string ProfileDocument::bytes() const {
    std::string out;
    // The byte order mark comes back only for a file that had one.
    if (m_utf8) out = kBom;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += line.eol;
    }
    return out;
}

bool ProfileDocument::save(const std::filesystem::path& path) const {
    return writeFileAtomically(path, bytes());
}

std::optional<std::string> profileRead(const std::filesystem::path& file, std::string_view section,
                                       std::string_view key) {
    auto value = ProfileDocument::load(file).value(section, key);
    // The value is cut to fit the buffer less its terminating zero, measured in GB18030 bytes.
    if (value) *value = truncateToGb18030Bytes(*value, kProfileValueBuffer - 1);
    return value;
}

bool profileEdit(const std::filesystem::path& file,
                 const std::function<bool(ProfileDocument&)>& edit) {
    // Every edit in the process is a read, a change and a rewrite of the whole file: two that
    // overlapped would each write their own change over the other's.
    static std::mutex editing;
    std::lock_guard lock(editing);
    auto doc = ProfileDocument::loadForEdit(file);
    if (!doc) return false;
    // This snapshot lets an edit that changed nothing skip the rewrite; a missing file is still
    // saved, and so created.
    std::string before = doc->bytes();
    // An edit that returns false leaves the file unwritten.
    if (!edit(*doc)) return false;
    std::error_code ec;
    if (doc->bytes() == before && std::filesystem::exists(file, ec)) return true;
    return doc->save(file);
}

bool profileWrite(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  std::string_view value) {
    return profileEdit(file, [&](ProfileDocument& doc) {
        // An equal stored value leaves the document unchanged, so an existing file is not
        // rewritten.
        if (doc.value(section, key) == std::optional<std::string>(std::string(value))) return true;
        return doc.setValue(section, key, value);
    });
}

bool profileDeleteKey(const std::filesystem::path& file, std::string_view section,
                      std::string_view key) {
    std::error_code ec;
    // A file that is absent has nothing to delete, and the call must not create it; an error while
    // checking goes on to profileEdit, which refuses files it cannot read.
    if (!std::filesystem::exists(file, ec) && !ec) return true;
    return profileEdit(file, [&](ProfileDocument& doc) {
        doc.removeKey(section, key);
        return true;
    });
}

bool profileDeleteSection(const std::filesystem::path& file, std::string_view section) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return true;
    return profileEdit(file, [&](ProfileDocument& doc) {
        doc.removeSection(section);
        return true;
    });
}

std::vector<std::string> profileSectionNames(const std::filesystem::path& file) {
    std::vector<std::string> names = ProfileDocument::load(file).sectionNames();
    // The names come in one buffer, each closed by a zero, the list by another zero.
    std::size_t used = 1;
    std::size_t fit = 0;
    while (fit < names.size()) {
        std::size_t need = gb18030Length(names[fit]) + 1;
        if (used + need > kProfileSectionNamesBuffer) break;
        used += need;
        ++fit;
    }
    names.resize(fit);
    return names;
}

}  // namespace wf
