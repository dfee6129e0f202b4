/*
 * Builds a zipped flashcard package from a word list: a serialized in-memory SQLite collection
 * named collection.anki2, one numbered entry per MP3 recording, and a media map from those numbers
 * to file names. learnerDeck gathers the input (the learner's words, optional review answers and
 * deck.fsrs) into an AnkiDeck, and writeAnkiPackage consumes it. The writer removes duplicate
 * words, replays each word's answers through deck.fsrs to get its current schedule, and inserts
 * notes, cards and revlog rows. It then writes the single col row that holds the note type, decks
 * and options as JSON, serializes the database and commits the archive. Every id and guid comes
 * from a SHA-256 digest of a separator-joined key, so exporting the same list again gives the same
 * ids.
 */
#include "transfer/ankipackage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/codec.h"
#include "platform/digest.h"
#include "platform/fileio.h"
#include "study/schedule.h"
#include "study/studycycle.h"
#include "transfer/archivewriter.h"
#include "transfer/sqliteapi.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::ordered_json;

// Used both as the note type's name and as part of the note type's id key, so changing it changes
// that id.
constexpr const char* kNoteTypeName = "Wordfern";
// The order sets each field's ord and the order of the \x1f-joined flds column; the card templates
// and the req entries refer to fields by these positions.
constexpr const char* kFieldNames[] = {"English",   "Phonetic", "Chinese",
                                       "WordClass", "Example",  "Audio"};
// Id of the Default deck written into the decks JSON, which the format expects to exist next to
// the exported deck.
constexpr std::int64_t kDefaultDeckId = 1;
// Ids are milliseconds in the formats's own use; ours lie in a past span so that no importer
// takes them for cards made in the future: 2001-09 plus up to about 15 years.
constexpr std::int64_t kIdBase = 1'000'000'000'000;
// Ids fall in [kIdBase, kIdBase + kIdSpan); the note type and deck ids are shifted up by one span
// so they never collide with note or card ids.
constexpr std::uint64_t kIdSpan = 500'000'000'000;
// Written as the factor of every reviewed card and every revlog row; new cards get 0 instead.
constexpr int kStartingEase = 2500;  // permille; the memory decides the intervals
// Upper bound, in milliseconds, on the answer time stored per revlog row.
constexpr std::int64_t kMaxAnswerMs = 60000;

// Creates the five tables and the indexes of the collection layout; the INSERT statements below
// depend on this column order.
constexpr const char* kSchema = R"sql(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null,
  factor integer not null, time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn on notes (usn);
CREATE INDEX ix_cards_usn on cards (usn);
CREATE INDEX ix_revlog_usn on revlog (usn);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_cards_sched on cards (did, queue, due);
CREATE INDEX ix_revlog_cid on revlog (cid);
CREATE INDEX ix_notes_csum on notes (csum);
)sql";

// Styling shared by both card templates; the template divs use these class names.
constexpr const char* kCss =
    ".card { font-family: \"WenQuanYi Micro Hei\", \"Noto Sans CJK SC\", sans-serif;"
    " font-size: 22px; text-align: center; color: #222; background: #fff; }\n"
    ".word { font-size: 42px; font-weight: bold; margin-top: 12px; }\n"
    ".phonetic { font-size: 22px; color: #666; margin: 6px 0 12px; }\n"
    ".meaning { font-size: 28px; margin: 12px 0; }\n"
    ".wordclass { font-size: 18px; color: #2a6f97; }\n"
    ".example { font-size: 18px; text-align: left; margin-top: 16px; color: #444; }\n";

// Front of the English-to-Chinese card: the word, its phonetic and the audio tag.
constexpr const char* kEnglishFront =
    "<div class=\"word\">{{English}}</div>\n<div class=\"phonetic\">{{Phonetic}}</div>\n{{Audio}}";
// {{FrontSide}} repeats the front above the answer divider.
constexpr const char* kEnglishBack =
    "{{FrontSide}}\n<hr id=answer>\n<div class=\"meaning\">{{Chinese}}</div>\n"
    "<div class=\"wordclass\">{{WordClass}}</div>\n<div class=\"example\">{{Example}}</div>";
// Front of the reverse card, which shows only the meaning and word class.
constexpr const char* kChineseFront =
    "<div class=\"meaning\">{{Chinese}}</div>\n<div class=\"wordclass\">{{WordClass}}</div>";
