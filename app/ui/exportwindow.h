// 导出到 Anki: which words of the learner's list, with or without the review history, into a
// flash-card package. The package is written by a background job; the bar shows how far it is.
#pragma once

#include <QWidget>
#include <string>

#include "platform/qt/windowworker.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace wf {

class Dialogs;

class ExportWindow : public QWidget {
    Q_OBJECT
  public:
    // section is the learner; className the list named in sc.ini.
    ExportWindow(std::string section, std::string className, Dialogs& dialogs,
                 QWidget* parent = nullptr);

    void exportPackage();
    bool busy() const { return m_worker.busy(); }

  private:
    std::string m_section;
    std::string m_className;
    Dialogs& m_dialogs;
    QRadioButton* m_learnerWords = nullptr;
    QRadioButton* m_wholeList = nullptr;
    QRadioButton* m_favourites = nullptr;
    QCheckBox* m_history = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_export = nullptr;
    WindowWorker m_worker;  // last: stopped and joined before the rest goes
};

}  // namespace wf
