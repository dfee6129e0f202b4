/*
 * Reads, appends to and rewrites XML word files of study records and collections. WordDocument
 * holds a parsed document; when the source was GB18030 it also keeps the original bytes and how
 * many elements the root had, so bytes() can return the file unchanged with only the new elements
 * spliced in before the root's end tag. It writes the whole document again after a removal or
 * count change, or when the tail does not match. openForAppend opens an existing file, or sets an
 * unreadable one aside and starts a fresh document; appendWordEntry and collectWord add one entry
 * and save through writeFileAtomically, telling the user through the Notifier when something
 * fails. readWordFile sorts read failures into kinds, and loadWordFile keeps only entries that
 * have both en and ch.
 */
#include "vocab/wordfile.h"

#include <cstring>
#include <system_error>

#include "home/programfolder.h"
#include "platform/fileio.h"
#include "platform/wordxml.h"

namespace wf {
namespace {

// Only element children count; appendEntryElement uses this to find a name not yet taken.
bool hasElementNamed(const pugi::xml_node& parent, const std::string& name) {
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() == pugi::node_element && name == child.name()) return true;
    }
    return false;
}

// The element is created even when value is empty, so every field of an entry is always present.
void appendCdata(pugi::xml_node parent, const char* name, std::string_view value) {
    setElementValue(parent.append_child(name), value, true);
}

// Keeps an unreadable file out of the way so that a new document can take its place.
bool setAsideUnreadable(const std::filesystem::path& path, const std::string& reason,
                        const LocalTime& when, Notifier& notifier) {
    // When the file cannot be kept aside, false makes openForAppend give up, so no new document is
    // saved over the unreadable file.
    auto kept = keepUnreadableFile(path, fileStamp(when));
    if (!kept) {
        notifier.notify(
            "单词文件 " + path.filename().string() + " 无法读取，也无法另存，这次的记录没有保存。",
            Icon::Error);
        return false;
    }
    notifier.notify("单词文件 " + path.filename().string() + " 无法读取（" + reason +
                        "），已原样保留为 " + kept->filename().string() +
                        "，新的记录将写入新文件。",
                    Icon::Warning);
    return true;
}

}  // namespace

std::optional<WordDocument> openForAppend(const std::filesystem::path& path,
                                          std::string_view className, const LocalTime& when,
                                          Notifier& notifier) {
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made shows up later as a failed save.
    std::filesystem::create_directories(path.parent_path(), ec);
    // An error while checking counts as no file, and a new document is started.
    if (std::filesystem::exists(path, ec)) {
        std::string why;
        if (auto doc = WordDocument::open(path, &why)) return doc;
        // Once the file has been moved away, the blank document returned below can be saved at the
        // same path without losing the old data.
        if (!setAsideUnreadable(path, why, when, notifier)) return std::nullopt;
    }
    return WordDocument(className);
}

// Trailing zero parts are dropped: 9:30:00 gives "9时30分" after the date, 9:00:00 gives "9时", and
// 0:00:00 gives only the date. A nonzero second keeps zero hours and minutes, so 0:00:05 gives
// "0时0分5秒".
std::string entryTimestamp(const LocalTime& t) {
    std::string stamp = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" +
                        std::to_string(t.day) + "日";
    if (t.second != 0) {
        stamp += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
                 std::to_string(t.second) + "秒";
    } else if (t.minute != 0) {
        stamp += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
    } else if (t.hour != 0) {
        stamp += std::to_string(t.hour) + "时";
    }
    return stamp;
}

// The root name passes through xmlElementName, so a class name that XML cannot take as a name
// still gives a readable document.
WordDocument::WordDocument(std::string_view rootName) {
    m_doc->append_child(xmlElementName(rootName).c_str());
}

std::optional<WordDocument> WordDocument::open(const std::filesystem::path& path,
                                               std::string* error) {
    auto bytes = readFileBytes(path);
    if (!bytes) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return parse(std::move(*bytes), error);
}

// Only GB18030 sources keep their bytes; for any other source m_source stays empty, the tail check
// in bytes() fails, and the document is always written whole.
std::optional<WordDocument> WordDocument::parse(std::string bytes, std::string* error) {
    WordDocument doc;
    XmlParseResult result = parseXml(bytes, *doc.m_doc);
    if (!result.ok) {
        if (error) *error = result.error;
        return std::nullopt;
    }
    if (result.gb18030) {
        doc.m_source = std::move(bytes);
        // The element count at parse time marks where appended entries begin.
        for (const pugi::xml_node& child : doc.m_doc->document_element().children()) {
            if (child.type() == pugi::node_element) ++doc.m_sourceEntries;
        }
    }
    return doc;
}