// The audio is on the back here, so playing it does not give away the answer.
constexpr const char* kChineseBack =
    "{{FrontSide}}\n<hr id=answer>\n<div class=\"word\">{{English}}</div>\n"
    "<div class=\"phonetic\">{{Phonetic}}</div>\n{{Audio}}\n"
    "<div class=\"example\">{{Example}}</div>";

// Takes the first 16 hex digits (64 bits) of the SHA-256 digest as an unsigned number, which
// always fits in std::uint64_t.
std::uint64_t digestNumber(std::string_view text) {
    const std::string hex = sha256Hex(text);
    return std::stoull(hex.substr(0, 16), nullptr, 16);
}

// Joins the parts with \x1f, so ("note", "ab", "c") and ("note", "a", "bc") give different keys
// and therefore different digests.
std::string identity(std::string_view kind, std::string_view list, std::string_view word) {
    std::string key = "wordfern\x1f";
    key += kind;
    key += '\x1f';
    key += list;
    key += '\x1f';
    key += word;
    return key;
}

// Folds a digest into the id span; for example 1,234,567,890,123 % 500,000,000,000 =
// 234,567,890,123, giving the id 1,234,567,890,123.
std::int64_t idIn(std::uint64_t number) {
    return kIdBase + static_cast<std::int64_t>(number % kIdSpan);
}

// The note type and the deck get fixed ids of their own, outside the notes' span.
std::int64_t noteTypeId() {
    // The list and word parts are empty, so every export gets the same note type id.
    return idIn(digestNumber(identity("notetype", "", kNoteTypeName))) + kIdSpan;
}
// Keyed by the raw list name, not the sanitized display name, so an empty name still gets an id of
// its own.
std::int64_t deckIdOf(std::string_view list) {
    return idIn(digestNumber(identity("deck", list, ""))) + kIdSpan;
}

