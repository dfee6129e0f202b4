/*
 * Builds the review-schedule dialog. It offers two schedules in a combo box and a whole-percent
 * retention box, both seeded from what the section has stored. Row 0 of the combo box stands for
 * the Fsrs (memory-curve) mode and row 1 for Classic; the constructor and accept() both rely on
 * that row order. showChoice() keeps the retention box enabled only while row 0 is chosen.
 * accept() writes both values through saveSchedule() and closes the dialog only when that write
 * succeeds; otherwise it reports the error and the learner's values stay on screen.
 */
#include "study/ui/scheduledialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "home/settings.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "study/schedule.h"

namespace wf {
namespace {

// Converts using the view's explicit length, so the view need not end in a null character.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ScheduleDialog::ScheduleDialog(std::string section, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_section(std::move(section)), m_dialogs(dialogs) {
    setObjectName("复习安排");
    setWindowTitle("复习安排");
    // The dialog frees itself once closed, so no caller may keep its pointer past the close.
    setAttribute(Qt::WA_DeleteOnClose);

    m_schedules = new QComboBox;
    m_schedules->setObjectName("组合框_复习安排");
    m_schedules->setAccessibleName("复习安排");
    m_schedules->setToolTip("按记忆曲线：每个词在快要忘记时复习；按复习次数：每轮学习后复习");
    m_schedules->addItem(qt(kFsrsScheduleCaption));
    m_schedules->addItem(qt(kClassicScheduleCaption));
    // The stored mode picks the row: Fsrs gives row 0, and any other mode shows as row 1, Classic.
    m_schedules->setCurrentIndex(scheduleMode(m_section) == ScheduleMode::Fsrs ? 0 : 1);

    m_retention = new QSpinBox;
    m_retention->setObjectName("调节框_记忆保持率");
    m_retention->setAccessibleName("目标记忆保持率");
    m_retention->setToolTip("复习时希望还记得的单词比例：越高复习越频繁（70%–97%，推荐 90%）");
    // The spin box counts whole percent: each fractional bound is scaled by 100 and rounded, so a
    // bound of 0.9 becomes 90.
    m_retention->setRange(static_cast<int>(std::lround(kMinDesiredRetention * 100)),
                          static_cast<int>(std::lround(kMaxDesiredRetention * 100)));
    m_retention->setSuffix(" %");
    // The stored retention is rounded to the nearest percent, so 0.874 shows as 87; QSpinBox
    // clamps a value outside the range to the nearer bound.
    m_retention->setValue(static_cast<int>(std::lround(desiredRetention(m_section) * 100)));

    auto* note = new QLabel("更改复习安排不会改动已学的单词；两种安排都会记录每次作答。");
    note->setObjectName("标签_复习安排说明");
    note->setWordWrap(true);
    // Wide enough for the note on one line at any font size, rather than a lone character
    // wrapped onto a second.
    note->setMinimumWidth(note->fontMetrics().horizontalAdvance(note->text()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText("确定");
    ok->setObjectName("按钮_确定");
    ok->setIcon(themedIcon("emblem-default"));
    ok->setToolTip("保存复习安排（回车）");
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText("取消");
    cancel->setObjectName("按钮_取消");
    cancel->setIcon(themedIcon("process-stop"));
    cancel->setToolTip("不保存，关闭（Esc）");
    connect(buttons, &QDialogButtonBox::accepted, this, &ScheduleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ScheduleDialog::reject);

    auto* form = new QFormLayout;
    form->addRow("安排方式(&S)：", m_schedules);
    form->addRow("目标记忆保持率(&R)：", m_retention);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    // setCurrentIndex ran before this connection, so the direct call below sets the retention
    // box's enabled state for the initial row.
    connect(m_schedules, &QComboBox::currentIndexChanged, this, [this] { showChoice(); });
    showChoice();
}

void ScheduleDialog::showChoice() {
    // The retention only steers the memory curve.
    m_retention->setEnabled(m_schedules->currentIndex() == 0);
}

void ScheduleDialog::accept() {
    const ScheduleMode mode =
        m_schedules->currentIndex() == 0 ? ScheduleMode::Fsrs : ScheduleMode::Classic;
    // The percent goes back as a fraction (90 becomes 0.9). Retention is saved even under Classic,
    // where the box is disabled but still holds its value.
    if (!saveSchedule(m_section, mode, m_retention->value() / 100.0)) {
        m_dialogs.message("复习安排没能写入设置文件 sc.ini（文件不可写或磁盘已满），安排保持不变。",
                          kDefaultTitle, Icon::Error);
        // Returning without QDialog::accept() leaves the dialog open and emits no accepted signal,
        // so the learner can retry or cancel.
        return;
    }
    QDialog::accept();
}

}  // namespace wf
