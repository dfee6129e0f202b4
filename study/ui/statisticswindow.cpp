/*
 * Builds the statistics window for one section. The constructor reads the section's review
 * answers, replays them through the section's Fsrs parameters and keeps the resulting
 * StudyStatistics. Both the summary row and the data tab are filled from that one value. Chart
 * tabs come from the loaded module's four functions when the module is there; otherwise a single
 * label tab says why. The window frees itself on close and only emits mistakesWanted(), leaving
 * the caller to open the mistakes book.
 */
#include "study/ui/statisticswindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "home/settings.h"
#include "platform/notifier.h"
#include "platform/qt/icons.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "study/ui/statisticstext.h"
#include "vocab/vocabtree.h"

namespace wf {

StatisticsWindow::StatisticsWindow(std::string section, const Clock& clock, Notifier& notifier,
                                   const LoadedCharts& charts, QWidget* parent)
    : QWidget(parent), m_section(std::move(section)) {
    setObjectName("学习统计");
    setWindowTitle(QString::fromStdString("学习统计 - " + m_section));
    // The window deletes itself when closed, so the caller must not use its pointer after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);

    const std::string className = readSetting(m_section, "class", "");
    std::vector<ReviewAnswer> answers;
    int listWords = 0;
    // When the class or section name fails these checks, no log is read: answers stay empty and
    // listWords stays 0, so every figure is computed from nothing.
    if (isSafeListName(className) && isSafeName(m_section)) {
        answers = ReviewLog(reviewLogPath(className, m_section), clock, notifier).answers();
        listWords = readListWords(className).count();
    }
    const Fsrs fsrs = fsrsFor(m_section);
    // Memory states are replayed from every answer before the figures are taken, and clock.now()
    // sets which day counts as today.
    m_statistics = studyStatistics(answers, replayMemory(answers, fsrs), clock.now(), listWords);

    auto* grid = new QGridLayout;
    buildSummary(grid);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("选项卡_图表");
    m_tabs->setAccessibleName("统计图表");
    m_tabs->setToolTip("Ctrl+Tab 切换图表");
    // A null charts table takes the else branch, which shows charts.error inside a label instead.
    if (const StatisticsCharts* c = charts.charts) {
        m_tabs->addTab(c->daily(m_statistics, palette()), "每日学习(&1)");
        m_tabs->addTab(c->due(m_statistics, palette()), "未来复习(&2)");
        m_tabs->addTab(c->calendar(m_statistics, palette()), "学习日历(&3)");
        m_tabs->addTab(c->state(m_statistics, palette()), "单词状态(&4)");
    } else {
        // The figures stay readable without the charts' module.
        auto* missing = new QLabel("图表无法显示（" + QString::fromStdString(charts.error) +
                                   "）。全部数字见“数据”页。");
        missing->setObjectName("标签_图表不可用");
        missing->setWordWrap(true);
        missing->setAlignment(Qt::AlignCenter);
        // The whole message becomes the accessible name, so a screen reader says the error as
        // well.
        missing->setAccessibleName(missing->text());
        missing->setToolTip("图表模块没有找到；请重新安装 Wordfern");
        m_tabs->addTab(missing, "图表(&1)");
    }
    // The data tab is added in both branches and always keeps mnemonic 5, even when there is only
    // one chart tab before it.
    m_tabs->addTab(figuresText(), "数据(&5)");

    auto* mistakes = new QPushButton("错词本(&M)");
    mistakes->setObjectName("按钮_错词本");
    mistakes->setIcon(themedIcon("emblem-important"));
    mistakes->setToolTip("打开错词本：答错和遗忘过的单词（Alt+M）");
    connect(mistakes, &QPushButton::clicked, this, [this] { emit mistakesWanted(); });
    auto* closeButton = new QPushButton("关闭(&C)");
    closeButton->setObjectName("按钮_关闭");
    closeButton->setIcon(themedIcon("window-close"));
    closeButton->setToolTip("关闭学习统计（Esc）");
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The window is a plain QWidget, not a QDialog, so Escape needs its own shortcut to close it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mistakes);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(760, 540);
}

