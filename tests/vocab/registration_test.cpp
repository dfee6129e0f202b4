// The registration workers run as the window runs them, with scripted dialogs, fake lookups and
// a loopback server for the pages, the recordings and the voice service.
#include <gtest/gtest.h>

#include <chrono>

#include <atomic>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "home/programfolder.h"
#include "home/settings.h"
#include "downloads/downloadengine.h"
#include "online/services.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "vocab/builtindownload.h"
#include "vocab/customimport.h"
#include "vocab/gradedlists.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"
#include "vocab/wordlookups.h"

namespace wf {
namespace {

using Kind = test::FakeDialogs::Kind;

// The trash of these tests lies in a folder of their own, never in the user's.
const std::filesystem::path kTrashHome = [] {
    // Runs during static initialisation, before any test, so that every move to the trash in this
    // binary lands under kTrashHome rather than in the user's data folder.
    std::filesystem::path folder = test::makeTempDir("wordfern-trash-");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder;
}();

// Maps part-of-speech marks to Chinese class names. "adj." and "a." share a class, and the order
// here is the order in which classes appear in wc.
const std::vector<WordClass> kClasses = {
    {"adj.", "形容词"}, {"n.", "名词"}, {"v.", "动词"}, {"a.", "形容词"}};

std::string unitText(const std::filesystem::path& path) {
    // Unit files are written in GB18030, so they are decoded leniently here to compare them with
    // UTF-8 literals.
    return decodeGb18030Lenient(test::readBytes(path));
}

class Registration : public test::TempHome {
  protected:
    void SetUp() override {
        test::TempHome::SetUp();
        // Reads m_online at each call, so a test can switch between offline and online halfway
        // through.
        m_context.isOnline = [this] { return m_online; };
        m_context.events.status = [this](const std::string& text) { m_statuses.push_back(text); };
        m_context.events.progress = [this](int done, int total) {
            m_progress.emplace_back(done, total);
        };
        // The workers set this flag while a download runs, and the tests expect it to be false
        // again afterwards.
        m_context.downloadRunning = &m_downloadRunning;
    }

    // Writes a word list file in GB18030 under the given name.
    std::filesystem::path listFile(const std::string& name, const std::string& utf8) {
        // Lists sit under home/lists; the list name comes from the file's base name.
        std::filesystem::path file = home() / "lists" / name;
        test::writeGb(file, utf8);
        return file;
    }

    CustomImport import(const std::filesystem::path& file) {
        CustomImport import{file, kClasses, m_lookups, std::nullopt};
        return import;
    }

    std::vector<std::string> messages(Kind kind) const {
        std::vector<std::string> texts;
        for (const auto& shown : m_dialogs.shown()) {
            if (shown.kind == kind) texts.push_back(shown.text);
        }
        return texts;
    }

    std::string setting(const char* section, const char* key) {
        return readSetting(section, key, "<none>");
    }

