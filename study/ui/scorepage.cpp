/*
 * Shows the given text in a read-only, enlarged box in a window that frees itself on close, and
 * emits closed() only when a close actually goes through.
 */
#include "study/ui/scorepage.h"

#include <QCloseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include "study/ui/accessiblenames.h"

namespace wf {

ScorePage::ScorePage(const std::string& text, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern成绩页");
    m_box = new QTextEdit;
    m_box->setObjectName("超级编辑框1");
    m_box->setReadOnly(true);
    m_box->setTabChangesFocus(true);
    // Read-only, but the learner may still select and copy the score from the keyboard.
    m_box->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Only CR LF pairs are folded into LF; a lone LF is kept as it is.
    m_box->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
    QFont font = m_box->font();
    // The font is 1.3 times the box's default point size, e.g. 10 pt becomes 13 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_box->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    nameUncaptionedControls(this);
    resize(420, 220);
    m_box->setFocus();
}

void ScorePage::closeEvent(QCloseEvent* event) {
    // The base handler runs first, so closed() follows only a close that is still accepted
    // afterwards.
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

}  // namespace wf
