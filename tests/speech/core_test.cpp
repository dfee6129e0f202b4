// The speech core over fake engines: voice list, engine changes, the utterance queue and its
// completion reports arriving on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "speech/kvsynthtextcore.h"
#include "tests/speech/fakevoice.h"

namespace wf::test {
namespace {

// Counts only completion callbacks that carry the values registered through SetNotify; atomic
// because the free-running test delivers reports from the engine's own thread.
std::atomic<int> g_callbacks{0};
// Raised once Uninit has returned, so that any callback arriving after that point is counted in
// g_lateCallbacks, which the threaded test expects to stay 0.
std::atomic<bool> g_afterUninit{false};
std::atomic<int> g_lateCallbacks{0};

// Counts a report only when the first argument is 0 and the other two are the 7 and 8 given to
// SetNotify, so a callback with wrong values leaves g_callbacks short and fails the count checks.
void countCallback(std::intptr_t zero, std::intptr_t param1, std::intptr_t param2) {
    if (zero == 0 && param1 == 7 && param2 == 8) ++g_callbacks;
    if (g_afterUninit) ++g_lateCallbacks;
}

// Maps a null voice name to "(null)" so that EXPECT_EQ can compare and print it; text(nullptr) ==
// text(nullptr) holds, which the reentry test relies on when no core is left.
std::u16string text(const char16_t* value) {
    return value ? value : u"(null)";
}

class SpeechCoreTest : public ::testing::Test {
  protected:
    // The globals outlive each test, so every test starts from zero counts.
    void SetUp() override {
        g_callbacks = 0;
        g_afterUninit = false;
        g_lateCallbacks = 0;
    }
    // Builds a core over the fake world (optionally with output device names), requires Init to
    // succeed, registers countCallback with 7 and 8, then drains the log so a test sees only the
    // entries its own calls produce.
    std::unique_ptr<CKVSynthTextCore> start(std::vector<std::u16string> outputs = {}) {
        auto core = std::make_unique<CKVSynthTextCore>(fakeEnvironment(world, std::move(outputs)));
        EXPECT_EQ(core->Init(nullptr), 1);
        core->SetNotify(countCallback, 7, 8);
        world.takeLog();
        return core;
    }
    // The fake engine currently loaded for a kind; that kind must be loaded.
    FakeVoice& engine(int kind) { return *world.live.at(kind); }