WordList WordDocument::entries() const {
    WordList list;
    pugi::xml_node root = m_doc->document_element();
    // Children are visited one by one rather than looked up by name, so that entries that
    // share a name (written elsewhere within one second) all count.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        // One pass over the entry's children; the first child of each name counts.
        pugi::xml_node en, ch, mp3, wc, sentence;
        for (const pugi::xml_node& field : child.children()) {
            const char* name = field.name();
            pugi::xml_node* slot = std::strcmp(name, "en") == 0         ? &en
                                   : std::strcmp(name, "ch") == 0       ? &ch
                                   : std::strcmp(name, "mp3") == 0      ? &mp3
                                   : std::strcmp(name, "wc") == 0       ? &wc
                                   : std::strcmp(name, "sentence") == 0 ? &sentence
                                                                        : nullptr;
            if (slot && !*slot && field.type() == pugi::node_element) *slot = field;
        }
        // Entries lacking en or ch are skipped; the other fields may be absent.
        if (!en || !ch) continue;
        WordEntry entry;
        entry.en = elementText(en);
        entry.ch = elementText(ch);
        entry.mp3 = elementText(mp3);
        entry.wc = elementText(wc);
        entry.sentence = elementText(sentence);
        // A missing num attribute gives an empty string, as pugixml returns for an absent
        // attribute.
        entry.num = en.attribute("num").value();
        entry.entryName = child.name();
        list.push_back(std::move(entry));
    }
    return list;
}

pugi::xml_node WordDocument::appendEntryElement(const LocalTime& when, std::string& name) {
    pugi::xml_node root = m_doc->document_element();
    std::string base = "Words" + entryTimestamp(when);
    name = base;
    // Entries made within the same second get suffixes: the first takes the base name, the next
    // base_2, then base_3.
    for (int n = 2; hasElementNamed(root, name); ++n) name = base + "_" + std::to_string(n);
    return root.append_child(name.c_str());
}

std::string WordDocument::appendStudyEntry(const WordEntry& word, const LocalTime& when) {
    std::string name;
    pugi::xml_node entry = appendEntryElement(when, name);
    // Study entries write wc, ch, mp3, en and sentence in this order, and en carries num.
    appendCdata(entry, "wc", word.wc);
    appendCdata(entry, "ch", word.ch);
    appendCdata(entry, "mp3", word.mp3);
    pugi::xml_node en = entry.append_child("en");
    setElementValue(en, word.en, true);
    appendCdata(entry, "sentence", word.sentence);
    en.append_attribute("num") = word.num.c_str();
    return name;
}

std::string WordDocument::appendCollectionEntry(const WordEntry& word, const LocalTime& when) {
    std::string name;
    pugi::xml_node entry = appendEntryElement(when, name);
    appendCdata(entry, "mp3", word.mp3);
    appendCdata(entry, "wc", word.wc);
    appendCdata(entry, "ch", word.ch);
    appendCdata(entry, "sentence", word.sentence);
    // Collection entries store en as plain text, with no num attribute, and the field order
    // differs from study entries.
    setElementValue(entry.append_child("en"), word.en, false);
    return name;
}

// The position counts every element child, including ones without en or ch, so the returned values
// index the same sequence that removeElement and setReviewCount walk. For elements A(en, ch), B(en
// only) and C(en, ch) the result is {0, 2}.
std::vector<std::size_t> WordDocument::elementPositions() const {
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (const pugi::xml_node& child : m_doc->document_element().children()) {
        if (child.type() != pugi::node_element) continue;
        if (child.child("en") && child.child("ch")) positions.push_back(position);
        ++position;
    }
    return positions;
}

bool WordDocument::removeElement(std::size_t position) {
    pugi::xml_node root = m_doc->document_element();
    std::size_t index = 0;
    for (pugi::xml_node child : root.children()) {
        // Because of short-circuiting, index grows only on element nodes, which matches the
        // counting in elementPositions.
        if (child.type() != pugi::node_element || index++ != position) continue;
        if (!root.remove_child(child)) return false;
        // A removal shifts the source elements, so m_changed makes bytes() rewrite the whole
        // document.
        m_changed = true;
        return true;
    }
    return false;
}

