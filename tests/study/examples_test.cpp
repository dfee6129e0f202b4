/*
 * Tests the example-sentence path of a word. cleanExampleLine strips leading numbering, and
 * storedExampleRows decides whether a stored block is long enough to show. examplesFromLookup
 * splits a CR LF lookup answer into a heading and sentence, translation and source triples,
 * ordered shortest first. findExamples chains them through injected ExampleServices: it uses the
 * stored block when it qualifies, and otherwise probes the network before a single lookup.
 * ExampleWorker runs such jobs off the calling thread, and a job replaced by a later start
 * delivers nothing.
 */
#include "study/examples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/codec.h"
#include "study/sentenceexercise.h"

namespace wf {
namespace {

// Lines as the lookup gives them: each followed by CR LF.
std::string lookupText(const std::vector<std::string>& lines) {
    // Every line gets its CR LF, the last one included, so tests can check that the joined
    // sentence block drops the final one.
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

TEST(Examples, CleaningCutsUpToTheFirstFullStopFollowedByABlank) {
    // Only a full stop followed by a blank counts. "1.5 metres" and "Ends here." stay whole, while
    // "Mr. Smith left." loses its first word, and blanks left around the rest are trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"3. He is here.", "He is here."},
        {"Mr. Smith left.", "Smith left."},
        {"12.  Two blanks.  ", "Two blanks."},
        {"No full stop here", "No full stop here"},
        {"Ends here.", "Ends here."},
        {"1.5 metres", "1.5 metres"},
    };
    for (const auto& [line, cleaned] : cases) EXPECT_EQ(cleanExampleLine(line), cleaned) << line;
}

TEST(Examples, AStoredBlockIsShownOnlyWhenLongerThan100Bytes) {
    // 101 and 100 bytes as the file counts them: each Chinese character is two.
    const std::string heading = "例句";  // 4 bytes
    // 4 bytes of heading, 2 for CR LF and 95 letters make 101 bytes; one letter fewer gives
    // exactly 100, which is not enough.
    const std::string block101 = heading + "\r\n" + std::string(95, 'a');
    const std::string block100 = heading + "\r\n" + std::string(94, 'a');
    ASSERT_EQ(gb18030Length(block101), 101u);
    ASSERT_EQ(gb18030Length(block100), 100u);
    // A shown block comes back split at its CR LF breaks into rows.
    EXPECT_EQ(storedExampleRows(block101), (std::vector<std::string>{heading, std::string(95, 'a')}));
    EXPECT_EQ(storedExampleRows(block100), std::nullopt);
}

TEST(Examples, TenLinesOrMoreGiveTheEntriesAtFixedPlacesShortestFirst) {
    const std::string text = lookupText({
        "apple 的例句",
        "1. She ate a big red apple today.", "她今天吃了一个大红苹果。", "来自互联网",
        "2. An apple a day.", "一天一个苹果。", "来自《权威词典》",
        "3. Apples are sweet.", "苹果是甜的。", "not a known source",
        "ignored line", "来自互联网",
    });
    auto rows = examplesFromLookup(text);
    ASSERT_TRUE(rows);
    // Numbering is cut from each English line, and triples sort by that line's length: 15, 17 and
    // 30 bytes.
    const std::vector<std::string> expected = {
        "apple 的例句",
        "An apple a day.", "一天一个苹果。", "来自《权威词典》",
        "Apples are sweet.", "苹果是甜的。", "not a known source",
        "She ate a big red apple today.", "她今天吃了一个大红苹果。", "来自互联网",
    };
    EXPECT_EQ(rows->rows, expected);
    std::string block = expected[0];
    for (std::size_t i = 1; i < expected.size(); ++i) block += "\r\n" + expected[i];
    EXPECT_EQ(rows->sentence, block) << "no CR LF after the last source line";

    // The sentence exercise then works on the shortest example.
    auto exercise = sentenceExercise(*rows->sentence);
    ASSERT_TRUE(exercise);
    // Two words of the first example become stars, and the prompt is its translation followed by
    // two blanks and a fixed instruction.
    EXPECT_EQ(exercise->text, "An * * day.");
    EXPECT_EQ(exercise->prompt, "一天一个苹果。  将句子补充完整");
}

TEST(Examples, NineLinesBuildEntriesOnlyFromSourceLines) {
    // Known sources end lines 4 and 7 only: two triples, so nothing is shown.
    EXPECT_EQ(examplesFromLookup(lookupText({"heading", "Cats sleep.", "猫睡觉。", "来自互联网",
                                             "Dogs run fast.", "狗跑得快。",
                                             " 来自美剧《生活大爆炸》 ", "Birds fly.", "鸟飞。"})),
              std::nullopt);

    // Sources end lines 4, 7 and 9: each makes the triple that ends with it, overlapping ones
    // included, since nine lines have no fixed places.
    auto rows = examplesFromLookup(lookupText({"heading", "Cats sleep.", "猫睡觉。", "来自互联网",
                                               "Dogs run.", "狗跑。", "来自互联网", "鸟飞。",
                                               "来自《权威词典》"}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rows, (std::vector<std::string>{"heading", "Dogs run.", "狗跑。", "来自互联网",
                                                    "来自互联网", "鸟飞。", "来自《权威词典》",
                                                    "Cats sleep.", "猫睡觉。", "来自互联网"}))
        << "ordered by byte length: 9, 10 (five Chinese characters), 11";
}

TEST(Examples, EqualLengthsKeepTheirOrder) {
    const std::string text = lookupText({
        "h", "Bbb.", "二", "来自互联网", "Aaa.", "一", "来自互联网", "Cc.", "三", "来自互联网",
    });
    auto rows = examplesFromLookup(text);
    ASSERT_TRUE(rows);
    // "Cc." is 3 bytes and goes first. "Bbb." and "Aaa." are both 4 and keep their lookup order,
    // so the sort is stable.
    EXPECT_EQ(rows->rows, (std::vector<std::string>{"h", "Cc.", "三", "来自互联网", "Bbb.", "二",
                                                    "来自互联网", "Aaa.", "一", "来自互联网"}));
}

TEST(Examples, ShortOrEmptyLookupsShowNothing) {
    // An empty answer and one of eight lines give nothing; nine lines is the fewest that gives
    // rows in these tests.
    EXPECT_EQ(examplesFromLookup(""), std::nullopt);
    EXPECT_EQ(examplesFromLookup(lookupText({"a", "b", "c", "d", "e", "f", "g", "h"})),
              std::nullopt);
}

// Counts how often the injected probe and lookup run, so tests can show when findExamples left the
// network alone.
struct Counting {
    std::atomic<int> probes{0};
    std::atomic<int> lookups{0};
    // The probe reports the given online state and the lookup always returns answer. Both capture
    // this, so the Counting object must outlive the services.
    ExampleServices services(bool online, std::string answer) {
        return {[this, online] {
                    ++probes;
                    return online;
                },
                [this, answer](const std::string&, std::stop_token) {
                    ++lookups;
                    return answer;
                }};
    }
};

TEST(Examples, TheWorkerShowsALongStoredBlockWithoutTheNetwork) {
    Counting counting;
    const std::string answer =
        lookupText({"h", "Aa.", "一", "来自互联网", "Bb.", "二", "来自互联网", "Cc.", "三", "来自互联网"});
    // 9 bytes of heading and CR LF, 100 x's, two CR LF and "end" make 116 bytes, over the limit.
    // The empty row between the two breaks is kept.
    const std::string stored = "heading\r\n" + std::string(100, 'x') + "\r\n\r\nend";
    auto shown = findExamples("apple", stored, counting.services(true, answer), {});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rows, (std::vector<std::string>{"heading", std::string(100, 'x'), "", "end"}));
    EXPECT_FALSE(shown->sentence) << "the word keeps its own block";
    // Neither the probe nor the lookup ran.
    EXPECT_EQ(counting.probes + counting.lookups, 0);

    // A short stored block falls through to the lookup, whose ten-line answer yields a sentence
    // block.
    auto fetched = findExamples("apple", "short block", counting.services(true, answer), {});
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->sentence);
    EXPECT_EQ(counting.lookups, 1);

