// The charts of 学习统计 come from a module of their own, libwordfern-charts.so, loaded when the
// window first opens: Qt Charts and its OpenGL libraries would otherwise load at every start.
#pragma once

#include <QPalette>
#include <filesystem>
#include <string>
#include <vector>

#include "study/statistics.h"

class QWidget;

namespace wf {

// Each makes a chart view, named and described for a screen reader, in the palette's colours.
struct StatisticsCharts {
    QWidget* (*daily)(const StudyStatistics&, const QPalette&);
    QWidget* (*due)(const StudyStatistics&, const QPalette&);
    QWidget* (*calendar)(const StudyStatistics&, const QPalette&);
    QWidget* (*state)(const StudyStatistics&, const QPalette&);
};

// The module's entry point, by this name.
inline constexpr char kStatisticsChartsEntry[] = "wordfern_statistics_charts";

struct LoadedCharts {
    const StatisticsCharts* charts = nullptr;  // nullptr when no location held the module
    std::string error;                          // why, then
};

// Tries each location in turn: a path must name an existing file, a bare name goes through the
// system's search.
LoadedCharts loadStatisticsCharts(const std::vector<std::filesystem::path>& locations);
// Beside the program, in the build tree, then in the program's library folder; loaded once.
const LoadedCharts& statisticsCharts();

}  // namespace wf
