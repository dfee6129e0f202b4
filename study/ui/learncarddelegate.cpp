/*
 * Draws the Learn screen's list rows as a card while card mode is on. rowOf sorts each row by its
 * position and text, and both paint and sizeHint switch on that kind, so a headword row is
 * measured with the same bold, doubled font it is drawn with. With card mode off, both fall back
 * to QStyledItemDelegate unchanged.
 */
#include "study/ui/learncarddelegate.h"

#include <QApplication>
#include <QPainter>

namespace wf {

// Row 0 is always the headword, even when its text is "---"; a phonetic needs both row 1 and a
// leading '/', so such a line on row 2 is body text.
LearnCardDelegate::Row LearnCardDelegate::rowOf(const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.row() == 0) return Row::Headword;
    if (text == "---") return Row::Rule;
    if (index.row() == 1 && text.startsWith('/')) return Row::Phonetic;
    return Row::Body;
}

void LearnCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!m_card) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    switch (rowOf(index)) {
        // The item background and any selection are drawn with the text cleared, then a line in
        // the Mid colour across the row's vertical middle, 6 pixels in from each side.
        case Row::Rule: {
            // The selection stays visible when the learner walks the rows with the arrows.
            look.text.clear();
            QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &look, painter,
                                               look.widget);
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Mid), 1));
            const int y = option.rect.center().y();
            painter->drawLine(option.rect.left() + 6, y, option.rect.right() - 6, y);
            painter->restore();
            return;
        }
        case Row::Headword:
            look.font.setBold(true);
            // Doubles the view's point size: a 10-point font gives a 20-point headword.
            look.font.setPointSizeF(option.font.pointSizeF() * 2);
            break;
        case Row::Phonetic:
            // Only an unselected phonetic is dimmed; a selected one keeps the selection's text
            // colour so it stays readable on the highlight.
            if (!(option.state & QStyle::State_Selected)) {
                look.palette.setColor(QPalette::Text,
                                      option.palette.color(QPalette::PlaceholderText));
            }
            break;
        case Row::Body:
            break;
    }
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &look, painter, look.widget);
}

QSize LearnCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (!m_card) return QStyledItemDelegate::sizeHint(option, index);
    switch (rowOf(index)) {
        case Row::Rule:
            // A rule row keeps the default width but is only 9 pixels high.
            return {QStyledItemDelegate::sizeHint(option, index).width(), 9};
        case Row::Headword: {
            QStyleOptionViewItem look = option;
            look.font.setBold(true);
            look.font.setPointSizeF(option.font.pointSizeF() * 2);
            QSize size = QStyledItemDelegate::sizeHint(look, index);
            // The height is the doubled font's line height plus 8 pixels, replacing the height the
            // default computed.
            size.setHeight(QFontMetrics(look.font).height() + 8);
            return size;
        }
        default:
            return QStyledItemDelegate::sizeHint(option, index);
    }
}

}  // namespace wf
