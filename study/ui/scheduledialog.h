// 选项 → 复习安排: how the learner's reviews are scheduled on the list, and the retention the
// memory curve aims at. Opens modeless; the choice is written when the learner confirms it.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QSpinBox;

namespace wf {

class Dialogs;

class ScheduleDialog : public QDialog {
    Q_OBJECT
  public:
    ScheduleDialog(std::string section, Dialogs& dialogs, QWidget* parent = nullptr);

    void accept() override;

  private:
    void showChoice();

    std::string m_section;
    Dialogs& m_dialogs;
    QComboBox* m_schedules = nullptr;
    QSpinBox* m_retention = nullptr;
};

}  // namespace wf
