/*
 * Reads the reference files under data/ into tables, each through readRecords, which parses one
 * file into two-field records.
 */
#include "vocab/referencedata.h"

#include "home/programfolder.h"
#include "platform/codec.h"
#include "platform/fileio.h"

namespace wf {
namespace {

std::vector<ReferenceRecord> readRecords(const char* name, bool* exists = nullptr) {
    auto bytes = readFileBytes(dataFile(name));
    // exists tells a missing file from an empty one; only loadMixedLibrary asks for it.
    if (exists) *exists = bytes.has_value();
    if (!bytes) return {};
    return parseReferenceRecords(*bytes);
}

}  // namespace

std::vector<WordListSource> loadWordLists() {
    std::vector<WordListSource> lists;
    for (ReferenceRecord& r : readRecords("address.dat")) {
        lists.push_back({std::move(r.field1), std::move(r.field2)});
    }
    return lists;
}

std::vector<WordClass> loadWordClasses(Notifier& notifier) {
    std::vector<WordClass> classes;
    for (ReferenceRecord& r : readRecords("word class.dat")) {
        classes.push_back({std::move(r.field1), std::move(r.field2)});
    }
    // This notice fires for a missing file and for a file with no records alike.
    if (classes.empty()) notifier.notify("词类数据丢失", Icon::Information);
    return classes;
}

WordList loadMixedLibrary(Notifier& notifier) {
    bool exists = false;
    std::vector<ReferenceRecord> records = readRecords("tt.dat", &exists);
    // Only a missing file is reported; a file that exists but holds no records gives an empty
    // library silently.
    if (!exists) notifier.notify("混合词库丢失", Icon::Information);
    WordList library;
    library.reserve(records.size());
    for (ReferenceRecord& r : records) {
        WordEntry entry;
        entry.en = std::move(r.field1);
        entry.ch = std::move(r.field2);
        library.push_back(std::move(entry));
    }
    return library;
}

}  // namespace wf
