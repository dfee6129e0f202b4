#include "study/ui/statisticswindow.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QShortcut>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "home/settings.h"
#include "platform/notifier.h"
#include "platform/qt/icons.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

QString dayLabel(const LocalTime& date) {
    return QString("%1/%2").arg(date.month).arg(date.day);
}

QString dateText(const LocalTime& date) {
    return QString("%1-%2-%3")
        .arg(date.year, 4, 10, QChar('0'))
        .arg(date.month, 2, 10, QChar('0'))
        .arg(date.day, 2, 10, QChar('0'));
}

// A chart's day axis: a label every fifth day, the month on the first label and on a month's
// first day; thirty labels would not fit side by side.
QCategoryAxis* dayAxis(const std::vector<DayFigure>& days) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(-0.5, static_cast<double>(days.size()) - 0.5);
    for (std::size_t i = 0; i < days.size(); i += 5) {
        axis->append(i == 0 || days[i].date.day <= 5 ? dayLabel(days[i].date)
                                                      : QString::number(days[i].date.day),
                     static_cast<double>(i));
    }
    return axis;
}

// Bars of counts by day, over the days' axis.
QChart* dayBarChart(std::initializer_list<QBarSet*> sets, const std::vector<DayFigure>& days,
                    const QString& title) {
    auto* series = new QBarSeries;
    for (QBarSet* set : sets) series->append(set);
    series->setBarWidth(0.9);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    QCategoryAxis* x = dayAxis(days);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setLabelFormat("%d");
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    y->applyNiceNumbers();
    return chart;
}

// A chart that takes its colours from the window's palette, so that it reads in a dark scheme
// as in a light one.
QChartView* chartView(QChart* chart, const char* name, const QString& accessibleName,
                      const QString& figures, const QPalette& palette) {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(palette.base());
    chart->setTitleBrush(palette.text());
    chart->legend()->setLabelColor(palette.color(QPalette::Text));
    for (QAbstractAxis* axis : chart->axes()) {
        // Thirty days side by side: small labels, so that none is cut to "…".
        QFont small = axis->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        axis->setLabelsFont(small);
        axis->setLabelsColor(palette.color(QPalette::Text));
        axis->setLinePenColor(palette.color(QPalette::Mid));
        axis->setGridLineColor(palette.color(QPalette::Midlight));
    }
    auto* view = new QChartView(chart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(accessibleName);
    view->setAccessibleDescription(figures);
    view->viewport()->setAccessibleName(accessibleName);
    view->viewport()->setAccessibleDescription(figures);
    view->setToolTip(accessibleName + "（数据见“数据”页）");
    return view;
}

QColor highlight(const QPalette& palette, double strength) {
    QColor c = palette.color(QPalette::Highlight);
    c.setAlphaF(strength);
    return c;
}

// "6/1 3，6/2 0，…": the figures of a series as text.
QString figureList(const std::vector<DayFigure>& days) {
    QStringList parts;
    for (const DayFigure& d : days) parts << dayLabel(d.date) + " " + QString::number(d.count);
    return parts.join("，");
}

}  // namespace

StatisticsWindow::StatisticsWindow(std::string section, const Clock& clock, Notifier& notifier,
                                   QWidget* parent)
    : QWidget(parent), m_section(std::move(section)) {
    setObjectName("学习统计");
    setWindowTitle(QString::fromStdString("学习统计 - " + m_section));
    setAttribute(Qt::WA_DeleteOnClose);

    const std::string className = readSetting(m_section, "class", "");
    std::vector<ReviewAnswer> answers;
    int listWords = 0;
    if (isSafeListName(className) && isSafeName(m_section)) {
        answers = ReviewLog(reviewLogPath(className, m_section), clock, notifier).answers();
        listWords = readListWords(className).count();
    }
    const Fsrs fsrs = fsrsFor(m_section);
    m_statistics = studyStatistics(answers, replayMemory(answers, fsrs), clock.now(), listWords);

    auto* grid = new QGridLayout;
    buildSummary(grid);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("选项卡_图表");
    m_tabs->setAccessibleName("统计图表");
    m_tabs->setToolTip("Ctrl+Tab 切换图表");
    m_tabs->addTab(dailyChart(), "每日学习(&1)");
    m_tabs->addTab(dueChart(), "未来复习(&2)");
    m_tabs->addTab(calendarChart(), "学习日历(&3)");
    m_tabs->addTab(stateChart(), "单词状态(&4)");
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
    int column = 0;
    for (const auto& f : figures) {
        auto* value = new QLabel(f.value);
        value->setObjectName(f.name);
        value->setAlignment(Qt::AlignCenter);
        QFont big = value->font();
        big.setPointSizeF(big.pointSizeF() * 1.8);
        big.setBold(true);
        value->setFont(big);
        value->setAccessibleName(QString(f.caption) + "：" + f.value);
        value->setToolTip(f.tip);
        auto* caption = new QLabel(f.caption);
        caption->setAlignment(Qt::AlignCenter);
        caption->setForegroundRole(QPalette::PlaceholderText);
        caption->setToolTip(f.tip);
        grid->addWidget(value, 0, column);
        grid->addWidget(caption, 1, column);
        ++column;
    }
}

