/*
 * Chooses the words of one review test and keeps their counts in an open words document until the
 * test ends. open reads the list's progress and opens the words file. It then picks words from a
 * given set, by the memory model replayed from the review log, or by their counts. With too few
 * words it tells the user, moves a list out of its Review stage and keeps nothing.
 * answeredCorrectly lowers counts in memory and in the document, and finish saves the document
 * before it touches the stage, so open must come before both.
 */
#include "study/reviewsession.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "study/reviewlog.h"
#include "study/schedule.h"
#include "study/studycycle.h"
#include "vocab/vocabtree.h"

namespace wf {

bool isDue(const WordEntry& word) {
    // settingToInt turns the stored text into a number; a count of zero or below is not due.
    return settingToInt(word.num) > 0;
}

ReviewSession::ReviewSession(std::string section, Notifier& notifier)
    : m_section(std::move(section)), m_notifier(notifier) {}

bool ReviewSession::open() {
    m_progress = loadListProgress(m_section);
    // The mistakes book's review comes between stages and leaves the list's stage as it is.
    m_openedInReview = m_progress.phase == Phase::Review && !m_only;
    m_words.clear();
    m_positions.clear();
    m_document.reset();
    bool unreadable = false;
    // Only names that these checks accept become a path; otherwise no document opens and the list
    // counts as having no words.
    if (isSafeListName(m_progress.className) && isSafeName(m_section)) {
        const std::filesystem::path path = wordsFilePath(m_progress.className, m_section);
        std::string error;
        m_document = WordDocument::open(path, &error);
        std::error_code ec;
        // A missing file just means no words. An existing file that fails to open is reported
        // here, and the later no-review notice is held back.
        if (!m_document && std::filesystem::exists(path, ec)) {
            // Left exactly as it is: nothing in this test writes to it.
            unreadable = true;
            m_notifier.notify("复习用的单词文件 " + path.filename().string() + " 无法读取（" +
                                  error + "），已原样保留，这次不能复习。",
                              Icon::Error);
        }
    }
    if (m_document) {
        WordList all = m_document->entries();
        std::vector<std::size_t> positions = m_document->elementPositions();
        std::vector<std::size_t> chosen;
        if (m_only) {
            const std::unordered_set<std::string> only(m_only->begin(), m_only->end());
            std::unordered_set<std::string> taken;
            for (std::size_t i = 0; i < all.size(); ++i) {
                // Takes the first entry of each requested English text, so a text repeated in the
                // file or in m_only is asked only once.
                if (only.contains(all[i].en) && taken.insert(all[i].en).second) chosen.push_back(i);
            }
        } else if (scheduleMode(m_section) == ScheduleMode::Fsrs) {
            // The calendar decides, whatever the list's stage.
            chosen = dueUnderTheMemoryModel(all);
        } else {
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (!m_openedInReview || isDue(all[i])) chosen.push_back(i);
            }
        }
        // positions runs parallel to the entries, so m_positions[k] locates m_words[k] in the
        // document.
        for (std::size_t i : chosen) {
            m_words.push_back(all[i]);
            m_positions.push_back(positions[i]);
        }
    }
    // The mistakes book needs one word; other tests need kMinimumReviewWords.
    if (static_cast<int>(m_words.size()) >= (m_only ? 1 : kMinimumReviewWords)) return true;

    if (!unreadable) {
        m_notifier.notify(m_only ? kNoMistakesToReviewMessage : kNoReviewMessage,
                          Icon::Information);
    }
    // A list that opened in Review leaves that stage even when no test runs.
    if (m_openedInReview) {
        leaveReviewStage(m_progress);
        saveListProgress(m_section, m_progress);
    }
    m_document.reset();
    m_words.clear();
    m_positions.clear();
    return false;
}

std::vector<std::size_t> ReviewSession::dueUnderTheMemoryModel(const WordList& all) {
    static const SystemClock systemClock;
    // Without setClock, one static system clock serves every session.
    const Clock& clock = m_clock ? *m_clock : systemClock;
    ReviewLog log(reviewLogPath(m_progress.className, m_section), clock, m_notifier);
    const Fsrs fsrs = fsrsFor(m_section);
    const MemoryMap memories = replayMemory(log.answers(), fsrs);
    std::unordered_map<std::string, std::size_t> firstEntry;
    // try_emplace keeps the first index of each English text; later duplicates are never chosen.
    for (std::size_t i = 0; i < all.size(); ++i) firstEntry.try_emplace(all[i].en, i);
    std::vector<std::size_t> chosen;
    for (const std::string& word :
         dueWordsByRetrievability(memories, clock.now(), fsrs, kDailyReviewLimit)) {
        // A word found in the log but no longer in the words file is passed over.
        if (auto found = firstEntry.find(word); found != firstEntry.end()) {
            chosen.push_back(found->second);
        }
    }
    // Words learned before the list had a log (or under the classic schedule) are due by their
    // counts until their first answer gives them a memory.
    for (std::size_t i = 0; i < all.size() && chosen.size() < kDailyReviewLimit; ++i) {
        // Only the first entry of each text is taken. firstEntry already holds every text, so
        // operator[] adds no key here.
        if (!memories.contains(all[i].en) && firstEntry[all[i].en] == i && isDue(all[i])) {
            chosen.push_back(i);
        }
    }
    return chosen;
}

int ReviewSession::answeredCorrectly(std::size_t index) {
    // Returns 0 without any change for an index outside the test or when no document is open.
    if (index >= m_words.size() || !m_document) return 0;
    WordEntry& word = m_words[index];
    int count = settingToInt(word.num) - 1;
    word.num = std::to_string(count);
    // Writes the new count at the word's own position in the document, so other entries with the
    // same name keep theirs; nothing reaches the disk until finish.
    m_document->setReviewCount(m_positions[index], word.num);
    return count;
}

bool ReviewSession::finish() {
    if (!m_document) return false;
    // The counts first: a list whose counts were not written is reviewed again, not moved on.
    const std::filesystem::path path = wordsFilePath(m_progress.className, m_section);
    if (!m_document->save(path)) {
        m_notifier.notify("复习结果没能写入 " + path.filename().string() +
                              "（文件或文件夹不可写，或磁盘已满），学习进度保持不变。"
                              "请检查后再按一次“完成”。",
                          Icon::Error);
        return false;
    }
    if (m_openedInReview) {
        leaveReviewStage(m_progress);
        saveListProgress(m_section, m_progress);
    }
    return true;
}

}  // namespace wf
