// 学习统计: where the learner stands on the list, from the review log: today's figures, the
// streak, retention, words by state, and charts of the last days and the days ahead. Every
// chart's figures can also be read as text (its accessible description and the 数据 tab).
#pragma once

#include <QWidget>
#include <string>

#include "platform/clock.h"
#include "study/statistics.h"
#include "study/ui/statisticscharts.h"

class QGridLayout;
class QTabWidget;

namespace wf {

class Notifier;

class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    StatisticsWindow(std::string section, const Clock& clock, Notifier& notifier,
                     const LoadedCharts& charts = statisticsCharts(), QWidget* parent = nullptr);

    const StudyStatistics& statistics() const { return m_statistics; }

  signals:
    // 错词本(&M): the learner wants the mistakes book.
    void mistakesWanted();

  private:
    void buildSummary(QGridLayout* grid);
    QWidget* figuresText();

    std::string m_section;
    StudyStatistics m_statistics;
    QTabWidget* m_tabs = nullptr;
};

}  // namespace wf