    test::FakeDialogs m_dialogs;
    bool m_online = false;
    std::atomic<bool> m_downloadRunning{false};
    std::vector<std::string> m_statuses;
    std::vector<std::pair<int, int>> m_progress;
    WordLookups m_lookups;
    // The user name and "20" reappear as the settings [小明] and words after a successful
    // registration.
    RegistrationContext m_context{m_dialogs, "小明", "20", {}, {}, nullptr, {}};
};

// ---- custom import -----------------------------------------------------------------------

TEST_F(Registration, ThreeLinesAreImportedAndTwoAreRefused) {
    // Two lines are too few: an error dialog is shown, and neither the school folder nor a
    // settings file is created.
    RegistrationOutcome refused = importCustomList(import(listFile("two.txt", "a 啊\r\nb 吧\r\n")), m_context);
    EXPECT_FALSE(refused.registered);
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "每行一个单词，单词数量太少了！");
    EXPECT_EQ(m_dialogs.shown()[0].title, "信息：");
    EXPECT_EQ(m_dialogs.shown()[0].icon, Icon::Error);
    EXPECT_FALSE(std::filesystem::exists(home() / "school"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "a failed import leaves no user";

    m_dialogs.clear();
    m_statuses.clear();
    // Three lines are enough, even when the last line has no line ending.
    RegistrationOutcome done = importCustomList(import(listFile("三行.txt", "cat 猫\r\ndog 狗\r\npig 猪")), m_context);
    EXPECT_TRUE(done.registered);
    // The unit file is named after the list name, and here there is a single unit.
    EXPECT_EQ(done.unitFile, unitFilePath("三行", 1));
    EXPECT_EQ(unitText(done.unitFile),
              "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<三行>\r\n"
              "\t<word1>\r\n\t\t<en num=\"1\"><![CDATA[cat]]></en>\r\n\t\t<ch><![CDATA[猫]]></ch>\r\n"
              "\t\t<wc/>\r\n\t</word1>\r\n"
              "\t<word2>\r\n\t\t<en num=\"1\"><![CDATA[dog]]></en>\r\n\t\t<ch><![CDATA[狗]]></ch>\r\n"
              "\t\t<wc/>\r\n\t</word2>\r\n"
              "\t<word3>\r\n\t\t<en num=\"1\"><![CDATA[pig]]></en>\r\n\t\t<ch><![CDATA[猪]]></ch>\r\n"
              "\t\t<wc/>\r\n\t</word3>\r\n\t<words>3</words>\r\n</三行>");
    EXPECT_EQ(setting("settings", "default"), "小明");
    EXPECT_EQ(setting("小明", "grade"), "1.1");
    EXPECT_EQ(setting("小明", "class"), "三行");
    EXPECT_EQ(setting("小明", "words"), "20");
    // A custom import writes no study key.
    EXPECT_EQ(setting("小明", "study"), "<none>");
    // Offline: the no-icon notice, then the line statuses, the success message and the end.
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "网络连接，失败，自定义导入单词会受影响！");
    EXPECT_EQ(m_dialogs.shown()[0].icon, std::nullopt);
    EXPECT_EQ(m_dialogs.shown()[1].text, "添加成功!");
    EXPECT_EQ(m_dialogs.shown()[1].icon, Icon::Information);
    EXPECT_EQ(m_statuses, (std::vector<std::string>{"配置环境", "正在导入 地：1", "正在导入 地：2",
                                                    "正在导入 地：3", "任务完成"}));
    // The last progress report is (3, 3): three of three lines done.
    EXPECT_EQ(m_progress.back(), std::make_pair(3, 3));
}

TEST_F(Registration, EachLineIsSplitAsThePartsOfALearnersListSay) {
    m_online = true;
    // Declines the recordings question, so only lookups are involved.
    m_dialogs.answerAsk(DialogButton::No);  // no recordings
    std::vector<std::string> asked;
    m_lookups.translate = [&](const std::string& chinese, std::stop_token) {
        asked.push_back("translate " + chinese);
        return chinese == "葡萄" ? std::string(" grape\r\n") : std::string();
    };
    m_lookups.dictionary = [&](const std::string& english, std::stop_token) {
        asked.push_back("dictionary " + english);
        if (english == "banana") return std::string("n. 香蕉\r\nn. 芭蕉");
        if (english == "ice cream") return std::string("冰淇淋\r\n");
        return std::string();
    };
    struct Line {
        const char* text;
        const char* en;  // nullptr: the element stays empty
        const char* ch;
        const char* wc;
    } lines[] = {
        {"apple 苹果", "apple", "苹果", ""},
        {"苹果 apple", "apple", "苹果", ""},
        {"葡萄", "grape", "葡萄", ""},
        {"banana", "banana", "香蕉", "名词"},
        {"ice cream", "ice%20cream", "冰淇淋", ""},
        {"pear 梨，梨树", "pear", "梨,梨树", ""},
        {"　　", nullptr, nullptr, nullptr},
        {"run v. 跑 n. 跑步", "run", "跑  跑步", "名词动词"},
        {"ａｐｐｌｅ　苹果", "apple", "苹果", ""},
        {"unknownword", nullptr, nullptr, nullptr},
    };
    std::string file;
    // After each line comes a line of blanks and a tab. These lines are skipped without a number,
    // so the ten lines still become word1 to word10.
    for (const Line& line : lines) file += std::string(line.text) + "\r\n  \t \r\n";
    RegistrationOutcome outcome = importCustomList(import(listFile("词.txt", file)), m_context);
    ASSERT_TRUE(outcome.registered);

    auto doc = WordDocument::open(outcome.unitFile);
    ASSERT_TRUE(doc);
    std::string text = unitText(outcome.unitFile);
    int number = 0;
    for (const Line& line : lines) {
        std::string element = "word" + std::to_string(++number);
        if (!line.en) {
            EXPECT_NE(text.find("<" + element + "/>"), std::string::npos) << line.text;
            continue;
        }
        std::string expected = "<" + element + ">\r\n\t\t<en num=\"1\"><![CDATA[" + line.en +
                               "]]></en>\r\n\t\t<ch><![CDATA[" + line.ch + "]]></ch>\r\n\t\t" +
                               (*line.wc ? "<wc>" + std::string(line.wc) + "</wc>" : "<wc/>");
        EXPECT_NE(text.find(expected), std::string::npos) << line.text << "\n" << text;
    }
    EXPECT_NE(text.find("<words>10</words>"), std::string::npos) << "blank lines are not numbered";
    // The answers expected here match the lines that miss a side.
    EXPECT_EQ(asked, (std::vector<std::string>{"translate 葡萄", "dictionary banana",
                                               "dictionary ice cream", "dictionary unknownword"}));
}

TEST_F(Registration, OfflineTheOfflineDictionaryGivesWhatItKnows) {
    bool onlineAsked = false;
    m_lookups.translate = [&](const std::string&, std::stop_token) {
        onlineAsked = true;
        return std::string("x");
    };
    m_lookups.dictionary = [&](const std::string&, std::stop_token) {
        onlineAsked = true;
        return std::string("x");
    };
    m_lookups.offlineMeaning = [](const std::string& english, std::stop_token) {
        return english == "apple" ? std::string("苹果") : std::string();
    };
    m_lookups.offlineEnglish = [](const std::string& chinese, std::stop_token) {
        return chinese == "香蕉" ? std::string("banana") : std::string();
    };
    RegistrationOutcome outcome =
        importCustomList(import(listFile("offline.txt", "apple\r\n香蕉\r\nzzzz\r\n猫 cat")), m_context);
    ASSERT_TRUE(outcome.registered);
    EXPECT_FALSE(onlineAsked) << "without a connection the online engines are not asked";
    WordList words;
    RecordingNotifier notifier;
    ASSERT_TRUE(loadWordFile(outcome.unitFile, words, notifier));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].en + "=" + words[0].ch, "apple=苹果");
    EXPECT_EQ(words[1].en + "=" + words[1].ch, "banana=香蕉");
    EXPECT_EQ(words[2].en + "=" + words[2].ch, "cat=猫");
    EXPECT_NE(unitText(outcome.unitFile).find("<word3/>"), std::string::npos);

