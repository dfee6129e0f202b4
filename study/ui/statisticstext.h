// The statistics' dates and day figures as text: the charts' accessible descriptions and the
// 数据 tab say them alike.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "study/statistics.h"

namespace wf {

inline QString dayLabel(const LocalTime& date) {
    return QString("%1/%2").arg(date.month).arg(date.day);
}

inline QString dateText(const LocalTime& date) {
    return QString("%1-%2-%3")
        .arg(date.year, 4, 10, QChar('0'))
        .arg(date.month, 2, 10, QChar('0'))
        .arg(date.day, 2, 10, QChar('0'));
}

// "6/1 3，6/2 0，…": the figures of a series as text.
inline QString figureList(const std::vector<DayFigure>& days) {
    QStringList parts;
    for (const DayFigure& d : days) parts << dayLabel(d.date) + " " + QString::number(d.count);
    return parts.join("，");
}

}  // namespace wf
