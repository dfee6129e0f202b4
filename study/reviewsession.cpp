#include "study/reviewsession.h"

#include <filesystem>
#include <system_error>

#include "study/studycycle.h"
#include "vocab/vocabtree.h"

namespace wf {

bool isDue(const WordEntry& word) {
    return settingToInt(word.num) > 0;
}

ReviewSession::ReviewSession(std::string section, Notifier& notifier)
    : m_section(std::move(section)), m_notifier(notifier) {}

bool ReviewSession::open() {
    m_progress = loadListProgress(m_section);
    m_openedInReview = m_progress.phase == Phase::Review;
    m_words.clear();
    m_positions.clear();
    m_document.reset();
    bool unreadable = false;
    if (isSafeListName(m_progress.className) && isSafeName(m_section)) {
        const std::filesystem::path path = wordsFilePath(m_progress.className, m_section);
        std::string error;
        m_document = WordDocument::open(path, &error);
        std::error_code ec;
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
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (m_openedInReview && !isDue(all[i])) continue;
            m_words.push_back(std::move(all[i]));
            m_positions.push_back(positions[i]);
        }
    }
    if (static_cast<int>(m_words.size()) >= kMinimumReviewWords) return true;

    if (!unreadable) m_notifier.notify(kNoReviewMessage, Icon::Information);
    if (m_openedInReview) {
        leaveReviewStage(m_progress);
        saveListProgress(m_section, m_progress);
    }
    m_document.reset();
    m_words.clear();
    m_positions.clear();
    return false;
}

int ReviewSession::answeredCorrectly(std::size_t index) {
    if (index >= m_words.size() || !m_document) return 0;
    WordEntry& word = m_words[index];
    int count = settingToInt(word.num) - 1;
    word.num = std::to_string(count);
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