    // Online, an engine that answers nothing is stood in for by the offline one.
    m_online = true;
    m_dialogs.answerAsk(DialogButton::No);
    // Online, the empty dictionary answer for apple falls back to the offline meaning.
    m_lookups.dictionary = [](const std::string&, std::stop_token) { return std::string(); };
    outcome = importCustomList(import(listFile("fallback.txt", "apple\r\nb 吧\r\nc 从")), m_context);
    ASSERT_TRUE(loadWordFile(outcome.unitFile, words, notifier));
    EXPECT_EQ(words.at(0).ch, "苹果");
}

// Quitting during a slow lookup ends the import at once: the lookup is given the stop, and
// nothing is written or registered afterwards.
TEST_F(Registration, AStopEndsALookupUnderWayAndNothingIsWritten) {
    m_online = true;
    m_dialogs.answerAsk(DialogButton::No);
    std::stop_source stop;
    m_context.stop = stop.get_token();
    std::atomic<bool> asked{false};
    // The lookup blocks until its own stop token fires, so the test only ends if the import passes
    // its stop down to the lookup.
    m_lookups.dictionary = [&](const std::string&, std::stop_token lookupStop) {
        asked = true;
        while (!lookupStop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::string();
    };
    // Waits for the lookup to begin, then requests the stop; the jthread is joined when the test
    // body ends.
    std::jthread quit([&] {
        while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.request_stop();
    });
    const RegistrationOutcome outcome =
        importCustomList(import(listFile("慢.txt", "apple\r\nb 吧\r\nc 从")), m_context);
    EXPECT_FALSE(outcome.registered);
    EXPECT_FALSE(std::filesystem::exists(unitFilePath("慢", 1)));
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(Registration, TheProgramsOwnLookupsGiveMeaningsOfflineFromTheDictionary) {
    std::filesystem::create_directories(home() / "data");
    // The phonetics too: the meaning is the first line, and a phonetic line must not take it.
    for (const char* name : {"dictionary.dat", "phonetics.dat"}) {
        // The shipped data files are linked into the test home, so registrationLookups reads the
        // real dictionary and phonetics.
        std::filesystem::create_symlink(std::filesystem::path(WF_SOURCE_DIR) / "data" / name,
                                        home() / "data" / name);
    }
    m_lookups = registrationLookups();
    RegistrationOutcome outcome = importCustomList(
        import(listFile("离线.txt", "banana\r\n葡萄\r\n学习\r\n一个苹果\r\ncat 猫")), m_context);
    ASSERT_TRUE(outcome.registered);
    std::string text = unitText(outcome.unitFile);
    for (const char* expected :
         {"<word1>\r\n\t\t<en num=\"1\"><![CDATA[banana]]></en>\r\n\t\t<ch><![CDATA[香蕉]]></ch>"
          "\r\n\t\t<wc>名词</wc>",
          "<word2>\r\n\t\t<en num=\"1\"><![CDATA[grape]]></en>\r\n\t\t<ch><![CDATA[葡萄]]></ch>",
          "<word3>\r\n\t\t<en num=\"1\"><![CDATA[learn]]></en>",
          "<word4/>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // Online, services that are not configured answer nothing at once.
    EXPECT_EQ(m_lookups.dictionary("apple", {}), "");
    EXPECT_EQ(m_lookups.translate("苹果", {}), "");
}

TEST(DictionaryEntries, OnlyTheEntryOfTheWholeTextGivesItsEnglish) {
    struct Case {
        const char* chinese;
        const char* entry;
        const char* english;
    } cases[] = {
        {"苹果", "苹果（蘋果） [píng guǒ] apple\r\n苹果 [píng guǒ] Apple (company)", "apple"},
        {"学习", "学习（學習） [xué xí] to learn; to study", "learn"},
        {"跑步", "跑步 [pǎo bù] to run; to jog", "run"},
        {"苹", "苹果（蘋果） [píng guǒ] apple", ""},
        {"一个苹果", "一个（一個） [yī ge] a; an; one\r\n苹果（蘋果） [píng guǒ] apple", ""},
        {"军", "军 [jūn] (bound form) army", "army"},
        {"无", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(englishOfDictionaryEntry(c.chinese, c.entry), c.english) << c.chinese;
    }
}

TEST_F(Registration, TheChosenFileReadsInAnyCommonEncoding) {
    const std::string utf8 = "apple 苹果\nbook 书\ncat 猫\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"gb", encodeGb18030("apple 苹果\r\nbook 书\r\ncat 猫\r\n")},
        {"utf8", utf8},
        {"utf8bom", "\xEF\xBB\xBF" + utf8},
        {"utf16", [] {
             std::string bytes = "\xFF\xFE";
             // UTF-16 little-endian: the FF FE byte-order mark, then each unit's low byte before
             // its high byte.
             for (char16_t c : utf8ToUtf16("apple 苹果\r\nbook 书\r\ncat 猫")) {
                 bytes += static_cast<char>(c & 0xFF);
                 bytes += static_cast<char>(c >> 8);
             }
             return bytes;
         }()},
        {"cr", "apple 苹果\rbook 书\rcat 猫"},
    };
    for (const Case& c : cases) {
        std::filesystem::path file = home() / "lists" / (std::string(c.name) + ".txt");
        test::writeBytes(file, c.bytes);
        RegistrationOutcome outcome = importCustomList(import(file), m_context);
        ASSERT_TRUE(outcome.registered) << c.name;
        WordList words;
        RecordingNotifier notifier;
        ASSERT_TRUE(loadWordFile(outcome.unitFile, words, notifier)) << c.name;
        ASSERT_EQ(words.size(), 3u) << c.name;
        EXPECT_EQ(words[0].ch, "苹果") << c.name;
        EXPECT_EQ(words[2].en, "cat") << c.name;
    }
}

TEST_F(Registration, RecordingsOfTheChosenAccentAreStoredByLineNumber) {
    test::LoopbackServer server;
    server.on("/dictvoice", {200, "ID3-voice", "audio/mpeg"});
    std::filesystem::create_directories(servicesFile().parent_path());
    // Points the voice service at the loopback server, which answers /dictvoice for every word.
    ASSERT_TRUE(profileWrite(servicesFile(), "youdao_voice", "address", server.url("")));
    m_online = true;
    m_dialogs.answerAsk(DialogButton::Yes);  // recordings
    // The second answer chooses the accent. The queries below show that No gives type=2 and Yes
    // gives type=1.
    m_dialogs.answerAsk(DialogButton::No);   // British
    std::string file;
    for (int i = 1; i <= 8; ++i) file += "word" + std::to_string(i) + " 词\r\n";
    RegistrationOutcome outcome = importCustomList(import(listFile("听力.txt", file)), m_context);
    ASSERT_TRUE(outcome.registered);
    EXPECT_EQ(messages(Kind::Ask), (std::vector<std::string>{
                                       "是否下载听力?",
                                       "是下载美式发音，还是英式发音。是为美式发音，否则英式发音?"}));
    std::vector<test::RecordedRequest> requests = server.requests();
    // One request per line, in line order.
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[6].query, "audio=word7&type=2");
    // The seventh recording is stored under line number 7, and its path goes into the word's mp3
    // element.
    std::filesystem::path seventh = recordingPath("听力", 1, 7);
    EXPECT_EQ(test::readBytes(seventh), "ID3-voice");
    EXPECT_NE(unitText(outcome.unitFile).find("<mp3><![CDATA[" + seventh.string() + "]]></mp3>"),
              std::string::npos);

    // A recording that cannot be fetched still leaves its (empty) file and its element.
    server.on("/dictvoice", {404, "", "text/plain"});
    m_dialogs.answerAsk(DialogButton::Yes);
    m_dialogs.answerAsk(DialogButton::Yes);
    outcome = importCustomList(import(listFile("听力.txt", file)), m_context);
    EXPECT_EQ(server.lastRequest().query, "audio=word8&type=1");
    // After a 404 the file still exists with size 0, so the earlier content is gone and the
    // element stays.
    EXPECT_EQ(std::filesystem::file_size(seventh), 0u);
}

TEST_F(Registration, ListNamesThatCannotBeAFolderOfSchoolAreRefused) {
    // The reserved name is matched without regard to case, and the file extension does not count.
    for (const char* name : {"collection.txt", "Collection.TXT"}) {
        m_dialogs.clear();
        RegistrationOutcome outcome =
            importCustomList(import(listFile(name, "a 啊\r\nb 吧\r\nc 从")), m_context);
        EXPECT_FALSE(outcome.registered) << name;
        // enableRegister stays true, so the learner can choose another file.
        EXPECT_TRUE(outcome.enableRegister) << name;
        ASSERT_EQ(m_dialogs.shown().size(), 1u) << name;
        EXPECT_EQ(m_dialogs.shown()[0].text, kReservedListNameMessage);
    }
    EXPECT_FALSE(std::filesystem::exists(home() / "school" / "collection"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));

    m_dialogs.clear();
    // A file that does not exist produces a single message and no registration.
    RegistrationOutcome missing = importCustomList(import(home() / "nope.txt"), m_context);
    EXPECT_FALSE(missing.registered);
    EXPECT_EQ(messages(Kind::Message), (std::vector<std::string>{std::string(kUnreadableFileMessage)}));
}

TEST_F(Registration, AnUnwritableSettingsFileRegistersNobodyAndSaysSo) {
    test::writeGb(settingsPath(), "[settings]\r\ndefault=老用户\r\n");
    // Makes the settings file read-only, so writing the new user fails.
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    RegistrationOutcome outcome =
        importCustomList(import(listFile("words.txt", "a 啊\r\nb 吧\r\nc 从")), m_context);
    // Write rights come back before the checks, so a failing expectation does not leave a file the
    // fixture cannot remove.
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(outcome.registered);
    EXPECT_EQ(setting("settings", "default"), "老用户");
    EXPECT_EQ(messages(Kind::Message),
              (std::vector<std::string>{std::string(kSettingsFailedMessage), "添加失败!"}));
    // The last dialog's title is checked as well.
    EXPECT_EQ(m_dialogs.shown().back().title, "Wordfern|");
}

// ---- built-in download --------------------------------------------------------------------

// A page of the built-in source: spans with word and meaning, and a recording link per word.
std::string builtInPage(const std::vector<std::pair<std::string, std::string>>& words,
                        const std::string& recordings, int page) {
    std::string html = "<html>\r\n<body>\r\n";
    int n = 0;
    for (const auto& [en, ch] : words) {
        ++n;
        html += "\t<li><span title=\"" + en + "\">" + en + "</span>\n<span title=\"" + ch +
                "\">" + ch + "</span>\r\n";
        html += "<a href=\"javascript:void(0)\" id=\"" + recordings + "/r/" +
                std::to_string(page) + "-" + std::to_string(n) + ".mp3\">play</a></li>\r\n";
    }
    return html + "</body></html>";
}

class BuiltIn : public Registration {
  protected:
    void SetUp() override {
        Registration::SetUp();
        // listIndex 2 picks the second entry, the one served by m_server, as the class setting
        // below shows. The first entry points at port 1 and is never reached.
        m_download.lists = {{"other", "http://127.0.0.1:1/x?p="},
                            {"四级词汇", m_server.url("/list?page=")}};
        m_download.listIndex = 2;
        m_download.classes = kClasses;
        // A short poll pause keeps the tests that wait on download tasks quick.
        m_download.pollPause = std::chrono::milliseconds(5);
        m_online = true;
    }
    test::LoopbackServer m_server;
    BuiltInDownload m_download;
};

// The loopback server answers by path only, so pages that differ get a path each.
TEST_F(BuiltIn, ThreePagesBecomeThreeUnitsWithTheirRecordings) {
    // The page number is appended to the prefix, so the pages are /page1, /page2 and so on.
    m_download.lists[1].addressPrefix = m_server.url("/page");
    m_server.on("/page1", {200, builtInPage({{"apple", "n. 苹果"}, {"run", "V. 跑"}}, m_server.url(""), 1)});
    m_server.on("/page2", {200, builtInPage({{"big", "adj. 大的"}}, m_server.url(""), 2)});
    // An odd number of spans: the last word has no meaning.
    m_server.on("/page3", {200, "<span title=\"one\"></span><span title=\"一\">"
                                "<span title=\"two\">void(0)\" id=\"" + m_server.url("/r/3-1.mp3") + "\""});
    // A page with no spans ends the list after three units.
    m_server.on("/page4", {200, "<html>no more words</html>"});
    for (const char* r : {"/r/1-1.mp3", "/r/1-2.mp3", "/r/2-1.mp3", "/r/3-1.mp3"}) {
        m_server.on(r, {200, std::string("ID3 mp3 of ") + r, "audio/mpeg"});
    }
    // An old recording of unit 1 goes to the trash before the new ones come.
    test::writeBytes(unitFolder("四级词汇", 1) / "unit9.mp3", "old");
    DownloadEngine engine{WF_XLDL_PATH};
    m_download.engine = &engine;
    // The engine must be initialised before downloadBuiltInList hands tasks to it.
    engine.XL_Init();
    m_dialogs.answerAsk(DialogButton::Yes);

    RegistrationOutcome outcome = downloadBuiltInList(m_download, m_context);
    EXPECT_TRUE(outcome.registered);
    EXPECT_TRUE(outcome.closeWindow);
    EXPECT_EQ(outcome.units, 3);
    EXPECT_FALSE(m_downloadRunning);
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "是否下载听力");
    EXPECT_EQ(m_dialogs.shown()[0].icon, std::nullopt);
    EXPECT_EQ(m_dialogs.shown()[1].text, "所需文件下载完毕。");
    EXPECT_EQ(m_statuses, (std::vector<std::string>{"正在下载 unit1的单词", "正在下载 unit2的单词",
                                                    "正在下载 unit3的单词"}));
    EXPECT_EQ(setting("小明", "class"), "四级词汇");
    EXPECT_EQ(setting("小明", "grade"), "1.1");
    EXPECT_EQ(setting("settings", "default"), "小明");

    // "n. 苹果" loses its mark but keeps the blank. "V. 跑" is classed as v. yet its meaning stays
    // whole. Built-in units carry no words count.
    EXPECT_EQ(unitText(unitFilePath("四级词汇", 1)),
              "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<四级词汇>\r\n"
              "\t<word1>\r\n\t\t<en num=\"1\"><![CDATA[apple]]></en>\r\n"
              "\t\t<ch><![CDATA[ 苹果]]></ch>\r\n\t\t<wc><![CDATA[n.-名词]]></wc>\r\n"
              "\t\t<mp3><![CDATA[" + m_server.url("/r/1-1.mp3") + "]]></mp3>\r\n\t</word1>\r\n"
              "\t<word2>\r\n\t\t<en num=\"1\"><![CDATA[run]]></en>\r\n"
              "\t\t<ch><![CDATA[V. 跑]]></ch>\r\n\t\t<wc><![CDATA[v.-动词]]></wc>\r\n"
              "\t\t<mp3><![CDATA[" + m_server.url("/r/1-2.mp3") + "]]></mp3>\r\n\t</word2>\r\n"
              "</四级词汇>");
    std::string third = unitText(unitFilePath("四级词汇", 3));
    EXPECT_NE(third.find("<en num=\"1\"><![CDATA[two]]></en>\r\n\t\t<ch/>"), std::string::npos) << third;
    EXPECT_FALSE(unitExists("四级词汇", 4));

    // Only the last task of a unit is waited for; the others finish on their own.
    struct Recording {
        int unit;
        int element;
        const char* body;
    } recordings[] = {{1, 1, "/r/1-1.mp3"}, {1, 2, "/r/1-2.mp3"}, {2, 1, "/r/2-1.mp3"},
                      {3, 1, "/r/3-1.mp3"}};
    for (auto [unit, element, body] : recordings) {
        std::filesystem::path file = recordingPath("四级词汇", unit, element);
        // Recordings of earlier tasks may still be arriving after the call returns, so each file
        // is polled for up to 500 × 10 ms.
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(test::readBytes(file), std::string("ID3 mp3 of ") + body);
    }
    EXPECT_FALSE(std::filesystem::exists(unitFolder("四级词汇", 1) / "unit9.mp3"));
    // The old recording was moved to the trash under kTrashHome and not deleted.
    EXPECT_TRUE(std::filesystem::exists(kTrashHome / "Trash" / "files" / "unit9.mp3"));
}

TEST_F(BuiltIn, APageThatFailsEndsTheListAndTheLearnerKeepsWhatCame) {
    m_download.lists[1].addressPrefix = m_server.url("/page");
    m_download.listen = false;
    m_server.on("/page1", {200, builtInPage({{"a", "一"}}, m_server.url(""), 1)});
    // The error page's body is parsed like any other page, so its x/y pair becomes unit 2. /page3
    // is not served, and that ends the list.
    m_server.on("/page2", {500, "<span title=\"x\"><span title=\"y\">", "text/html"});
    RegistrationOutcome outcome = downloadBuiltInList(m_download, m_context);
    // The error page's body is read like any other page; the third page is missing.
    EXPECT_EQ(outcome.units, 2);
    EXPECT_TRUE(outcome.registered);
    EXPECT_TRUE(messages(Kind::Ask).empty()) << "listening was given";

    // A first page without words registers a list without units.
    m_server.on("/page1", {404, "not here", "text/html"});
    outcome = downloadBuiltInList(m_download, m_context);
    EXPECT_EQ(outcome.units, 0);
    EXPECT_TRUE(outcome.registered);
}

TEST_F(BuiltIn, ASourceThatNeverRunsDryStopsAtTheBound) {
    m_download.listen = false;
    // With the same page returned every time, maxUnits is the only thing that ends the loop: four
    // units, four requests.
    m_download.maxUnits = 4;
    m_server.on("/list", {200, builtInPage({{"same", "一样"}}, m_server.url(""), 1)});
    RegistrationOutcome outcome = downloadBuiltInList(m_download, m_context);
    EXPECT_EQ(outcome.units, 4);
    EXPECT_TRUE(outcome.registered);
    EXPECT_EQ(m_server.requests().size(), 4u);
    // The total stays 0 because the page count is unknown in advance.
    EXPECT_EQ(m_progress.back(), std::make_pair(4, 0));
}

TEST_F(BuiltIn, NoWaitWhenNoRecordingOfAUnitStarted) {
    // Recordings that exist, and an engine that starts nothing: waiting on a task it does not
    // know would never end.
    m_server.on("/r/1.mp3", {200, "x", "audio/mpeg"});
    // This engine loads no library, so it starts no task; downloadUnitRecordings must return
    // without waiting, or the test would hang.
    DownloadEngine missing(std::filesystem::path("/nonexistent/libxldl.so"));
    std::filesystem::create_directories(unitFolder("四级词汇", 1));
    downloadUnitRecordings(unitFolder("四级词汇", 1), {{"a", "一", m_server.url("/r/1.mp3"), ""}},
                           missing, {}, std::chrono::milliseconds(5));
    // And with the real engine, addresses that do not exist start nothing either.
    DownloadEngine engine{WF_XLDL_PATH};
    // An address that is not served starts no task either, so no file appears.
    downloadUnitRecordings(unitFolder("四级词汇", 1), {{"a", "一", m_server.url("/r/gone.mp3"), ""}},
                           engine, {}, std::chrono::milliseconds(5));
    EXPECT_FALSE(std::filesystem::exists(recordingPath("四级词汇", 1, 1)));
}

// A unit's recordings come a few at a time and every one is waited for: the ones that did not
// arrive are counted, and none leaves a part file behind.
TEST_F(BuiltIn, EveryRecordingIsWaitedForAndTheMissingOnesCounted) {
    std::vector<BuiltInWord> words;
    for (int i = 1; i <= 9; ++i) {
        const std::string path = "/r/" + std::to_string(i) + ".mp3";
        words.push_back({"w" + std::to_string(i), "字", m_server.url(path), ""});
        // Every third recording announces 4003 bytes but is cut after 1000, so it fails after it
        // has started. The others come late by 20·i ms.
        if (i % 3 == 0) {
            test::Reply cut{200, "ID3" + std::string(4000, 'x'), "audio/mpeg"};
            cut.cutBodyAt = 1000;  // announced whole, cut short: fails after a start
            m_server.on(path, cut);
        } else {
            test::Reply slow{200, "ID3" + std::string(2000, 'y'), "audio/mpeg"};
            slow.delayMs = 20 * i;
            m_server.on(path, slow);
        }
    }
    // A word without an address is not wanted, so 9 + 1 (the page) makes 10 wanted. The 3 cut
    // recordings and the page make 4 missing.
    words.push_back({"none", "无", "", ""});
    // A page that is no recording is not kept either.
    m_server.on("/r/page.mp3", {200, "<html>busy</html>", "text/html"});
    words.push_back({"page", "页", m_server.url("/r/page.mp3"), ""});
    const std::filesystem::path folder = unitFolder("四级词汇", 1);
    std::filesystem::create_directories(folder);
    DownloadEngine engine{WF_XLDL_PATH};
    const RecordingsFetched fetched =
        downloadUnitRecordings(folder, words, engine, {}, std::chrono::milliseconds(5));
    EXPECT_EQ(fetched.wanted, 10);
    EXPECT_EQ(fetched.missing, 4);
    // The page word, number 11, is not kept.
    EXPECT_FALSE(std::filesystem::exists(recordingPath("四级词汇", 1, 11)));
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(std::filesystem::exists(recordingPath("四级词汇", 1, i)), i % 3 != 0) << i;
    }
    // Failed and cut downloads leave no .part file in the unit folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST(BuiltInPage, TitlesPairUpWithTheirRecordingLinks) {
    struct Case {
        const char* page;
        std::vector<BuiltInWord> words;
    } cases[] = {
        {"<span title=\"go\"><span title=\"v. 去\">void(0)\" id=\"u1\" void(0)\" id=\"u2\""
         "<span title=\"ADJ.\"><span title=\"adj. 形容词记号\">",
         {{"go", " 去", "u1", "v.-动词"}, {"ADJ.", " 形容词记号", "u2", "adj.-形容词"}}},
        {"<span title=\"a\"><span title=\"\"><span title=\"b\"><span title=\"乙\">",
         {{"a", "", "", ""}}},
        {"<SPAN TITLE=\"Jan.\"><span title=\"一月 a.m.\">", {{"Jan.", "一月 a.m.", "", ""}}},
        {"no spans at all", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseBuiltInPage(c.page, kClasses), c.words) << c.page;
}

// ---- graded lists ------------------------------------------------------------------------

TEST_F(Registration, AGradedListIsRegisteredWithoutNetworkInUnitsOfFifty) {
    std::string data;
    // 120 words in units of 50 give 50, 50 and 20, so there are 3 units. Odd-numbered words carry
    // "n. v. ", which becomes the wc "n.-名词v.-动词".
    for (int i = 1; i <= 120; ++i) {
        data += "word" + std::to_string(i) + "---" + (i % 2 ? "n. v. " : "") + "词" +
                std::to_string(i) + "\r\n";
    }
    test::writeGb(gradedWordsFile(), data);
    RegistrationOutcome outcome = registerGradedList(kGradedLists[0], kClasses, m_context);
    EXPECT_TRUE(outcome.registered);
    EXPECT_TRUE(outcome.closeWindow);
    EXPECT_EQ(outcome.units, 3);
    EXPECT_EQ(m_progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(setting("小明", "class"), "常用英语1000词");
    EXPECT_EQ(setting("小明", "words"), "20");
    EXPECT_EQ(messages(Kind::Message), (std::vector<std::string>{"添加成功!"}));
    EXPECT_FALSE(m_downloadRunning);

    std::string first = unitText(unitFilePath("常用英语1000词", 1));
    EXPECT_NE(first.find("\t<word1>\r\n\t\t<en num=\"1\"><![CDATA[word1]]></en>\r\n"
                         "\t\t<ch><![CDATA[词1]]></ch>\r\n\t\t<wc><![CDATA[n.-名词v.-动词]]></wc>\r\n"
                         "\t\t<mp3/>\r\n\t</word1>"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("<word50>"), std::string::npos);
    EXPECT_EQ(first.find("<word51>"), std::string::npos);
    EXPECT_NE(unitText(unitFilePath("常用英语1000词", 3)).find("<![CDATA[word120]]>"), std::string::npos);
    EXPECT_FALSE(unitExists("常用英语1000词", 4));

    // Without the data file, the second user is not registered and gets no class setting.
    std::filesystem::remove(gradedWordsFile());
    m_dialogs.clear();
    m_context.userName = "小红";
    outcome = registerGradedList(kGradedLists[1], kClasses, m_context);
    EXPECT_FALSE(outcome.registered);
    EXPECT_EQ(messages(Kind::Message), (std::vector<std::string>{std::string(kGradedDataMissingMessage)}));
    EXPECT_EQ(setting("小红", "class"), "<none>");
}

TEST_F(Registration, AnExamListTakesEveryWordOfItsOwnFile) {
    const GradedList& exam = kGradedLists[3];
    ASSERT_EQ(exam.name, "中考词汇");
    std::string data;
    // 1234 words make ceil(1234 / 50) = 25 units, and the last unit holds w1201 to w1234.
    for (int i = 1; i <= 1234; ++i) data += "w" + std::to_string(i) + "---n. 词\r\n";
    test::writeGb(gradedWordsFile(exam.file), data);
    // graded.dat is present too, to show the exam list reads only its own file.
    test::writeGb(gradedWordsFile(), "other---n. 别的\r\n");
    RegistrationOutcome outcome = registerGradedList(exam, kClasses, m_context);
    EXPECT_TRUE(outcome.registered);
    EXPECT_EQ(outcome.units, 25);  // all 1,234 words, not the first 1,000 of graded.dat
    EXPECT_EQ(setting("小明", "class"), "中考词汇");
    EXPECT_NE(unitText(unitFilePath("中考词汇", 25)).find("<![CDATA[w1234]]>"), std::string::npos);

    std::filesystem::remove(gradedWordsFile(exam.file));
    m_dialogs.clear();
    m_context.userName = "小红";
    outcome = registerGradedList(exam, kClasses, m_context);
    EXPECT_FALSE(outcome.registered);
    EXPECT_EQ(messages(Kind::Message),
              (std::vector<std::string>{"词库的数据文件 data/exam-zk.dat 丢失，无法注册这个词库。"}));
}

TEST(ShippedGradedLists, EveryExamListWordHasAMeaningAndAClassCommonestFirst) {
    setProgramFolder(WF_SOURCE_DIR);
    RecordingNotifier notifier;
    std::vector<WordClass> classes = loadWordClasses(notifier);
    std::map<std::string, std::size_t> gradedRank;
    const std::vector<BuiltInWord> graded = loadGradedWords(classes);
    // Ranks each word by its position in the shipped graded list.
    for (std::size_t i = 0; i < graded.size(); ++i) gradedRank.emplace(graded[i].en, i);
    for (const GradedList& list : kGradedLists) {
        if (list.file == "graded.dat") continue;
        std::vector<BuiltInWord> words = loadGradedWords(classes, list.file);
        ASSERT_GT(words.size(), 1000u) << list.name;
        std::set<std::string> seen;
        for (const BuiltInWord& w : words) {
            EXPECT_TRUE(seen.insert(w.en).second) << list.name << " twice: " << w.en;
            EXPECT_FALSE(w.wc.empty()) << list.name << ": " << w.en << " has no word class";
            EXPECT_FALSE(w.ch.empty()) << list.name << ": " << w.en << " has no meaning";
        }
        // The commonest words come first: the words the graded lists hold keep their order there
        // (but for the three one-letter or first words the ranking lacks).
        std::size_t last = 0, inversions = 0;
        for (const BuiltInWord& w : words) {
            auto found = gradedRank.find(w.en);
            if (found == gradedRank.end()) continue;
            if (found->second < last) ++inversions;
            last = found->second;
        }
        EXPECT_LE(inversions, 3u) << list.name;
    }
}

TEST(ShippedGradedLists, EveryWordHasAMeaningAndAClassAndTheListsNest) {
    setProgramFolder(WF_SOURCE_DIR);
    RecordingNotifier notifier;
    std::vector<WordClass> classes = loadWordClasses(notifier);
    std::vector<BuiltInWord> words = loadGradedWords(classes);
    ASSERT_GE(words.size(), 5000u);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < 5000; ++i) {
        const BuiltInWord& w = words[i];
        EXPECT_TRUE(seen.insert(w.en).second) << "twice: " << w.en;
        EXPECT_FALSE(w.wc.empty()) << w.en << " has no word class";
        // Only the American partner of a British spelling is English inside a meaning.
        const std::string ch = w.ch.substr(0, w.ch.find("（美 "));
        EXPECT_EQ(ch.find_first_of("abcdefghijklmnopqrstuvwxyz."), std::string::npos)
            << w.en << " keeps a mark in its meaning: " << w.ch;
    }
    // The commonest words come first.
    auto rank = [&](const std::string& en) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].en == en) return i;
        }
        return words.size();
    };
    for (const char* everyday : {"you", "good", "time", "water", "mother", "school"}) {
        EXPECT_LT(rank(everyday), 1000u) << everyday;
    }
    // A spelling pair is one entry under the British spelling; the modal may leads the month.
    EXPECT_EQ(words.at(rank("colour")).ch, "颜色（美 color）");
    EXPECT_EQ(rank("color"), words.size());
    // may is listed with a class that starts with "modal v.", and May is not listed on its own.
    EXPECT_EQ(words.at(rank("may")).wc.rfind("modal v.", 0), 0u);
    EXPECT_EQ(rank("May"), words.size());
    // A mark with a blank in it is one mark.
    const BuiltInWord& can = words.at(rank("can"));
    EXPECT_EQ(can.wc, "modal v.-情态动词");
    EXPECT_EQ(can.ch, "能，可以");
}