    FakeWorld world;
};

TEST_F(SpeechCoreTest, WithoutEnginesItStartsEmptyAndSpeaksNothing) {
    auto core = start();
    EXPECT_EQ(core->GetFirstVoice(), nullptr);
    EXPECT_EQ(core->GetVoice(), nullptr);
    // With no voice at all, both speaking calls, the device and volume setters fail, and GetVolume
    // answers -1 instead of 0.
    EXPECT_EQ(core->Speak(u"hello"), 0);
    EXPECT_EQ(core->Speak2(u"hello"), 0);
    EXPECT_EQ(core->SetDevice(0), 0);
    EXPECT_EQ(core->GetVolume(), -1);
    EXPECT_EQ(core->SetVolume(10), 0);
}

TEST_F(SpeechCoreTest, ListsVoicesByKindAndSelectsTheFirst) {
    world.voices = {{kKindViavoice, {u"Eci A", u"Eci B"}}, {kKindSpeechService, {u"Service"}}};
    auto core = std::make_unique<CKVSynthTextCore>(fakeEnvironment(world));
    ASSERT_EQ(core->Init(nullptr), 1);
    std::vector<std::u16string> names;
    // Walks the enumeration until it returns null; voices come in the order of world.voices.
    for (const char16_t* n = core->GetFirstVoice(); n; n = core->GetNextVoice()) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Eci A", u"Eci B", u"Service"}));
    // Once exhausted, the enumeration keeps returning null.
    EXPECT_EQ(core->GetNextVoice(), nullptr);
    EXPECT_EQ(text(core->GetVoice()), u"Eci A");
    // Init selects the first listed voice, and that selection is the last logged step.
    EXPECT_EQ(world.takeLog().back(), "2:SelectVoice Eci A");

    // An unknown name keeps the engine; a known one loads its kind's engine.
    EXPECT_EQ(core->SetVoice(u"Nobody"), 0);
    EXPECT_EQ(text(core->GetVoice()), u"Eci A");
    // An empty log shows that no engine was loaded or touched for the unknown name.
    EXPECT_TRUE(world.takeLog().empty());
    EXPECT_EQ(core->SetVoice(u"Service"), 1);
    EXPECT_EQ(text(core->GetVoice()), u"Service");
    // A voice of another kind loads a fresh engine: it is initialised first and then given the
    // voice.
    EXPECT_EQ(world.takeLog(), (std::vector<std::string>{"3:Init", "3:SelectVoice Service"}));
    EXPECT_EQ(core->SetVoice(nullptr), 0);
}

TEST_F(SpeechCoreTest, OneCallbackPerTextAndStopDropsWhatIsQueued) {
    world.voices = {{kKindSpeechService, {u"Voice"}}};
    auto core = start();
    EXPECT_EQ(core->Speak2(u"one"), 1);
    EXPECT_EQ(core->Speak2(u"two"), 1);
    // reportEnd returns true only while the fake engine has something whose end it can report.
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    // Each queued text ends in exactly one callback: after the first report the count is 1, after
    // the second 2.
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    EXPECT_EQ(g_callbacks, 2);

    EXPECT_EQ(core->Speak2(u"three"), 1);
    EXPECT_EQ(core->Speak2(u"four"), 1);
    EXPECT_EQ(core->Stop(), 1);
    // Stop empties the queue, so the engine has nothing left to report and the count stays at 2.
    EXPECT_TRUE(core->queueSnapshot().empty());
    EXPECT_FALSE(engine(kKindSpeechService).reportEnd());
    EXPECT_EQ(g_callbacks, 2);

    // Speak stops what is spoken: only the new text is reported.
    EXPECT_EQ(core->Speak2(u"five"), 1);
    // Speak drops "five", so of the two reports asked for, only one succeeds and the count rises
    // from 2 to 3.
    EXPECT_EQ(core->Speak(u"six"), 1);
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    EXPECT_FALSE(engine(kKindSpeechService).reportEnd());
    EXPECT_EQ(g_callbacks, 3);
    // Empty and null texts are refused and queue nothing.
    EXPECT_EQ(core->Speak2(u""), 0);
    EXPECT_EQ(core->Speak2(nullptr), 0);
}

TEST(TextRuns, MixedTextIsCutWhereTheClassChanges) {
    struct Case {
        std::u16string text;
        // Each expected run is its text and whether it counts as English.
        std::vector<std::pair<std::u16string, bool>> runs;  // text, English
    };
    // Digits and punctuation count as non-English, spaces stay with the run before them (a leading
    // space with the run after), an all-space text is one English run, and a surrogate pair stays
    // whole.
    const Case cases[] = {
        {u"Hello 你好 world", {{u"Hello ", true}, {u"你好 ", false}, {u"world", true}}},
        {u"3 apples", {{u"3 ", false}, {u"apples", true}}},
        {u"  ", {{u"  ", true}}},
        {u" 你好", {{u" 你好", false}}},
        {u"a,b", {{u"a", true}, {u",", false}, {u"b", true}}},
        {u"😀x", {{u"😀", false}, {u"x", true}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::u16string, bool>> runs;
        for (const TextRun& run : cutIntoRuns(c.text)) runs.emplace_back(run.text, run.english);
        // On failure the input is printed in UTF-8 to show which case broke.
        EXPECT_EQ(runs, c.runs) << utf16ToUtf8(c.text);
    }
}

TEST_F(SpeechCoreTest, EnglishVoiceSpeaksItsRunsInTurn) {
    world.voices = {{kKindViavoice, {u"Chinese"}}, {kKindSpeechService, {u"English"}}};
    auto core = start();
    // "English" belongs to a different engine kind than the main voice "Chinese", so two engines
    // take turns.
    ASSERT_EQ(core->SetEnglishVoice(u"English"), 1);
    EXPECT_EQ(text(core->GetEnglishVoice()), u"English");
    world.takeLog();

    EXPECT_EQ(core->Speak2(u"Hello 你好 world"), 1);
    // Only the first run, "Hello ", is spoken at once, by the English voice's engine; the rest
    // waits in the queue.
    EXPECT_EQ(world.takeLog(), std::vector<std::string>{"3:SpeakNow Hello "});
    auto queued = core->queueSnapshot();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].kind, CKVSynthTextCore::kMainText);
    EXPECT_EQ(queued[0].text, u"你好 ");
    EXPECT_EQ(queued[1].kind, CKVSynthTextCore::kEnglishText);
    EXPECT_EQ(queued[1].text, u"world");
    // Behind the runs lies an end marker, where the text's single callback is due.
    EXPECT_EQ(queued[2].kind, CKVSynthTextCore::kEndMarker);

    // A second text while the queue is busy: its first run is queued too.
    EXPECT_EQ(core->Speak2(u"Hi"), 1);
    queued = core->queueSnapshot();
    // "Hi" cannot start while the first text is busy, so it is queued after the first end marker
    // (index 2) as an English run, followed by its own marker.
    ASSERT_EQ(queued.size(), 5u);
    EXPECT_EQ(queued[3].kind, CKVSynthTextCore::kEnglishText);
    EXPECT_EQ(queued[3].text, u"Hi");

    // Each end report hands the next run to its engine; each text ends in one callback, and
    // the end of the first text starts the second.
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    EXPECT_TRUE(engine(kKindViavoice).reportEnd());
    EXPECT_EQ(g_callbacks, 0);
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    // Ending "world" reaches the first marker (callback 1) and starts "Hi"; ending "Hi" gives
    // callback 2, after which there is nothing to report.
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
    EXPECT_EQ(g_callbacks, 2);
    EXPECT_FALSE(engine(kKindSpeechService).reportEnd());
    EXPECT_TRUE(core->queueSnapshot().empty());
    EXPECT_EQ(world.takeLog(),
              (std::vector<std::string>{"2:SpeakNow 你好 ", "3:SpeakNow world", "3:SpeakNow Hi"}));

    // The test expects the second argument 2 to be refused and 1 to speak "word" at once through
    // the same engine that spoke "world".
    EXPECT_EQ(core->SpeakWith(u"x", 2), 0);
    EXPECT_EQ(core->SpeakWith(u"word", 1), 1);
    EXPECT_EQ(world.takeLog(), std::vector<std::string>{"3:SpeakNow word"});
}

TEST_F(SpeechCoreTest, ChineseEngineCannotBeTheEnglishVoice) {
    world.voices = {{kKindIbmChinese, {u"IBM Female Voice SC"}},
                    {kKindSpeechService, {u"English", u"Other"}}};
    auto core = start();
    ASSERT_EQ(core->SetVoice(u"English"), 1);
    // A voice of the Chinese engine kind is refused as English voice and leaves none set.
    EXPECT_EQ(core->SetEnglishVoice(u"IBM Female Voice SC"), 0);
    EXPECT_EQ(core->GetEnglishVoice(), nullptr);
    EXPECT_EQ(core->SetEnglishVoice(u"Unknown"), 0);
    EXPECT_EQ(core->SetEnglishVoice(u"Other"), 1);
    EXPECT_EQ(text(core->GetEnglishVoice()), u"Other");
    // The main voice as English voice means no English engine.
    EXPECT_EQ(core->SetEnglishVoice(u"English"), 1);
    // Choosing the main voice clears the English voice, so GetEnglishVoice returns null.
    EXPECT_EQ(core->GetEnglishVoice(), nullptr);
}

TEST_F(SpeechCoreTest, DeviceNamesAreCutToTheBuffer) {
    world.voices = {{kKindSpeechService, {u"Voice"}}};
    auto core = start({u"Speakers 123", u"Headphones"});
    EXPECT_EQ(core->GetDeviceCount(), 2);
    char16_t name[16] = {};
    int length = -1;
    // A buffer of 5 units holds 4 characters plus the terminator: "Spea", length 4.
    EXPECT_EQ(core->GetDeviceName(0, name, 5, &length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::u16string(name), u"Spea");
    // A null buffer of size 0 only measures: "Speakers 123" has 12 characters.
    EXPECT_EQ(core->GetDeviceName(0, nullptr, 0, &length), 1);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(core->GetDeviceName(1, name, 16, &length), 1);
    EXPECT_EQ(std::u16string(name), u"Headphones");
    // A real buffer of size 0 is refused, as is a call with no length pointer.
    EXPECT_EQ(core->GetDeviceName(0, name, 0, &length), 0);
    EXPECT_EQ(core->GetDeviceName(0, nullptr, 0, nullptr), 0);
    // Index 2 is past the two outputs.
    EXPECT_EQ(core->GetDeviceName(2, name, 16, &length), 0);
    // SetDevice answers 0 for a valid output and 1 for an index past the end, the reverse of the
    // other calls.
    EXPECT_EQ(core->SetDevice(1), 0);
    EXPECT_EQ(core->SetDevice(5), 1);
}

// The callback may call the core back: change the voice (the engine that delivers the report
// is replaced), start again, or destroy the core, while the report is still on its way out.
std::function<void(CKVSynthTextCore*&)> g_inside;
// Passed by reference to the case action, so a case that destroys the core can null this pointer
// and the rest of the loop sees that no core is left.
CKVSynthTextCore* g_core = nullptr;

// Counts first, then runs the current case's action inside the callback.
void reenterCallback(std::intptr_t zero, std::intptr_t param1, std::intptr_t param2) {
    countCallback(zero, param1, param2);
    if (g_inside) g_inside(g_core);
}

TEST_F(SpeechCoreTest, TheCallbackMayCallTheCoreBack) {
    struct Case {
        const char* name;
        std::function<void(CKVSynthTextCore*&)> inside;
        int callbacks;
        const char16_t* voiceAfter;  // null: no voice, or no core
        // -1 means the core cannot speak any more, so Speak2 afterwards must fail.
        int afterwards;              // callbacks of a text spoken afterwards; -1: none can be
    };
    const Case cases[] = {
        {"switches voice", [](auto*& core) { EXPECT_EQ(core->SetVoice(u"Other"), 1); }, 1, u"Other",
         1},
        {"uninitialises", [](auto*& core) { core->Uninit(); }, 1, nullptr, -1},
        {"initialises again", [](auto*& core) { EXPECT_EQ(core->Init(nullptr), 1); }, 1, u"Voice",
         0},
        {"destroys the core", [](auto*& core) { std::exchange(core, nullptr)->Destroy(); }, 1,
         nullptr, -1},
        {"speaks again",
         [](auto*& core) {
             // Only while fewer than 3 callbacks have arrived, so the chain stops after three
             // texts and the case expects 3.
             if (g_callbacks < 3) {
                 EXPECT_EQ(core->Speak(u"again"), 1);
             }
         },
         3, u"Voice", 1},
        {"registers another callback", [](auto*& core) { core->SetNotify(countCallback, 7, 8); }, 1,
         u"Voice", 1},
    };
    world.voices = {{kKindSpeechService, {u"Voice", u"Other"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_callbacks = 0;
        g_inside = c.inside;
        // Raw new because some cases end the core through Destroy from inside the callback.
        g_core = new CKVSynthTextCore(fakeEnvironment(world));
        ASSERT_EQ(g_core->Init(nullptr), 1);
        g_core->SetNotify(reenterCallback, 7, 8);
        ASSERT_EQ(g_core->Speak2(u"one"), 1);
        // Each report comes from the engine loaded when it is due.
        while (world.live.count(kKindSpeechService) && engine(kKindSpeechService).reportEnd()) {
        }
        // The loop above stops once the service kind is no longer loaded, as after Uninit or
        // Destroy.
        EXPECT_EQ(g_callbacks, c.callbacks);
        EXPECT_EQ(text(g_core ? g_core->GetVoice() : nullptr), text(c.voiceAfter));

        // Cleared so the follow-up text does not re-enter the core.
        g_inside = nullptr;
        if (g_core) {
            // Example: "initialises again" has afterwards 0, so Speak2 succeeds and the engine
            // reports, but no callback comes, since the fresh Init left no callback registered.
            EXPECT_EQ(g_core->Speak2(u"two"), c.afterwards < 0 ? 0 : 1);
            if (c.afterwards >= 0) {
                EXPECT_TRUE(engine(kKindSpeechService).reportEnd());
            }
            EXPECT_EQ(g_callbacks, c.callbacks + std::max(c.afterwards, 0));
            // The core came from new and leaves through Destroy, whether or not a case used it.
            std::exchange(g_core, nullptr)->Destroy();
        }
    }
}

// Reports come from the engine's own thread while the calling thread keeps speaking and
// stopping; run under ThreadSanitizer this shows that the queue is properly locked.
TEST_F(SpeechCoreTest, ReportsFromAnotherThreadWhileSpeakingAndStopping) {
    world.voices = {{kKindSpeechService, {u"Voice"}}};
    // In free-running mode the fake engine reports ends by itself on its own thread instead of
    // waiting for reportEnd.
    world.freeRunning = true;
    auto core = start();
    constexpr int kTexts = 200;
    for (int i = 0; i < kTexts; ++i) ASSERT_EQ(core->Speak2(u"text"), 1);
    // Waits at most 30 seconds, polling every 5 ms, for all 200 texts to be reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_callbacks < kTexts && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_callbacks, kTexts);

    g_callbacks = 0;
    for (int i = 0; i < kTexts; ++i) {
        core->Speak2(u"text");
        if (i % 7 == 0) core->Stop();
        if (i % 11 == 0) core->Speak(u"again");
    }
    core->Uninit();
    g_afterUninit = true;
    const int reported = g_callbacks;
    // At most one report per Speak2 text plus one per Speak "again"; i runs 0 to 199, so i % 11 ==
    // 0 holds 19 times, which equals kTexts / 11 + 1.
    EXPECT_LE(reported, kTexts + kTexts / 11 + 1);
    // Gives any report still under way 50 ms to show up after Uninit.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_lateCallbacks, 0);
}

}  // namespace
}  // namespace wf::test
