/*
 * Builds the mistakes book for one section. The section's class setting names the list, and the
 * review log's answers are replayed with fsrsFor(section) to find the missed words. Each missed
 * word becomes a tree row, with its meaning looked up in the list's words. words reads the rows
 * back in tree order, and the review button emits them through reviewWanted before closing.
 */
#include "study/ui/mistakeswindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "home/settings.h"
#include "platform/notifier.h"
#include "platform/qt/icons.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "study/statistics.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Ratings 1 to 3 have their own names; 4 and any other value show as 熟悉.
const char* ratingName(int rating) {
    switch (rating) {
        case 1: return "忘记";
        case 2: return "模糊";
        case 3: return "记得";
        default: return "熟悉";
    }
}

// The year is padded to four digits and the month and day to two, followed by the rating name,
// with no time of day.
QString lastAnswerText(const ReviewAnswer& answer) {
    const LocalTime t = localTimeAt(answer.time);
    return QString("%1-%2-%3 %4")
        .arg(t.year, 4, 10, QChar('0'))
        .arg(t.month, 2, 10, QChar('0'))
        .arg(t.day, 2, 10, QChar('0'))
        .arg(ratingName(answer.rating));
}

}  // namespace

MistakesWindow::MistakesWindow(std::string section, const Clock& clock, Notifier& notifier,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName("错词本");
    setWindowTitle(qt("错词本 - " + section));
    setAttribute(Qt::WA_DeleteOnClose);

    const std::string className = readSetting(section, "class", "");
    std::vector<MissedWord> missed;
    ListWords list;
    // Both names are checked before they build a file path; if either fails, the window opens with
    // no rows and the review button disabled.
    if (isSafeListName(className) && isSafeName(section)) {
        const std::vector<ReviewAnswer> answers =
            ReviewLog(reviewLogPath(className, section), clock, notifier).answers();
        missed = missedWords(answers, replayMemory(answers, fsrsFor(section)));
        list = readListWords(className);
    }

    m_tree = new QTreeWidget;
    m_tree->setObjectName("树型框_错词");
    m_tree->setAccessibleName("错词");
    m_tree->setToolTip("答错或遗忘过的单词，遗忘次数多的在前");
    m_tree->setRootIsDecorated(false);
    m_tree->setAlternatingRowColors(true);
    // Uniform heights let the view size every row from one.
    m_tree->setUniformRowHeights(true);  // thousands of rows on a long list
    m_tree->setHeaderLabels({"单词", "释义", "遗忘", "答错", "上次作答"});
    for (const MissedWord& word : missed) {
        // A word missing from the list's meanings gets an empty 释义 cell rather than being dropped.
        const auto meaning = list.meanings.find(word.word);
        auto* item = new QTreeWidgetItem(
            {qt(word.word), meaning == list.meanings.end() ? QString() : qt(meaning->second),
             QString::number(word.lapses), QString::number(word.misses),
             lastAnswerText(word.lastAnswer)});
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setTextAlignment(3, Qt::AlignCenter);
        m_tree->addTopLevelItem(item);
    }
    // Only the meaning column stretches; the others fit their contents, and the last does not take
    // the leftover width.
    m_tree->header()->setStretchLastSection(false);
    for (int c : {0, 2, 3, 4}) m_tree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The first row becomes current so the arrow keys start at the top.
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));

    auto* summary = new QLabel(missed.empty()
                                   ? QString("还没有答错或遗忘过的单词。")
                                   : QString("共 %1 个单词答错或遗忘过。").arg(missed.size()));
    summary->setObjectName("标签_错词说明");

    auto* review = new QPushButton("复习这些词(&R)");
    review->setObjectName("按钮_复习这些词");
    review->setIcon(themedIcon("view-refresh"));
    review->setToolTip("现在就用复习测试复习这些单词（Alt+R）");
    // With nothing missed there is nothing to review.
    review->setEnabled(!missed.empty());
    connect(review, &QPushButton::clicked, this, [this] {
        // The words are read from the tree before close, because closing deletes the window.
        emit reviewWanted(words());
        close();
    });
    auto* closeButton = new QPushButton("关闭(&C)");
    closeButton->setObjectName("按钮_关闭");
    closeButton->setIcon(themedIcon("window-close"));
    closeButton->setToolTip("关闭错词本（Esc）");
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes the window from any control in it, not only from the close button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(review);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(640, 420);
    m_tree->setFocus();
}

QStringList MistakesWindow::words() const {
    QStringList found;
    // Only column 0, the word itself, is returned, in the tree's order.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) found << m_tree->topLevelItem(i)->text(0);
    return found;
}

}  // namespace wf
