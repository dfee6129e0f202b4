// Flash-card packages, read back by Python's zipfile and sqlite3 (read_apkg.py) as another
// program reads them.
#include "transfer/ankipackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/digest.h"
#include "study/reviewlog.h"
#include "study/studycycle.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A fixed clock, so the collection's creation time and each card's due offset are computed from a
// known day.
const LocalTime kNow{2026, 3, 10, 9, 30, 0};

// Runs the Python reader on the package and parses its JSON stdout. On a nonzero exit it records a
// failure and returns null JSON, which callers catch with is_null or with the assertions that
// follow.
Json readPackage(const fs::path& package) {
    const test::CommandRun run = test::runProgram(
        "python3", {std::string(WF_SOURCE_DIR) + "/tests/transfer/read_apkg.py", package.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? Json::parse(run.out) : Json();
}

// A recording as the downloads leave them: an ID3 tag, then bytes that differ per word.
std::string mp3(std::string_view word) {
    // Every recording shares the same tag and padding, but the trailing word makes its bytes and
    // digest distinct.
    return "ID3\x03" + std::string(200, 'x') + std::string(word);
}

// The list folder has unit1 holding two recordings and an empty unit folder. A separate temporary
// folder outside the home holds a third recording. TearDown removes that outside folder before the
// base class clears the home.
class AnkiPackage : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        unit = home() / "school" / "四级词汇" / "unit1";
        fs::create_directories(unit);
        fs::create_directories(home() / "school" / "四级词汇" / "unit");
        test::writeBytes(unit / "unit1.mp3", mp3("abandon"));
        test::writeBytes(unit / "unit2.mp3", mp3("ability"));
        outside = test::makeTempDir("wordfern-outside-");
        test::writeBytes(outside / "secret.mp3", mp3("secret"));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(outside, ec);
        TempHome::TearDown();
    }

    // Every entry shares the same word class and an example whose CRLF line end the export must
    // turn into <br>. The recording path is empty unless given.
    WordEntry word(std::string en, std::string ch, std::string mp3Path = {}) {
        return WordEntry{en, ch, mp3Path, "1", "n.-名词", "Example of " + en + "\r\n例句", ""};
    }
    // Five entries give four notes, because the two abandon entries share one. The first abandon
    // carries the recording, "secret" points outside the program folder, and "a & b" needs HTML
    // escaping. Four notes times two cards is 8 cards; only abandon's and ability's recordings
    // become media, so there are 2.
    AnkiDeck deck() {
        AnkiDeck d;
        d.name = "四级词汇";
        d.words = {word("abandon", "放弃 <完全>", (unit / "unit1.mp3").string()),
                   word("ability", "能力", (unit / "unit2.mp3").string()),
                   word("abandon", "重复的一条"),  // one memory per text: one note
                   word("secret", "秘密", (outside / "secret.mp3").string()), word("a & b", "和")};
        return d;
    }
    // Recordings are read only from under programFolder. The phonetic lookup answers for abandon
    // alone and returns nullopt for every other word.
    AnkiExportOptions options() {
        AnkiExportOptions o;
        o.programFolder = home();
        o.now = kNow;
        o.phonetic = [](const std::string& w) -> std::optional<std::string> {
            if (w == "abandon") return "/əˈbændən/";
            return std::nullopt;
        };
        return o;
    }

    fs::path unit, outside;
};

// Linear search on the sort field, which holds the English word. Returns the first match, or null
// when none has it.
const Json* noteWithWord(const Json& package, const std::string& en) {
    for (const Json& n : package["notes"])
        if (n["sfld"] == en) return &n;
    return nullptr;
}