    // An empty stored block while offline yields nothing, and the probe keeps the lookup from
    // running.
    EXPECT_FALSE(findExamples("apple", "", counting.services(false, answer), {}));
    EXPECT_EQ(counting.lookups, 1) << "offline: no lookup";
}

TEST(Examples, AStoppedWorkerDeliversNothing) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> started{0};
    const std::string answer =
        lookupText({"h", "Aa.", "一", "来自互联网", "Bb.", "二", "来自互联网", "Cc.", "三", "来自互联网"});
    // The lookup for "first" blocks until released and ignores its stop token. The first job is
    // therefore still running when the second starts, and only its delivery can be held back.
    ExampleWorker worker({[] { return true; },
                          [&](const std::string& word, std::stop_token) {
                              ++started;
                              if (word == "first") {
                                  std::unique_lock lock(mutex);
                                  released.wait(lock, [&] { return release; });
                              }
                              return answer;
                          }});
    std::mutex deliveredMutex;
    std::vector<std::string> delivered;
    // Each callback records the word it was made for. The mutex guards delivered, since start
    // returns while the job is still in its lookup, so jobs run outside the test thread.
    auto record = [&](std::string word) {
        return [&, word](ExampleRows) {
            std::lock_guard lock(deliveredMutex);
            delivered.push_back(word);
        };
    };
    worker.start("first", "", record("first"));
    while (started < 1) std::this_thread::yield();
    worker.start("second", "", record("second"));  // does not wait for the first
    {
        // release is set under the mutex so the waiting lookup cannot miss the notification.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // After both jobs end, only the second word was delivered, although the first lookup also
    // returned a full answer.
    worker.wait();
    EXPECT_EQ(delivered, (std::vector<std::string>{"second"}));
}

}  // namespace
}  // namespace wf
