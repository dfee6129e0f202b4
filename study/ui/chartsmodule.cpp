// libwordfern-charts.so: the charts of 学习统计, a module of its own so that Qt Charts loads
// when the window first opens, not at every start.
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPieSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <unordered_map>

#include "study/ui/statisticscharts.h"
#include "study/ui/statisticstext.h"

namespace wf {
namespace {

// A chart's day axis: a label every fifth day, the month on the first label and on a month's
// first day; thirty labels would not fit side by side.
QCategoryAxis* dayAxis(const std::vector<DayFigure>& days) {
    // Bars sit on integer indices, so the range from -0.5 to size - 0.5 gives the first and last
    // bars half a slot on each side.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(-0.5, static_cast<double>(days.size()) - 0.5);
    // Labels fall on indices 0, 5, 10 and so on, six of them for 30 days. Days 1 to 5 are five
    // days in a row, so one label in each month's first five days lands there and carries the
    // month.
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
    // Each set adds one bar per day, so a set's values must follow the days' order, index for
    // index.
    auto* series = new QBarSeries;
    for (QBarSet* set : sets) series->append(set);
    series->setBarWidth(0.9);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    QCategoryAxis* x = dayAxis(days);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // Counts are whole numbers, hence the %d labels. applyNiceNumbers comes after the axis is
    // attached, once it has taken its range from the data.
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
    // The builders add their axes before calling here, so this loop restyles every axis the chart
    // has.
    for (QAbstractAxis* axis : chart->axes()) {
        // Thirty days side by side: small labels, so that none is cut to "…".
        QFont small = axis->labelsFont();
        // Scales the current label size by 0.8; for example, 10 pt becomes 8 pt.
        small.setPointSizeF(small.pointSizeF() * 0.8);
        axis->setLabelsFont(small);
        axis->setLabelsColor(palette.color(QPalette::Text));
        axis->setLinePenColor(palette.color(QPalette::Mid));
        axis->setGridLineColor(palette.color(QPalette::Midlight));
    }
    auto* view = new QChartView(chart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    // StrongFocus lets the keyboard reach the chart, so a screen reader reads out its name and its
    // figures, which hold the chart's data as text.
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(accessibleName);
    view->setAccessibleDescription(figures);
    // The viewport gets the same name and description, so whichever of the two widgets gets
    // announced is named.
    view->viewport()->setAccessibleName(accessibleName);
    view->viewport()->setAccessibleDescription(figures);
    view->setToolTip(accessibleName + "（数据见“数据”页）");
    return view;
}

QColor highlight(const QPalette& palette, double strength) {
    // A strength from 0 to 1 becomes the alpha of the highlight colour, so every shade follows the
    // colour scheme.
    QColor c = palette.color(QPalette::Highlight);
    c.setAlphaF(strength);
    return c;
}

QWidget* dailyChart(const StudyStatistics& s, const QPalette& palette) {
    auto* newWords = new QBarSet("新词");
    auto* reviews = new QBarSet("复习");
    newWords->setColor(palette.color(QPalette::Highlight));
    reviews->setColor(palette.color(QPalette::Link).lighter(130));
    // The new-word days set the number of bars and the axis. If the review list is shorter, it is
    // padded with 0 so that both sets stay aligned.
    for (std::size_t i = 0; i < s.newWordsPerDay.size(); ++i) {
        *newWords << s.newWordsPerDay[i].count;
        *reviews << (i < s.reviewsPerDay.size() ? s.reviewsPerDay[i].count : 0);
    }
    QChart* chart = dayBarChart({newWords, reviews}, s.newWordsPerDay, "近 30 天每天的新词和复习");
    return chartView(chart, "图表_每日学习", "近 30 天每天的新词和复习",
                     "新词：" + figureList(s.newWordsPerDay) + "。复习：" +
                         figureList(s.reviewsPerDay) + "。",
                     palette);
}

QWidget* dueChart(const StudyStatistics& s, const QPalette& palette) {
    auto* due = new QBarSet("到期单词");
    due->setColor(palette.color(QPalette::Highlight));
    for (const DayFigure& d : s.dueNext30Days) *due << d.count;
    QChart* chart = dayBarChart({due}, s.dueNext30Days, "未来 30 天每天到期的复习（今天含逾期）");
    // A single set needs no legend, since the title already names it.
    chart->legend()->hide();
    return chartView(chart, "图表_未来复习", "未来 30 天到期的复习",
                     "到期单词：" + figureList(s.dueNext30Days) + "。", palette);
}

QWidget* calendarChart(const StudyStatistics& s, const QPalette& palette) {
    // A year of days as squares, a column per week and Monday on top, shaded by the answers
    // given that day.
    const std::int64_t today = dayNumber(s.today);
    // The span is 365 days ending today. firstMonday is the Monday on or before the first day, so
    // column 0 starts on a Monday.
    const std::int64_t first = today - 364;
    const std::int64_t firstMonday = first - (first + 3) % 7;  // 1970-01-01 was a Thursday
    std::unordered_map<std::int64_t, int> counts;
    // answersPerDay holds only the days with answers, so a day missing from the map counts as 0.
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
        points->setColor(highlight(palette, level.strength));
        points->setBorderColor(Qt::transparent);
        series.push_back(points);
    }
    int activeDays = 0;
    int most = 0;
    for (std::int64_t day = first; day <= today; ++day) {
        const int count = counts.contains(day) ? counts[day] : 0;
        if (count > 0) ++activeDays;
        most = std::max(most, count);
        // Takes the last level whose from is reached. A count of 12 passes 1 and 10 but not 30, so
        // it lands in 10–29 at strength 0.55.
        std::size_t level = 0;
        while (level + 1 < std::size(levels) && count >= levels[level + 1].from) ++level;
        const double week = static_cast<double>((day - firstMonday) / 7);
        // (day + 3) % 7 is 0 on a Monday. 6 - weekday puts Monday in row 6 at the top and Sunday
        // in row 0.
        const double weekday = static_cast<double>((day + 3) % 7);
        series[level]->append(week, 6 - weekday);
    }
    auto* x = new QValueAxis;
    // Columns run from 0 to at most 52: 364 days plus up to 6 days before the first make 370, and
    // 370 / 7 = 52. Rows run from 0 to 6. The ranges leave one unit of margin on each side.
    x->setRange(-1, 53);
    x->setVisible(false);
    auto* y = new QValueAxis;
    y->setRange(-1, 7);
    y->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Each level is its own series, so the legend shows one square per shade.
    for (QScatterSeries* points : series) {
        chart->addSeries(points);
        points->attachAxis(x);
        points->attachAxis(y);
    }
    QStringList days;
    // The spoken figures list only the days with answers, each as its date and its count.
    for (const DayFigure& d : s.answersPerDay) {
        days << dateText(d.date) + " " + QString::number(d.count);
    }
    return chartView(chart, "图表_学习日历", "过去一年每天的作答次数",
                     QString("过去一年有 %1 天学习，最多一天作答 %2 次。").arg(activeDays).arg(most) +
                         (days.isEmpty() ? QString() : "各天：" + days.join("，") + "。"),
                     palette);
}

QWidget* stateChart(const StudyStatistics& s, const QPalette& palette) {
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
        // A state with no words gets no slice, but it still appears in the text figures.
        if (state.count == 0) continue;
        // The slice label carries the count, because a slice's size alone shows only the share.
        QPieSlice* slice = series->append(QString("%1 %2").arg(state.name).arg(state.count),
                                          state.count);
        slice->setColor(highlight(palette, state.strength));
        slice->setLabelVisible(true);
        slice->setLabelColor(palette.color(QPalette::Text));
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle("单词状态（已掌握：记忆稳定性 21 天以上）");
    chart->legend()->setAlignment(Qt::AlignRight);
    return chartView(chart, "图表_单词状态", "单词状态", figures.join("，") + "。", palette);
}

// Holds the four builders in the order of StatisticsCharts' members, handed out through the
// exported function below.
const StatisticsCharts kCharts{dailyChart, dueChart, calendarChart, stateChart};

}  // namespace
}  // namespace wf

// extern "C" with default visibility exports the symbol under its plain name, so a loader can look
// it up by name. The table is static and stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const wf::StatisticsCharts*
wordfern_statistics_charts() {
    return &wf::kCharts;
}