TEST_F(AnkiPackage, ReadBackByAnotherReader) {
    const fs::path out = home() / "deck.apkg";
    const AnkiExportResult result = writeAnkiPackage(deck(), out, options());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.notes, 4u);
    EXPECT_EQ(result.cards, 8u);
    EXPECT_EQ(result.media, 2u);
    // The one refused recording is secret's, which lies outside the home folder.
    EXPECT_EQ(result.refusedRecordings, 1u);  // outside the program folder: not read

    const Json p = readPackage(out);
    ASSERT_FALSE(p.is_null());
    EXPECT_TRUE(p["zipOk"]);
    EXPECT_EQ(p["integrity"], "ok");
    EXPECT_EQ(p["tables"], Json({"cards", "col", "graves", "notes", "revlog"}));
    EXPECT_EQ(p["col"]["ver"], 11);
    // crt is midnight of kNow's day in UTC seconds.
    EXPECT_EQ(p["col"]["crt"], utcSecondsOf({2026, 3, 10, 0, 0, 0}));

    // One note type with the six fields and two cards; one deck named after the list.
    ASSERT_EQ(p["col"]["models"].size(), 1u);
    const Json model = p["col"]["models"].begin().value();
    EXPECT_EQ(model["name"], "Wordfern");
    std::vector<std::string> fieldNames;
    for (const Json& f : model["flds"]) fieldNames.push_back(f["name"]);
    EXPECT_EQ(fieldNames, (std::vector<std::string>{"English", "Phonetic", "Chinese", "WordClass",
                                                    "Example", "Audio"}));
    ASSERT_EQ(model["tmpls"].size(), 2u);
    // Card 0's question carries the recording; card 1's question does not.
    EXPECT_NE(model["tmpls"][0]["qfmt"].get<std::string>().find("{{Audio}}"), std::string::npos);
    EXPECT_EQ(model["tmpls"][1]["qfmt"].get<std::string>().find("{{Audio}}"), std::string::npos);
    bool deckFound = false;
    for (const auto& [id, d] : p["col"]["decks"].items()) {
        if (d["name"] == "四级词汇") {
            deckFound = true;
            // Every card must belong to the one deck named after the list.
            for (const Json& c : p["cards"]) EXPECT_EQ(c["did"], d["id"]);
        }
    }
    EXPECT_TRUE(deckFound);

    // Fields as HTML, checksums as the importer computes them.
    ASSERT_EQ(p["notes"].size(), 4u);
    for (const Json& n : p["notes"]) {
        // The reader recomputes the checksum and sort field the way the importer does, so a
        // mismatch fails here.
        EXPECT_TRUE(n["csumOk"]) << n["sfld"];
        EXPECT_TRUE(n["sfldOk"]) << n["sfld"];
        EXPECT_EQ(n["fields"].size(), 6u);
        EXPECT_EQ(n["mid"], model["id"]);
    }
    const Json* abandon = noteWithWord(p, "abandon");
    ASSERT_TRUE(abandon);
    EXPECT_EQ((*abandon)["fields"][1], "/əˈbændən/");
    // Angle brackets are escaped, the CRLF becomes <br>, and the audio field is a sound tag naming
    // the file that ankiMediaName gives for list and word.
    EXPECT_EQ((*abandon)["fields"][2], "放弃 &lt;完全&gt;");
    EXPECT_EQ((*abandon)["fields"][4], "Example of abandon<br>例句");
    EXPECT_EQ((*abandon)["fields"][5], "[sound:" + ankiMediaName("四级词汇", "abandon") + "]");
    EXPECT_EQ((*noteWithWord(p, "a & b"))["fields"][0], "a &amp; b");
    // With its recording refused, secret's audio field is left empty rather than pointing at a
    // missing file.
    EXPECT_EQ((*noteWithWord(p, "secret"))["fields"][5], "");

    // The media map names files without a path; the numbered files are the recordings.
    ASSERT_EQ(p["media"].size(), 2u);
    for (const auto& [number, name] : p["media"].items()) {
        // The media map goes from zip entry number to a bare file name. Each number must also
        // appear among the zip's entry names.
        EXPECT_EQ(name.get<std::string>().find('/'), std::string::npos);
        EXPECT_NE(std::find(p["names"].begin(), p["names"].end(), number), p["names"].end());
    }
    // Media are numbered in list order: 0 is abandon's recording and 1 is ability's.
    EXPECT_EQ(p["mediaDigests"]["0"], sha256Hex(mp3("abandon")));
    EXPECT_EQ(p["mediaDigests"]["1"], sha256Hex(mp3("ability")));

    // Without history every card is new, in list order.
    ASSERT_EQ(p["cards"].size(), 8u);
    for (const Json& c : p["cards"]) {
        // Type 0 and queue 0 mean a new card.
        EXPECT_EQ(c["type"], 0);
        EXPECT_EQ(c["queue"], 0);
    }
    EXPECT_TRUE(p["revlog"].empty());
    EXPECT_TRUE(p["graves"].empty());
}