bool WordDocument::setReviewCount(std::size_t position, std::string_view num) {
    pugi::xml_node root = m_doc->document_element();
    std::size_t index = 0;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element || index++ != position) continue;
        pugi::xml_node en = child.child("en");
        if (!en) return false;
        pugi::xml_attribute attr = en.attribute("num");
        // An en without num gets the attribute added rather than the call failing.
        if (!attr) attr = en.append_attribute("num");
        attr.set_value(std::string(num).c_str());
        m_changed = true;
        return true;
    }
    return false;
}

std::string WordDocument::bytes() const {
    // A file in this layout ends with a line break and the root's end tag; what was appended
    // goes in front of them and the rest of the file stays as it was.
    pugi::xml_node root = m_doc->document_element();
    std::string tail = "\r\n" + xmlEndTag(root);
    // Full rewrite: the document was changed in place, was not GB18030 (empty source), or does not
    // end with CRLF and the end tag.
    if (m_changed || m_source.size() < tail.size() ||
        m_source.compare(m_source.size() - tail.size(), tail.size(), tail) != 0) {
        return writeXml(*m_doc);
    }
    // For a source ending "...\r\n</root>", everything before "\r\n</root>" stays byte for byte,
    // each element past the first m_sourceEntries is written at depth 1, and the tail is put back.
    std::string out = m_source.substr(0, m_source.size() - tail.size());
    std::size_t index = 0;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() == pugi::node_element && index++ >= m_sourceEntries)
            out += writeXmlElement(child, 1);
    }
    out += tail;
    return out;
}

bool WordDocument::save(const std::filesystem::path& path) const {
    return writeFileAtomically(path, bytes());
}

WordFileRead readWordFile(const std::filesystem::path& path) {
    WordFileRead read;
    std::error_code ec;
    // An error from the check is reported as Missing as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        read.error = WordFileError::Missing;
        read.detail = "no such file: " + path.string();
        return read;
    }
    auto bytes = readFileBytes(path);
    if (!bytes) {
        read.error = WordFileError::CannotRead;
        read.detail = "cannot read " + path.string();
        return read;
    }
    std::string why;
    auto doc = WordDocument::parse(std::move(*bytes), &why);
    if (!doc) {
        read.error = WordFileError::Unreadable;
        read.detail = path.string() + ": " + why;
        return read;
    }
    read.words = doc->entries();
    // A file that parses but has no entry with both en and ch still fails, as NoWords.
    if (read.words.empty()) {
        read.error = WordFileError::NoWords;
        read.detail = path.string() + ": no entry with both en and ch";
    }
    return read;
}

bool loadWordFile(const std::filesystem::path& path, WordList& list, Notifier& notifier) {
    WordFileRead read = readWordFile(path);
    // NoWords is not in this test: it falls through, empties list, and gets the same message
    // below.
    if (read.error == WordFileError::Missing || read.error == WordFileError::CannotRead ||
        read.error == WordFileError::Unreadable) {
        notifier.notify(kWordFormatMessage, Icon::Warning);
        return false;
    }
    list = std::move(read.words);
    if (list.empty()) notifier.notify(kWordFormatMessage, Icon::Warning);
    return !list.empty();
}

bool appendWordEntry(const std::filesystem::path& path, std::string_view className,
                     const WordEntry& word, const LocalTime& when, Notifier& notifier) {
    auto doc = openForAppend(path, className, when, notifier);
    if (!doc) return false;  // the user was told
    doc->appendStudyEntry(word, when);
    // The user is only told on failure; success is silent, unlike collectWord.
    if (doc->save(path)) return true;
    notifier.notify(
        "单词 " + word.en + " 没能写入 " + path.filename().string() +
            "（文件或文件夹不可写，或磁盘已满），这个单词还没有记下。请检查后再试一次。",
        Icon::Error);
    return false;
}

std::filesystem::path collectionFilePath(std::string_view className) {
    // The collection folder is one of the program's own folders in school/; the file name is
    // matched ignoring letter case.
    return entryIgnoringCase(schoolFolder() / "collection", std::string(className) + ".xml");
}

bool collectWord(std::string_view className, const WordEntry& word, const LocalTime& when,
                 Notifier& notifier) {
    std::filesystem::path path = collectionFilePath(className);
    auto doc = openForAppend(path, className, when, notifier);
    if (!doc) {
        // openForAppend may already have shown its own message, so the user can see two messages
        // here.
        notifier.notify(" 收藏失败！", Icon::Warning);
        return false;
    }
    doc->appendCollectionEntry(word, when);
    bool saved = doc->save(path);
    if (saved) {
        notifier.confirm("收藏成功");
    } else {
        notifier.notify(" 收藏失败！", Icon::Warning);
    }
    return saved;
}

}  // namespace wf
