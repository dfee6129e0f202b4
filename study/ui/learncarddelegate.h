// How the Learn screen's rows are drawn: a card. The headword large and bold, its phonetic line
// lighter under it, the rest at body size, and each "---" row a thin rule. Only the drawing
// changes: the rows keep their texts for F2, the tests and a screen reader.
#pragma once

#include <QStyledItemDelegate>

namespace wf {

class LearnCardDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // On while a new word is on screen; off for the quiz's options and the rest.
    void setCard(bool on) { m_card = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    enum class Row { Headword, Phonetic, Rule, Body };
    Row rowOf(const QModelIndex& index) const;

    bool m_card = false;
};

}  // namespace wf