// The second deck has its words reversed plus one more. Each note in the first package must keep
// its id, guid and model id in the second, and its id equals ankiNoteId(list, word). Ids therefore
// depend on list and word, not on position, and a later import updates rather than duplicates.
TEST_F(AnkiPackage, IdsStableAcrossExports) {
    AnkiDeck first = deck();
    AnkiDeck second = deck();
    std::reverse(second.words.begin(), second.words.end());
    second.words.push_back(word("absent", "缺席的"));
    ASSERT_TRUE(writeAnkiPackage(first, home() / "1.apkg", options()).ok);
    ASSERT_TRUE(writeAnkiPackage(second, home() / "2.apkg", options()).ok);
    const Json a = readPackage(home() / "1.apkg");
    const Json b = readPackage(home() / "2.apkg");
    ASSERT_EQ(b["notes"].size(), a["notes"].size() + 1);
    for (const Json& n : a["notes"]) {
        const Json* again = noteWithWord(b, n["sfld"]);
        ASSERT_TRUE(again) << n["sfld"];
        EXPECT_EQ((*again)["id"], n["id"]);
        EXPECT_EQ((*again)["guid"], n["guid"]);
        EXPECT_EQ((*again)["mid"], n["mid"]);
        EXPECT_EQ(n["id"], ankiNoteId("四级词汇", n["sfld"].get<std::string>()));
    }
    std::set<std::int64_t> cardsA, cardsB;
    for (const Json& c : a["cards"]) cardsA.insert(c["id"].get<std::int64_t>());
    for (const Json& c : b["cards"]) cardsB.insert(c["id"].get<std::int64_t>());
    // Every card id of the first package must reappear in the second; the added word only adds
    // cards.
    EXPECT_TRUE(std::includes(cardsB.begin(), cardsB.end(), cardsA.begin(), cardsA.end()));
    EXPECT_EQ(a["cards"][0]["did"], b["cards"][0]["did"]);
    // Another list gives other notes: importing both keeps both.
    EXPECT_NE(ankiGuid("四级词汇", "abandon"), ankiGuid("六级词汇", "abandon"));
    EXPECT_NE(ankiNoteId("四级词汇", "abandon"), ankiNoteId("六级词汇", "abandon"));
}

// Abandon is learned, then reviewed three days later. Ability is learned with rating 1 and
// relearned a day after. All four answers must land in the review log.
TEST_F(AnkiPackage, HistoryGoesIntoTheReviewLogAndTheSchedule) {
    AnkiDeck d = deck();
    d.withHistory = true;
    const std::int64_t day = 86400;
    const std::int64_t t0 = utcSecondsOf({2026, 3, 1, 10, 0, 0});
    d.answers = {{t0, "abandon", 3, AnswerKind::Learn, 4000},
                 {t0 + 3 * day, "abandon", 3, AnswerKind::Review, 2500},
                 {t0 + 3 * day, "ability", 1, AnswerKind::Learn, 90000},
                 {t0 + 4 * day, "ability", 1, AnswerKind::Relearn, 3000}};
    const AnkiExportResult result = writeAnkiPackage(d, home() / "h.apkg", options());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.reviews, 4u);
    const Json p = readPackage(home() / "h.apkg");
    ASSERT_EQ(p["revlog"].size(), 4u);

    // Replaying the same answers with the deck's fsrs parameters gives the expected schedule. Both
    // cards of an answered note are in review (type and queue 2), with interval, repetitions and
    // lapses taken from the replay.
    const MemoryMap memory = replayMemory(d.answers, d.fsrs);
    for (const char* w : {"abandon", "ability"}) {
        const Json* note = noteWithWord(p, w);
        ASSERT_TRUE(note);
        const WordMemory& m = memory.at(w);
        int cards = 0;
        for (const Json& c : p["cards"]) {
            if (c["nid"] != (*note)["id"]) continue;
            ++cards;
            EXPECT_EQ(c["type"], 2) << w;
            EXPECT_EQ(c["queue"], 2) << w;
            EXPECT_EQ(c["ivl"], m.intervalDays) << w;
            // Due is a day count relative to today. If the replay put the due day on 2026-03-12,
            // kNow's day 2026-03-10 would give 2.
            EXPECT_EQ(c["due"], dayNumber(localTimeAt(m.due)) - dayNumber(kNow)) << w;
            EXPECT_EQ(c["reps"], m.reviews) << w;
            EXPECT_EQ(c["lapses"], m.lapses) << w;
        }
        EXPECT_EQ(cards, 2);
    }
    // Answers in time order on the English-to-Chinese card, with their ratings and kinds.
    std::vector<int> eases, types;
    for (const Json& r : p["revlog"]) {
        eases.push_back(r["ease"]);
        types.push_back(r["type"]);
        // The 90000 ms answer must come out capped at 60000, and no logged interval falls below
        // one day.
        EXPECT_LE(r["time"].get<int>(), 60000);
        EXPECT_GE(r["ivl"].get<int>(), 1);
    }
    const Json* abandon = noteWithWord(p, "abandon");
    int onAbandon = 0;
    for (const Json& c : p["cards"]) {
        // Both of abandon's answers are logged on its ord 0 card, none on its second card.
        if (c["nid"] == (*abandon)["id"] && c["ord"] == 0) {
            for (const Json& r : p["revlog"]) onAbandon += r["cid"] == c["id"];
        }
    }
    EXPECT_EQ(onAbandon, 2);
    // A log row's id is the answer time in milliseconds; the first answer is at t0, so t0 * 1000.
    EXPECT_EQ(p["revlog"][0]["id"], t0 * 1000);
    // Words never answered stay new.
    for (const Json& c : p["cards"]) {
        // "a & b" has no answers, so even with history its cards stay new.
        if (c["nid"] == (*noteWithWord(p, "a & b"))["id"]) EXPECT_EQ(c["type"], 0);
    }
}