void StatisticsWindow::buildSummary(QGridLayout* grid) {
    const StudyStatistics& s = m_statistics;
    // trueRetention is optional. A fraction is rounded to whole percent (0.876 shows as "88%"),
    // and no value shows a dash.
    const QString retention =
        s.trueRetention ? QString("%1%").arg(std::lround(*s.trueRetention * 100)) : QString("—");
    const struct {
        const char* name;
        const char* caption;
        QString value;
        QString tip;
    } figures[] = {
        {"标签_今日新词", "今日新词", QString::number(s.newWordsToday), "今天第一次作答的单词"},
        {"标签_今日复习", "今日复习", QString::number(s.reviewsToday), "今天复习测试的作答次数"},
        {"标签_今日待复习", "今日待复习", QString::number(s.dueToday),
         "按记忆曲线今天到期的单词（含逾期）"},
        {"标签_连续天数", "连续学习", QString("%1 天").arg(s.streak), "到今天为止连续学习的天数"},
        {"标签_记忆保持率", "记忆保持率", retention,
         QString("近 30 天复习作答中答对的比例（%1 次作答）").arg(s.retentionAnswers)},
    };
    // Each figure takes one grid column, with its value in row 0 and its caption in row 1, so the
    // five figures fill columns 0 to 4.
    int column = 0;
    for (const auto& f : figures) {
        auto* value = new QLabel(f.value);
        value->setObjectName(f.name);
        value->setAlignment(Qt::AlignCenter);
        QFont big = value->font();
        big.setPointSizeF(big.pointSizeF() * 1.8);
        big.setBold(true);
        value->setFont(big);
        // Caption and value are joined into one accessible name, so a screen reader says what the
        // big number means.
        value->setAccessibleName(QString(f.caption) + "：" + f.value);
        value->setToolTip(f.tip);
        auto* caption = new QLabel(f.caption);
        caption->setAlignment(Qt::AlignCenter);
        // The caption uses the placeholder colour role, which sets it apart from the bold value
        // above it.
        caption->setForegroundRole(QPalette::PlaceholderText);
        caption->setToolTip(f.tip);
        grid->addWidget(value, 0, column);
        grid->addWidget(caption, 1, column);
        ++column;
    }
}

QWidget* StatisticsWindow::figuresText() {
    const StudyStatistics& s = m_statistics;
    QStringList lines;
    lines << "日期：" + dateText(s.today);
    lines << QString("今日新词：%1").arg(s.newWordsToday);
    lines << QString("今日复习：%1").arg(s.reviewsToday);
    lines << QString("今日待复习：%1").arg(s.dueToday);
    lines << QString("连续学习：%1 天").arg(s.streak);
    // The data tab gives one decimal place: 0.876 reads "87.6%", where the summary says "88%".
    lines << (s.trueRetention ? QString("记忆保持率（近 30 天）：%1%（%2 次复习作答）")
                                    .arg(*s.trueRetention * 100, 0, 'f', 1)
                                    .arg(s.retentionAnswers)
                              : QString("记忆保持率（近 30 天）：还没有复习作答"));
    lines << QString("单词状态：未学 %1，学习中 %2，复习中 %3，已掌握 %4")
                 .arg(s.newWords)
                 .arg(s.learning)
                 .arg(s.review)
                 .arg(s.mastered);
    lines << "近 30 天新词：" + figureList(s.newWordsPerDay);
    lines << "近 30 天复习：" + figureList(s.reviewsPerDay);
    lines << "未来 30 天到期：" + figureList(s.dueNext30Days);
    // The widget is made without a parent; addTab() reparents it under the tab widget.
    auto* text = new QPlainTextEdit(lines.join("\n"));
    text->setObjectName("文本_统计数据");
    text->setAccessibleName("统计数据");
    text->setToolTip("全部统计数字，可以选择和复制");
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    return text;
}

}  // namespace wf