QWidget* StatisticsWindow::dailyChart() {
    const StudyStatistics& s = m_statistics;
    auto* newWords = new QBarSet("新词");
    auto* reviews = new QBarSet("复习");
    newWords->setColor(palette().color(QPalette::Highlight));
    reviews->setColor(palette().color(QPalette::Link).lighter(130));
    for (std::size_t i = 0; i < s.newWordsPerDay.size(); ++i) {
        *newWords << s.newWordsPerDay[i].count;
        *reviews << (i < s.reviewsPerDay.size() ? s.reviewsPerDay[i].count : 0);
    }
    QChart* chart = dayBarChart({newWords, reviews}, s.newWordsPerDay, "近 30 天每天的新词和复习");
    return chartView(chart, "图表_每日学习", "近 30 天每天的新词和复习",
                     "新词：" + figureList(s.newWordsPerDay) + "。复习：" +
                         figureList(s.reviewsPerDay) + "。",
                     palette());
}

QWidget* StatisticsWindow::dueChart() {
    const StudyStatistics& s = m_statistics;
    auto* due = new QBarSet("到期单词");
    due->setColor(palette().color(QPalette::Highlight));
    for (const DayFigure& d : s.dueNext30Days) *due << d.count;
    QChart* chart = dayBarChart({due}, s.dueNext30Days, "未来 30 天每天到期的复习（今天含逾期）");
    chart->legend()->hide();
    return chartView(chart, "图表_未来复习", "未来 30 天到期的复习",
                     "到期单词：" + figureList(s.dueNext30Days) + "。", palette());
}

QWidget* StatisticsWindow::calendarChart() {
    // A year of days as squares, a column per week and Monday on top, shaded by the answers
    // given that day.
    const StudyStatistics& s = m_statistics;
    const std::int64_t today = dayNumber(s.today);
    const std::int64_t first = today - 364;
    const std::int64_t firstMonday = first - (first + 3) % 7;  // 1970-01-01 was a Thursday
    std::unordered_map<std::int64_t, int> counts;
    for (const DayFigure& d : s.answersPerDay) counts[dayNumber(d.date)] = d.count;
    const struct {
        int from;
        const char* name;
        double strength;
    } levels[] = {{0, "0", 0.08}, {1, "1–9", 0.3}, {10, "10–29", 0.55}, {30, "30–59", 0.8},
                  {60, "60+", 1.0}};
    auto* chart = new QChart;
    chart->setTitle("过去一年每天的作答次数");
    std::vector<QScatterSeries*> series;
    for (const auto& level : levels) {
        auto* points = new QScatterSeries;
        points->setName(level.name);
        points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        points->setMarkerSize(11);
        points->setColor(highlight(palette(), level.strength));
        points->setBorderColor(Qt::transparent);
        series.push_back(points);
    }
    int activeDays = 0;
    int most = 0;
    for (std::int64_t day = first; day <= today; ++day) {
        const int count = counts.contains(day) ? counts[day] : 0;
        if (count > 0) ++activeDays;
        most = std::max(most, count);
        std::size_t level = 0;
        while (level + 1 < std::size(levels) && count >= levels[level + 1].from) ++level;
        const double week = static_cast<double>((day - firstMonday) / 7);
        const double weekday = static_cast<double>((day + 3) % 7);
        series[level]->append(week, 6 - weekday);
    }
    auto* x = new QValueAxis;
    x->setRange(-1, 53);
    x->setVisible(false);
    auto* y = new QValueAxis;
    y->setRange(-1, 7);
    y->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QScatterSeries* points : series) {
        chart->addSeries(points);
        points->attachAxis(x);
        points->attachAxis(y);
    }
    QStringList days;
    for (const DayFigure& d : s.answersPerDay) {
        days << dateText(d.date) + " " + QString::number(d.count);
    }
    return chartView(chart, "图表_学习日历", "过去一年每天的作答次数",
                     QString("过去一年有 %1 天学习，最多一天作答 %2 次。").arg(activeDays).arg(most) +
                         (days.isEmpty() ? QString() : "各天：" + days.join("，") + "。"),
                     palette());
}

QWidget* StatisticsWindow::stateChart() {
    const StudyStatistics& s = m_statistics;
    const struct {
        const char* name;
        int count;
        double strength;
    } states[] = {{"未学", s.newWords, 0.15},
                  {"学习中", s.learning, 0.45},
                  {"复习中", s.review, 0.7},
                  {"已掌握", s.mastered, 1.0}};
    auto* series = new QPieSeries;
    QStringList figures;
    for (const auto& state : states) {
        figures << QString("%1 %2").arg(state.name).arg(state.count);
        if (state.count == 0) continue;
        QPieSlice* slice = series->append(QString("%1 %2").arg(state.name).arg(state.count),
                                          state.count);
        slice->setColor(highlight(palette(), state.strength));
        slice->setLabelVisible(true);
        slice->setLabelColor(palette().color(QPalette::Text));
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle("单词状态（已掌握：记忆稳定性 21 天以上）");
    chart->legend()->setAlignment(Qt::AlignRight);
    return chartView(chart, "图表_单词状态", "单词状态", figures.join("，") + "。", palette());
}

QWidget* StatisticsWindow::figuresText() {
    const StudyStatistics& s = m_statistics;
    QStringList lines;
    lines << "日期：" + dateText(s.today);
    lines << QString("今日新词：%1").arg(s.newWordsToday);
    lines << QString("今日复习：%1").arg(s.reviewsToday);
    lines << QString("今日待复习：%1").arg(s.dueToday);
    lines << QString("连续学习：%1 天").arg(s.streak);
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
    auto* text = new QPlainTextEdit(lines.join("\n"));
    text->setObjectName("文本_统计数据");
    text->setAccessibleName("统计数据");
    text->setToolTip("全部统计数字，可以选择和复制");
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    return text;
}

}  // namespace wf