// A field's text as the cards show it: HTML, with line breaks kept.
std::string fieldHtml(std::string_view text) {
    // Escapes &, <, > and " so word text cannot be taken as markup by the card templates.
    std::string out;
    const std::string clean = sanitizeUtf8(text);
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // A \x1f inside the text would split the joined flds column into extra fields, so it
            // becomes a space.
            case '\x1f':
                out += ' ';
                break;  // the field separator
            // A \r\n pair becomes one <br> by skipping the \n; a lone \r also gives one <br>, so
            // "a\r\nb" and "a\rb" both give "a<br>b".
            case '\r':
                if (i + 1 < clean.size() && clean[i + 1] == '\n') ++i;
                out += "<br>";
                break;
            case '\n':
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The first field without markup, as the importer compares notes: its first eight hex digits of
// SHA-1 as a number.
std::int64_t fieldChecksum(std::string_view plain) {
    // Eight hex digits are at most 0xffffffff, so the value fits in std::stoul's result and in the
    // int64 column.
    return static_cast<std::int64_t>(std::stoul(sha1Hex(plain).substr(0, 8), nullptr, 16));
}

// Builds the note type JSON: six fields and two templates whose ords 0 and 1 match the two cards
// inserted for each note; sortf 0 sorts by the English field.
Json noteType(std::int64_t id, std::int64_t deckId, std::int64_t mod) {
    Json fields = Json::array();
    int ord = 0;
    for (const char* name : kFieldNames) {
        fields.push_back({{"name", name},
                          {"ord", ord++},
                          {"sticky", false},
                          {"rtl", false},
                          {"font", "Arial"},
                          {"size", 20},
                          {"media", Json::array()}});
    }
    // bqfmt and bafmt stay empty, so the browser uses the normal question and answer formats.
    auto templ = [](const char* name, int ord, const char* front, const char* back) {
        return Json{{"name", name},   {"ord", ord},  {"qfmt", front}, {"afmt", back},
                    {"did", nullptr}, {"bqfmt", ""}, {"bafmt", ""}};
    };
    return Json{{"id", id},
                {"name", kNoteTypeName},
                {"type", 0},
                {"mod", mod},
                {"usn", 0},
                {"sortf", 0},
                {"did", deckId},
                {"tmpls", Json::array({templ("英译中", 0, kEnglishFront, kEnglishBack),
                                       templ("中译英", 1, kChineseFront, kChineseBack)})},
                {"flds", fields},
                {"css", kCss},
                {"latexPre",
                 "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n"
                 "\\usepackage[utf8]{inputenc}\n\\usepackage{amssymb,amsmath}\n"
                 "\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n\\begin{document}\n"},
                {"latexPost", "\\end{document}"},
                {"latexsvg", false},
                // Card 1 needs English, card 2 Chinese.
                {"req", Json::array({Json::array({0, "any", Json::array({0})}),
                                     Json::array({1, "any", Json::array({2})})})},
                {"tags", Json::array()},
                {"vers", Json::array()}};
}

// A normal deck (dyn 0) whose conf 1 points to the single options group built by deckOptions.
Json deckJson(std::int64_t id, const std::string& name, std::int64_t mod) {
    return Json{{"id", id},           {"name", name},
                {"mod", mod},         {"usn", 0},
                {"lrnToday", {0, 0}}, {"revToday", {0, 0}},
                {"newToday", {0, 0}}, {"timeToday", {0, 0}},
                {"collapsed", false}, {"browserCollapsed", false},
                {"desc", ""},         {"dyn", 0},
                {"conf", 1},          {"extendNew", 0},
                {"extendRev", 0}};
}

// A single options group, keyed "1" to match each deck's conf; only the maximum interval comes
// from the caller's settings.
Json deckOptions(int maxInterval) {
    return Json{
        {"1",
         {{"id", 1},
          {"name", "Default"},
          {"mod", 0},
          {"usn", 0},
          {"maxTaken", 60},
          {"autoplay", true},
          {"timer", 0},
          {"replayq", true},
          {"dyn", false},
          {"new",
           {{"bury", false},
            {"delays", {1, 10}},
            {"initialFactor", kStartingEase},
            {"ints", {1, 4, 0}},
            {"order", 1},
            {"perDay", 20}}},
          {"lapse",
           {{"delays", {10}}, {"leechAction", 1}, {"leechFails", 8}, {"minInt", 1}, {"mult", 0}}},
          {"rev",
           {{"bury", false},
            {"ease4", 1.3},
            {"ivlFct", 1},
            {"maxIvl", maxInterval},
            {"perDay", 200},
            {"hardFactor", 1.2}}}}}};
}

// Compact output; invalid UTF-8 is replaced instead of making dump throw in the middle of an
// export.
std::string jsonText(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A prepared statement, finalised when it goes.
class Statement {
  public:
    // If preparing fails, m_statement stays null and ready() reports it; callers check ready()
    // before binding.
    Statement(sqlite3* db, const char* sql) {
        sqlite().prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite().finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ready() const { return m_statement != nullptr; }
    // Returns *this so binds can be chained; positions are the 1-based ?N parameters.
    Statement& bind(int at, std::int64_t value) {
        sqlite().bind_int64(m_statement, at, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as the guid string may be
    // bound.
    Statement& bind(int at, const std::string& text) {
        sqlite().bind_text(m_statement, at, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True only when the step finishes with SQLITE_DONE; reset and clear_bindings let the same
    // statement insert the next row.
    bool run() {
        const bool done = sqlite().step(m_statement) == SQLITE_DONE;
        sqlite().reset(m_statement);
        sqlite().clear_bindings(m_statement);
        return done;
    }

  private:
    sqlite3_stmt* m_statement = nullptr;
};

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// A recording the package may carry: inside the program folder (links resolved), no larger
// than a recording is, and MP3.
std::optional<std::string> recordingBytes(const std::string& stored,
                                          const fs::path& programFolder) {
    // No stored name or no program folder means there is nothing to look up.
    if (stored.empty() || programFolder.empty()) return std::nullopt;
    std::error_code ec;
    // weakly_canonical resolves symbolic links, so the containment test below sees the real
    // target.
    const fs::path file = fs::weakly_canonical(storedFilePath(programFolder, stored), ec);
    if (ec) return std::nullopt;
    const fs::path root = fs::weakly_canonical(programFolder, ec);
    if (ec) return std::nullopt;
    const fs::path inside = file.lexically_relative(root);
    // An empty relative path (another root), one starting with "..", or "." (the folder itself) is
    // outside the folder and is rejected.
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return std::nullopt;
    // The size is checked before reading so a large file is never loaded; the || ec test catches a
    // failed file_size.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxRecordingBytes || ec)
        return std::nullopt;
    std::optional<std::string> bytes = readFileBytes(file);
    // The size is checked again on the bytes actually read, and the content must pass
    // looksLikeMp3.
    if (!bytes || bytes->size() > kMaxRecordingBytes || !looksLikeMp3(*bytes)) return std::nullopt;
    return bytes;
}

// Used only after recordingBytes rejected the file, to count recordings that exist but were not
// packed.
bool recordingExists(const std::string& stored, const fs::path& programFolder) {
    if (stored.empty() || programFolder.empty()) return false;
    std::error_code ec;
    return fs::exists(storedFilePath(programFolder, stored), ec);
}

// Column values shared by both cards of a note; the defaults describe a new card whose due is
// later set to its position.
struct CardSchedule {
    int type = 0;  // 0 new, 2 review
    int queue = 0;
    std::int64_t due = 0;
    int interval = 0;
    int reps = 0;
    int lapses = 0;
    std::string data = "{}";
};

// Allocates ids from digests, stepping past one already taken so that every id stays unique
// and, for the same words in the same order, the same.
class IdSpace {
  public:
    // On a collision it steps to the next id, wrapping from the top of the span back to kIdBase;
    // ids depend on the order of take calls, so the same words in the same order give the same
    // ids.
    std::int64_t take(std::uint64_t number) {
        std::int64_t id = idIn(number);
        while (!m_taken.insert(id).second)
            id = id + 1 < kIdBase + static_cast<std::int64_t>(kIdSpan) ? id + 1 : kIdBase;
        return id;
    }

  private:
    std::unordered_set<std::int64_t> m_taken;
};

}  // namespace

// The same key writeAnkiPackage uses for notes, but without IdSpace's collision stepping.
std::int64_t ankiNoteId(std::string_view list, std::string_view word) {
    return idIn(digestNumber(identity("note", list, word)));
}

std::int64_t ankiCardId(std::string_view list, std::string_view word, int ord) {
    return idIn(digestNumber(identity("card" + std::to_string(ord), list, word)));
}

std::string ankiGuid(std::string_view list, std::string_view word) {
    // A "wf" prefix plus 20 hex digits of a digest that is separate from the note id's.
    return "wf" + sha256Hex(identity("guid", list, word)).substr(0, 20);
}

// Keeps ASCII letters and digits and turns each run of other bytes into one hyphen; for example
// "café au lait" gives "caf-au-lait", since both bytes of é and the next space add only one
// hyphen.
std::string ankiMediaName(std::string_view list, std::string_view word) {
    std::string letters;
    for (char c : word) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            letters += c;
        else if (!letters.empty() && letters.back() != '-')
            letters += '-';
        // Stops once 40 characters are collected, so long words give short names.
        if (letters.size() >= 40) break;
    }
    while (!letters.empty() && letters.back() == '-') letters.pop_back();
    // A word with no ASCII letters or digits still gets a name; the digest suffix keeps such names
    // distinct.
    if (letters.empty()) letters = "word";
    return "wordfern-" + letters + "-" + sha256Hex(identity("media", list, word)).substr(0, 10) +
           ".mp3";
}

AnkiExportResult writeAnkiPackage(const AnkiDeck& deck, const fs::path& out,
                                  const AnkiExportOptions& options) {
    AnkiExportResult result;
    // Records the message and returns a copy of the result so far, so the counters show how far
    // the export got.
    auto failed = [&result](std::string why) {
        result.error = std::move(why);
        return result;
    };
    // One note per distinct English text, as the memory keeps one per text.
    std::vector<const WordEntry*> words;
    {
        std::unordered_set<std::string> seen;
        for (const WordEntry& w : deck.words) {
            // The first entry for each English text wins; entries with no English text are
            // skipped.
            if (!w.en.empty() && seen.insert(w.en).second) words.push_back(&w);
        }
    }
    if (words.empty()) return failed("没有可以导出的单词");

    const LocalTime midnight{options.now.year, options.now.month, options.now.day, 0, 0, 0};
    // crt is the UTC second of today's local midnight.
    const std::int64_t created = utcSecondsOf(midnight);
    const std::int64_t now = utcSecondsOf(options.now);
    // Today's day number; review due dates are stored as days relative to it.
    const std::int64_t today = dayNumber(options.now);
    const std::int64_t modelId = noteTypeId();
    const std::int64_t deckId = deckIdOf(deck.name);
    const std::string deckName = sanitizeUtf8(deck.name.empty() ? "Wordfern" : deck.name);

    // The memory, answer by answer, in the order the memory replays them.
    struct Replayed {
        WordMemory memory;
        std::vector<std::pair<const ReviewAnswer*, WordMemory>> steps;
    };
    std::unordered_map<std::string, Replayed> replayed;
    // Answers are stable-sorted by time, so answers with the same time keep their log order; each
    // is fed to deck.fsrs.answer on the word's memory so far, and every step keeps the memory
    // after it for the revlog.
    if (deck.withHistory) {
        std::vector<const ReviewAnswer*> ordered;
        for (const ReviewAnswer& a : deck.answers) ordered.push_back(&a);
        std::stable_sort(
            ordered.begin(), ordered.end(),
            [](const ReviewAnswer* a, const ReviewAnswer* b) { return a->time < b->time; });
        for (const ReviewAnswer* a : ordered) {
            Replayed& r = replayed[a->word];
            r.memory = deck.fsrs.answer(r.memory, a->word, a->rating, a->time);
            r.steps.emplace_back(a, r.memory);
        }
    }

    if (!libsqlite::functions()) return failed("无法建立卡片数据库：" + libsqlite::loadError());
    sqlite3* raw = nullptr;
    // SQLite may return a handle even when opening fails, so it is closed before giving up.
    if (sqlite().open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite().close(raw);
        return failed("无法建立卡片数据库");
    }
    // The statements, declared after db, are destroyed first, so they are finalized before the
    // connection closes.
    Database db(raw, sqlite().close);
    auto exec = [&db](const char* sql) {
        return sqlite().exec(db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // All inserts run in one transaction that is committed only after the col row is written.
    if (!exec(kSchema) || !exec("BEGIN")) return failed("无法建立卡片数据库");

    // The note row fixes usn 0, the space-padded tag ' wordfern ', flags 0 and empty data.
    Statement note(db.get(), "INSERT INTO notes VALUES (?1,?2,?3,?4,0,' wordfern ',?5,?6,?7,0,'')");
    // The left, odue, odid and flags columns are fixed at 0.
    Statement card(
        db.get(),
        "INSERT INTO cards VALUES (?1,?2,?3,?4,?5,0,?6,?7,?8,?9,?10,?11,?12,0,0,0,0,?13)");
    Statement review(db.get(), "INSERT INTO revlog VALUES (?1,?2,0,?3,?4,?5,?6,?7,?8)");
    if (!note.ready() || !card.ready() || !review.ready()) return failed("无法建立卡片数据库");

    // The archive is opened before the loop, because recordings are added to it while the notes
    // are written.
    ArchiveWriter zip(out, ArchiveFormat::Zip);
    if (!zip.ok()) return failed(zip.error());

    Json mediaMap = Json::object();
    IdSpace noteIds, cardIds;
    std::set<std::int64_t> reviewIds;
    std::size_t position = 0;
    for (const WordEntry* w : words) {
        // Checked once per word; a stop leaves the archive uncommitted and sets stopped next to
        // the error.
        if (options.stop.stop_requested()) {
            result.stopped = true;
            return failed("导出已取消");
        }
        const std::string& en = w->en;
        std::string audio;
        // A packed recording is stored under its running count ("0", "1", ...) and mapped to its
        // readable name in the media map; the field holds the [sound:] tag for that name.
        if (std::optional<std::string> bytes = recordingBytes(w->mp3, options.programFolder)) {
            const std::string name = ankiMediaName(deck.name, en);
            const std::string number = std::to_string(result.media);
            if (!zip.add(number, *bytes, false)) return failed(zip.error());
            mediaMap[number] = name;
            ++result.media;
            audio = "[sound:" + name + "]";
        } else if (recordingExists(w->mp3, options.programFolder)) {
            ++result.refusedRecordings;
        }
        const std::optional<std::string> ipa =
            options.phonetic ? options.phonetic(en) : std::optional<std::string>();
        // The audio field is not passed through fieldHtml, so its [sound:] tag stays as it is.
        const std::string fields[] = {fieldHtml(en),          fieldHtml(ipa.value_or("")),
                                      fieldHtml(w->ch),       fieldHtml(w->wc),
                                      fieldHtml(w->sentence), audio};
        std::string flds = fields[0];
        for (std::size_t i = 1; i < std::size(fields); ++i) flds += '\x1f' + fields[i];

        // Uses the same key as ankiNoteId, so ids match that function unless IdSpace had to step
        // past a collision.
        const std::int64_t noteId = noteIds.take(digestNumber(identity("note", deck.name, en)));
        // The sort field and checksum use the sanitized English text, without the escaping of
        // fieldHtml.
        const std::string plain = sanitizeUtf8(en);
        note.bind(1, noteId)
            .bind(2, ankiGuid(deck.name, en))
            .bind(3, modelId)
            .bind(4, now)
            .bind(5, flds)
            .bind(6, plain)
            .bind(7, fieldChecksum(plain));
        if (!note.run()) return failed("无法写入卡片数据库");
        ++result.notes;
        ++position;

        // position counts notes from 1, so new cards come due in export order and nextPos below
        // continues after them.
        CardSchedule schedule;
        schedule.due = static_cast<std::int64_t>(position);
        const Replayed* history = nullptr;
        if (auto it = replayed.find(en); it != replayed.end()) history = &it->second;
        if (history) {
            const WordMemory& m = history->memory;
            schedule.type = 2;
            schedule.queue = 2;
            // The number of days from today to the memory's due date; it is negative for an
            // overdue word.
            schedule.due = dayNumber(localTimeAt(m.due)) - today;
            // A review card needs an interval of at least one day.
            schedule.interval = std::max(1, m.intervalDays);
            schedule.reps = m.reviews;
            schedule.lapses = m.lapses;
            // Stability and difficulty are rounded to four decimal places.
            schedule.data = jsonText(Json{{"s", std::round(m.stability * 10000) / 10000},
                                          {"d", std::round(m.difficulty * 10000) / 10000},
                                          {"dr", deck.fsrs.settings().desiredRetention}});
        }
        std::int64_t firstCard = 0;
        // Two cards per note, ord 0 and 1, one for each template in noteType.
        for (int ord = 0; ord < 2; ++ord) {
            const std::int64_t cardId =
                cardIds.take(digestNumber(identity("card" + std::to_string(ord), deck.name, en)));
            // firstCard is the ord 0 card, which gets the word's revlog rows below.
            if (ord == 0) firstCard = cardId;
            card.bind(1, cardId)
                .bind(2, noteId)
                .bind(3, deckId)
                .bind(4, ord)
                .bind(5, now)
                .bind(6, schedule.type)
                .bind(7, schedule.queue)
                .bind(8, schedule.due)
                .bind(9, schedule.interval)
                .bind(10, history ? kStartingEase : 0)
                .bind(11, schedule.reps)
                .bind(12, schedule.lapses)
                .bind(13, schedule.data);
            if (!card.run()) return failed("无法写入卡片数据库");
            ++result.cards;
        }
        // The answers were given to the word; they go to its English-to-Chinese card.
        if (history) {
            int lastInterval = 0;
            for (const auto& [answer, after] : history->steps) {
                // The answer time times 1000 gives a millisecond id; answers in the same second
                // step to the next free id.
                std::int64_t id = answer->time * 1000;
                while (!reviewIds.insert(id).second) ++id;
                // Learn maps to revlog type 0, Relearn to 2, and every other kind to 1.
                const int type = answer->kind == AnswerKind::Learn     ? 0
                                 : answer->kind == AnswerKind::Relearn ? 2
                                                                       : 1;
                review.bind(1, id)
                    .bind(2, firstCard)
                    .bind(3, answer->rating)
                    .bind(4, after.intervalDays)
                    .bind(5, lastInterval)
                    .bind(6, kStartingEase)
                    .bind(7, std::clamp<std::int64_t>(answer->durationMs, 0, kMaxAnswerMs))
                    .bind(8, type);
                if (!review.run()) return failed("无法写入卡片数据库");
                // Each row's lastIvl is the interval after the previous answer, and 0 for the
                // first.
                lastInterval = after.intervalDays;
                ++result.reviews;
            }
        }
        if (options.progress) options.progress(position, words.size());
    }

    // Collection settings: the exported deck is active and current, and nextPos continues after
    // the last new card's due.
    const Json conf = {{"activeDecks", {deckId}},
                       {"curDeck", deckId},
                       {"newSpread", 0},
                       {"collapseTime", 1200},
                       {"timeLim", 0},
                       {"estTimes", true},
                       {"dueCounts", true},
                       {"curModel", modelId},
                       {"nextPos", position + 1},
                       {"sortType", "noteFld"},
                       {"sortBackwards", false},
                       {"addToCur", true},
                       {"schedVer", 2}};
    Json models = Json::object();
    models[std::to_string(modelId)] = noteType(modelId, deckId, now);
    Json decks = Json::object();
    Json defaultDeck = deckJson(kDefaultDeckId, "Default", now);
    // The Default deck (id 1) is always written next to the exported deck.
    decks["1"] = defaultDeck;
    decks[std::to_string(deckId)] = deckJson(deckId, deckName, now);
    // The col row holds id 1, ver 11 and zeros for dty, usn and ls; both mod and scm are set to
    // now in milliseconds.
    Statement col(db.get(), "INSERT INTO col VALUES (1,?1,?2,?3,11,0,0,0,?4,?5,?6,?7,'{}')");
    if (!col.ready()) return failed("无法写入卡片数据库");
    col.bind(1, created)
        .bind(2, now * 1000)
        .bind(3, now * 1000)
        .bind(4, jsonText(conf))
        .bind(5, jsonText(models))
        .bind(6, jsonText(decks))
        .bind(7, jsonText(deckOptions(deck.fsrs.settings().maximumInterval)));
    if (!col.run() || !exec("COMMIT")) return failed("无法写入卡片数据库");

    sqlite3_int64 size = 0;
    // Flags 0 make serialize return a copy of the committed database, which must be released with
    // sqlite().free.
    unsigned char* image = sqlite().serialize(db.get(), "main", &size, 0);
    if (!image) return failed("无法写入卡片数据库");
    const std::string_view bytes(reinterpret_cast<const char*>(image),
                                 static_cast<std::size_t>(size));
    // The view points into image, so both entries are added before the image is freed.
    const bool written = zip.add("collection.anki2", bytes) && zip.add("media", jsonText(mediaMap));
    sqlite().free(image);
    if (!written || !zip.commit()) return failed(zip.error());
    result.ok = true;
    return result;
}

WordList exportWords(std::string_view section, std::string_view className, ExportSource source) {
    WordList words;
    switch (source) {
        case ExportSource::LearnerWords:
            // Learner words and favourites each come from one file; a WholeList reads units
            // instead.
            return readWordFile(wordsFilePath(className, section)).words;
        case ExportSource::Favourites:
            return readWordFile(collectionFilePath(className)).words;
        case ExportSource::WholeList:
            // Units are read from 1 upward and stop at the first one that does not exist, so a gap
            // ends the list.
            for (int unit = 1; unitExists(className, unit); ++unit) {
                for (WordEntry& w : readWordFile(unitFilePath(className, unit)).words)
                    words.push_back(std::move(w));
            }
            return words;
    }
    // Reached only for a source value outside the listed cases, and returns an empty list.
    return words;
}

DeckRead learnerDeck(std::string_view section, ExportSource source, bool withHistory) {
    DeckRead read;
    const std::string className = readSetting(section, "class", "");
    // Both names are checked before they are used to build any file path.
    if (!isSafeName(section) || !isSafeListName(className)) {
        read.error = std::string(section) + " 没有注册词库";
        return read;
    }
    AnkiDeck deck;
    deck.name = className;
    deck.words = exportWords(section, className, source);
    deck.withHistory = withHistory;
    deck.fsrs = fsrsFor(section);
    if (withHistory) {
        const fs::path logPath = reviewLogPath(className, section);
        std::error_code ec;
        // A missing log gives an export with no history rather than an error.
        if (fs::exists(logPath, ec)) {
            // Only read: setting an unreadable log aside is the study windows' work.
            const std::optional<std::string> bytes = readFileBytes(logPath);
            // A failed read is treated like a log that cannot be parsed.
            ReviewLogContents log = bytes ? parseReviewLog(*bytes) : ReviewLogContents{false};
            if (!log.readable) {
                read.error = "复习记录无法读取：" + logPath.string();
                return read;
            }
            deck.answers = std::move(log.answers);
        }
    }
    read.deck = std::move(deck);
    return read;
}

}  // namespace wf