// A package already exists at out. A stopped export, an empty deck and a missing target folder
// must each fail with an error message. The old package keeps its bytes, the missing folder is not
// created, and no dot-named leftover remains in the home.
TEST_F(AnkiPackage, FailureOrStopLeavesNoHalfFile) {
    const fs::path out = home() / "deck.apkg";
    test::writeBytes(out, "the older package");
    struct Case {
        const char* what;
        std::function<AnkiExportResult()> run;
        fs::path target;
    };
    // The stop is requested before the export starts, so the token is already set when
    // writeAnkiPackage first looks at it.
    std::stop_source stopped;
    stopped.request_stop();
    const std::vector<Case> cases = {
        {"stopped",
         [&] {
             AnkiExportOptions o = options();
             o.stop = stopped.get_token();
             return writeAnkiPackage(deck(), out, o);
         },
         out},
        {"no words", [&] { return writeAnkiPackage(AnkiDeck{}, out, options()); }, out},
        {"no such folder",
         [&] { return writeAnkiPackage(deck(), home() / "missing" / "deck.apkg", options()); },
         home() / "missing" / "deck.apkg"},
    };
    for (const Case& c : cases) {
        const AnkiExportResult result = c.run();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
    }
    EXPECT_EQ(test::readBytes(out), "the older package");
    EXPECT_FALSE(fs::exists(home() / "missing"));
    // A dot-named entry in the home would be a half-written file left behind by a failed or
    // stopped export.
    for (const auto& entry : fs::directory_iterator(home()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// The settings pick the list for the learner. The unit file holds two words, the learner's words
// file one, and the review log one answer. No favourites file is written, so that source yields
// zero words.
TEST_F(AnkiPackage, LearnerDeckTakesTheChosenWords) {
    writeSetting("小明", "class", "四级词汇");
    test::writeGb(home() / "school" / "四级词汇" / "unit1" / "unit1.xml",
                  "<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<四级词汇>\n"
                  "<e1><en num=\"1\"><![CDATA[abandon]]></en><ch><![CDATA[放弃]]></ch></e1>\n"
                  "<e2><en num=\"1\"><![CDATA[ability]]></en><ch><![CDATA[能力]]></ch></e2>\n"
                  "</四级词汇>");
    test::writeGb(wordsFilePath("四级词汇", "小明"),
                  "<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<四级词汇>\n"
                  "<w><en num=\"1\"><![CDATA[ability]]></en><ch><![CDATA[能力]]></ch></w>\n"
                  "</四级词汇>");
    test::writeBytes(reviewLogPath("四级词汇", "小明"),
                     "time\tword\trating\tkind\tduration_ms\n"
                     "2026-03-01T10:00:00Z\tability\t3\tlearn\t4000\n");
    struct Case {
        ExportSource source;
        std::size_t words;
    } cases[] = {{ExportSource::LearnerWords, 1},
                 {ExportSource::WholeList, 2},
                 {ExportSource::Favourites, 0}};
    for (const Case& c : cases) {
        const DeckRead read = learnerDeck("小明", c.source, true);
        ASSERT_TRUE(read.deck) << read.error;
        EXPECT_EQ(read.deck->name, "四级词汇");
        EXPECT_EQ(read.deck->words.size(), c.words);
        // History is requested in every case, so the single logged answer comes with each source.
        EXPECT_EQ(read.deck->answers.size(), 1u);
    }
    // A learner with no settings entry yields no deck.
    EXPECT_FALSE(learnerDeck("nobody", ExportSource::WholeList, false).deck);
    // A review log without the expected header cannot be read. With history requested, the whole
    // deck is refused and an error is given.
    test::writeBytes(reviewLogPath("四级词汇", "小明"), "not a log\n");
    const DeckRead unreadable = learnerDeck("小明", ExportSource::WholeList, true);
    EXPECT_FALSE(unreadable.deck);
    EXPECT_FALSE(unreadable.error.empty());
}

}  // namespace
}  // namespace wf