// ---- helpers ------------------------------------------------------------------------------

TEST(FileBaseName, NameWithoutFolderAndLastExtension) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/u/四级.txt", "四级"}, {"list.v2.txt", "list.v2"}, {"/a/b/noext", "noext"},
        {"/a/b/", ""},              {"", ""},                 {"/a/b.c/name", "name"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileBaseName(c.path), c.name) << c.path;
}

TEST(UserNames, OnlyNamesThatSettingsAndFilesCanHold) {
    // "settings" is accepted as a user name. Refused are empty names, dot names, slashes,
    // brackets, line breaks and blanks at either end.
    for (const char* good : {"小明", "bob", "a b", "settings"}) EXPECT_TRUE(isUsableUserName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a]b", "[a", "a\nb", " a", "a "}) {
        EXPECT_FALSE(isUsableUserName(bad)) << bad;
    }
}

TEST_F(Registration, FilesMatchingAPatternGoToTheTrash) {
    std::filesystem::path unit = unitFolder("L", 1);
    for (const char* name : {"unit1.mp3", "UNIT2.MP3", "unit1.xml", "notes"}) {
        test::writeBytes(unit / name, name);
    }
    test::writeBytes(unit / "sub" / "unit3.mp3", "kept");
    // Matching ignores case (UNIT2.MP3), sub-folders are not entered, and the count of files moved
    // is returned.
    EXPECT_EQ(deleteFilesByPattern(unit, "*.mp3"), 2);
    EXPECT_TRUE(std::filesystem::exists(unit / "unit1.xml"));
    EXPECT_TRUE(std::filesystem::exists(unit / "sub" / "unit3.mp3"));
    EXPECT_TRUE(std::filesystem::exists(kTrashHome / "Trash" / "files" / "UNIT2.MP3"));
    // The default pattern "*.*" takes unit1.xml and notes, the two files left.
    EXPECT_EQ(deleteFilesByPattern(unit), 2) << "*.* takes names without a dot too";

    // Nothing outside the program's school/ is emptied.
    std::filesystem::path elsewhere = home() / "elsewhere";
    test::writeBytes(elsewhere / "a.mp3", "x");
    EXPECT_EQ(deleteFilesByPattern(elsewhere, "*.mp3"), 0);
    // schoolFolder itself is refused, as are folders outside it, a path that climbs out through
    // "..", and a relative path: each returns 0.
    EXPECT_EQ(deleteFilesByPattern(schoolFolder(), "*"), 0);
    EXPECT_EQ(deleteFilesByPattern(unit / ".." / ".." / ".." / "elsewhere", "*.mp3"), 0);
    EXPECT_EQ(deleteFilesByPattern("relative/school/L", "*"), 0);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "a.mp3"));
}

}  // namespace
}  // namespace wf
