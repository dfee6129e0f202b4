#include "study/studycycle.h"

#include <algorithm>
#include <system_error>

#include "home/programfolder.h"
#include "platform/fileio.h"
#include "platform/notifier.h"
#include "study/reviewlog.h"
#include "study/reviewsession.h"
#include "study/schedule.h"
#include "vocab/vocabtree.h"

namespace wf {

std::filesystem::path studyFilePath(std::string_view className, std::string_view section) {
    return entryIgnoringCase(listFolder(className) / "unit", std::string(section) + "-study.xml");
}

std::filesystem::path wordsFilePath(std::string_view className, std::string_view section) {
    return entryIgnoringCase(listFolder(className) / "unit", std::string(section) + "-words.xml");
}

StudyCycle::StudyCycle(std::string section, const Clock& clock, Notifier& notifier)
    : m_section(std::move(section)), m_clock(clock), m_notifier(notifier) {}

bool StudyCycle::save() {
    return saveListProgress(m_section, m_progress);
}

const WordEntry* StudyCycle::currentWord() const {
    int index = phase() == Phase::Learn ? m_progress.position : m_progress.counter;
    if (index < 1 || index > static_cast<int>(m_words.size())) return nullptr;
    return &m_words[static_cast<std::size_t>(index - 1)];
}

std::string StudyCycle::finishMessage() const {
    return "嗨！尽然完成了 " + std::to_string(effectiveDailyWords()) +
           "个单词的学习。别忘了来复习哦！";
}

std::string StudyCycle::stageProgress() const {
    const std::string stageWords = std::to_string(m_words.size());
    switch (phase()) {
        case Phase::Learn:
            return "新词 " + std::to_string(std::min(m_progress.counter, effectiveDailyWords())) +
                   "/" + std::to_string(effectiveDailyWords());
        case Phase::Quiz:
            return "测验 " + std::to_string(m_progress.counter) + "/" + stageWords;
        case Phase::Dictation:
            return "听写 " + std::to_string(m_progress.counter) + "/" + stageWords;
        case Phase::Review:
            break;
    }
    return {};
}

StudyCycle::Step StudyCycle::start() {
    m_progress = loadListProgress(m_section);
    if (!isSafeListName(m_progress.className) || !isSafeName(m_section)) {
        m_notifier.notify("这个用户的词库名称无效，无法学习：" + m_progress.className, Icon::Error);
        return Step::ListRefused;
    }
    switch (phase()) {
        case Phase::Review:
            return Step::OpenReview;
        case Phase::Quiz:
            return enterStudyFileStage(Phase::Quiz);
        case Phase::Dictation: {
            const Step step = enterStudyFileStage(Phase::Dictation);
            return step == Step::Dictate ? countWordAlreadyWritten() : step;
        }
        case Phase::Learn:
            // Under the memory curve the day's reviews come before new words, once a day.
            if (reviewDueByCalendar()) {
                m_calendarReview = true;
                return Step::OpenReview;
            }
            return resumeLearn();
    }
    // A stage number that no stage has: start the day's learning afresh.
    m_progress.phase = Phase::Learn;
    m_progress.counter = 1;
    save();
    return enterLearn();
}

StudyCycle::Step StudyCycle::resumeLearn() {
    const Step step = enterLearn();
    return step == Step::ShowWord ? countWordAlreadyRecorded() : step;
}

bool StudyCycle::reviewDueByCalendar() {
    if (scheduleMode(m_section) != ScheduleMode::Fsrs) return false;
    const std::int64_t today = dayNumber(m_clock.now());
    ReviewLog log(reviewLogPath(m_progress.className, m_section), m_clock, m_notifier);
    for (const ReviewAnswer& answer : log.answers()) {
        if (answer.kind != AnswerKind::Learn && answer.kind != AnswerKind::Manual &&
            dayNumber(localTimeAt(answer.time)) == today) {
            return false;
        }
    }
    // Chosen exactly as the test will choose them, its telling kept quiet.
    RecordingNotifier quiet;
    ReviewSession session(m_section, quiet);
    session.setClock(m_clock);
    return session.open();
}

StudyCycle::Step StudyCycle::leaveReview() {
    // The day's review before new words, left: learning goes on where it stood.
    if (phase() == Phase::Learn && m_calendarReview) {
        m_calendarReview = false;
        return resumeLearn();
    }
    if (phase() != Phase::Review) return Step::WrongPhase;
    leaveReviewStage(m_progress);
    save();
    return enterLearn();
}

StudyCycle::Step StudyCycle::enterLearn() {
    // A unit that runs out is followed by the next; a missing unit ends the list.
    for (;;) {
        if (!unitExists(m_progress.className, m_progress.unit)) {
            if (auto kept = keptUnreadableUnit(m_progress.className, m_progress.unit)) {
                return unitUnreadable(kept->filename().string());
            }
            m_progress.phase = Phase::Review;
            m_progress.position = 1;
            save();
            m_notifier.notify(m_progress.className + "  的单词都背完了", Icon::Information);
            return Step::EndOfList;
        }
        const std::filesystem::path unitFile = unitFilePath(m_progress.className, m_progress.unit);
        WordFileRead read = readWordFile(unitFile);
        if (read.error == WordFileError::CannotRead) return unitUnreadable({});
        if (read.error == WordFileError::Unreadable) {
            // Set aside like any word file that cannot be parsed, so that downloading the unit
            // again cannot overwrite what may still be mended by hand.
            auto kept = keepUnreadableFile(unitFile, fileStamp(m_clock.now()));
            return unitUnreadable(kept ? kept->filename().string() : std::string());
        }
        if (read.words.empty()) m_notifier.notify(kWordFormatMessage, Icon::Warning);
        m_words = std::move(read.words);
        if (m_progress.position < 1) m_progress.position = 1;
        if (m_progress.position <= static_cast<int>(m_words.size())) return Step::ShowWord;
        m_progress.unit += 1;
        m_progress.position = 1;
        save();
    }
}

StudyCycle::Step StudyCycle::enterStudyFileStage(Phase stage) {
    m_progress.phase = stage;
    std::error_code ec;
    if (stage == Phase::Dictation &&
        !std::filesystem::exists(studyFilePath(m_progress.className, m_section), ec) && !ec) {
        // The end of the cycle removes the study file before it saves the progress: the program
        // was stopped in between, and the review comes next.
        finishCycle();
        return Step::OpenReview;
    }
    WordList studied;
    loadWordFile(studyFilePath(m_progress.className, m_section), studied, m_notifier);
    m_words = std::move(studied);
    if (m_words.empty()) {
        // Nothing was learned (or the study file is gone): learning goes on where it stands.
        m_progress.phase = Phase::Learn;
        m_progress.counter = 1;
        save();
        return enterLearn();
    }
    if (m_progress.counter < 1) m_progress.counter = 1;
    if (m_progress.counter > static_cast<int>(m_words.size())) {
        if (stage == Phase::Quiz) {
            m_progress.counter = 1;
            save();
            return enterStudyFileStage(Phase::Dictation);
        }
        return finishCycle();
    }
    return stage == Phase::Quiz ? Step::AskQuestion : Step::Dictate;
}

StudyCycle::Step StudyCycle::recordWord() {
    if (phase() != Phase::Learn) return advance();
    if (const WordEntry* word = currentWord()) {
        // A word that did not reach the study file is not learned: it stays on screen.
        if (!appendWordEntry(studyFilePath(m_progress.className, m_section), m_progress.className,
                             *word, m_clock.now(), m_notifier)) {
            return Step::ShowWord;
        }
        // Counted and moved on in one write of the progress (by advance).
        m_progress.counter += 1;
    }
    return advance();
}

// A word goes to its file before the progress that counts it is saved. A program stopped in
// between leaves the word in view as the last entry of the file: it is counted now instead of
// being written a second time.
StudyCycle::Step StudyCycle::countWordAlreadyRecorded() {
    const WordEntry* word = currentWord();
    const WordFileRead studied = readWordFile(studyFilePath(m_progress.className, m_section));
    // The unit's entry gets its recording and examples only while it is in view: the count
    // and the texts tell.
    if (!word || studied.words.size() != static_cast<std::size_t>(m_progress.counter) ||
        studied.words.back().en != word->en || studied.words.back().ch != word->ch) {
        return Step::ShowWord;
    }
    m_progress.counter += 1;
    return advance();
}

StudyCycle::Step StudyCycle::countWordAlreadyWritten() {
    const WordEntry* word = currentWord();
    const WordFileRead written = readWordFile(wordsFilePath(m_progress.className, m_section));
    // A copy of the study file's entry; its recording's path tells apart words spelt alike.
    if (!word || written.words.empty()) return Step::Dictate;
    const WordEntry& last = written.words.back();
    if (last.en != word->en || last.ch != word->ch || last.mp3 != word->mp3 ||
        last.sentence != word->sentence) {
        return Step::Dictate;
    }
    m_progress.counter += 1;
    if (m_progress.counter > static_cast<int>(m_words.size())) return finishCycle();
    save();
    return Step::Dictate;
}

StudyCycle::Step StudyCycle::advance() {
    if (phase() != Phase::Learn) return Step::WrongPhase;
    if (m_progress.counter > effectiveDailyWords()) {
        // The day's words are learned. Learning resumes after the last of them next time.
        m_progress.counter = 1;
        m_progress.position += 1;
        if (m_progress.position > static_cast<int>(m_words.size())) {
            m_progress.unit += 1;
            m_progress.position = 1;
        }
        m_progress.phase = Phase::Quiz;
        save();
        return enterStudyFileStage(Phase::Quiz);
    }
    m_progress.position += 1;
    if (m_progress.position > static_cast<int>(m_words.size())) {
        m_progress.unit += 1;
        m_progress.position = 1;
    }
    save();
    return enterLearn();
}

StudyCycle::Step StudyCycle::quizCorrect() {
    if (phase() != Phase::Quiz) return Step::WrongPhase;
    m_progress.counter += 1;
    if (m_progress.counter > static_cast<int>(m_words.size())) {
        m_progress.counter = 1;
        m_progress.phase = Phase::Dictation;
        save();
        return enterStudyFileStage(Phase::Dictation);
    }
    save();
    return Step::AskQuestion;
}

StudyCycle::Step StudyCycle::dictationCorrect() {
    if (phase() != Phase::Dictation) return Step::WrongPhase;
    if (const WordEntry* word = currentWord()) {
        // The study file is deleted at the end of the cycle: a word that did not reach the words
        // file keeps the cycle on it, so that nothing is lost.
        if (!appendWordEntry(wordsFilePath(m_progress.className, m_section), m_progress.className,
                             *word, m_clock.now(), m_notifier)) {
            return Step::Dictate;
        }
    }
    m_progress.counter += 1;
    if (m_progress.counter > static_cast<int>(m_words.size())) return finishCycle();
    save();
    return Step::Dictate;
}

StudyCycle::Step StudyCycle::dictationGiveUp() {
    if (phase() != Phase::Dictation) return Step::WrongPhase;
    WordEntry* word = m_progress.counter >= 1 && m_progress.counter <= static_cast<int>(m_words.size())
                          ? &m_words[static_cast<std::size_t>(m_progress.counter - 1)]
                          : nullptr;
    const std::string countBefore = word ? word->num : std::string();
    markWord(m_progress.counter);
    // The word the learner could not write is the one most worth reviewing: it reaches the words
    // file too, its count raised, instead of going with the study file at the end of the cycle.
    if (word && !appendWordEntry(wordsFilePath(m_progress.className, m_section),
                                 m_progress.className, *word, m_clock.now(), m_notifier)) {
        word->num = countBefore;
        return Step::Dictate;
    }
    m_progress.counter += 1;
    if (m_progress.counter > static_cast<int>(m_words.size())) return finishCycle();
    save();
    return Step::Dictate;
}

StudyCycle::Step StudyCycle::unitUnreadable(const std::string& keptAs) {
    std::string text = "第 " + std::to_string(m_progress.unit) + " 单元的单词文件无法读取";
    if (!keptAs.empty()) text += "，已原样保留为 " + keptAs;
    text += "。学习进度保持不变：请重新下载这个词库或修复这个文件后再来学习。";
    m_notifier.notify(text, Icon::Error);
    m_words.clear();
    return Step::UnitUnreadable;
}

StudyCycle::Step StudyCycle::finishCycle() {
    std::error_code ec;
    std::filesystem::remove(studyFilePath(m_progress.className, m_section), ec);
    m_progress.phase = Phase::Review;
    m_progress.counter = 1;
    save();
    return Step::CycleFinished;
}

int StudyCycle::markWord(int index) {
    if (index < 1 || index > static_cast<int>(m_words.size())) return 0;
    WordEntry& word = m_words[static_cast<std::size_t>(index - 1)];
    int count = settingToInt(word.num) + 1;
    word.num = std::to_string(count);
    return count;
}

bool StudyCycle::setWordRecording(int index, std::string mp3) {
    if (index < 1 || index > static_cast<int>(m_words.size())) return false;
    m_words[static_cast<std::size_t>(index - 1)].mp3 = std::move(mp3);
    return true;
}

bool StudyCycle::setWordSentence(int index, std::string sentence) {
    if (index < 1 || index > static_cast<int>(m_words.size())) return false;
    m_words[static_cast<std::size_t>(index - 1)].sentence = std::move(sentence);
    return true;
}

}  // namespace wf
