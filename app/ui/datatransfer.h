// The main window's 导出到 Anki…, 备份学习数据… and 恢复学习数据…: the questions go through
// Dialogs, the work runs on a background job, and the window hears how far it is.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "app/ui/exportwindow.h"
#include "platform/qt/windowworker.h"

class QWidget;

namespace wf {

class Dialogs;

class DataTransfer : public QObject {
    Q_OBJECT
  public:
    // status shows a line of progress; restored runs after the data was replaced.
    DataTransfer(QWidget* window, Dialogs& dialogs, std::function<void(const std::string&)> status,
                 std::function<void()> restored);

    // The export window for the learner (the default user when section is empty).
    void exportToAnki(std::string section);
    void backup();
    void restore();
    bool busy() const { return m_worker.busy(); }
    ExportWindow* exportWindow() const { return m_exportWindow; }

  private:
    void confirmRestore(const std::string& archive, bool ok, const std::string& text);

    QWidget* m_window;
    Dialogs& m_dialogs;
    std::function<void(const std::string&)> m_status;
    std::function<void()> m_restored;
    QPointer<ExportWindow> m_exportWindow;
    WindowWorker m_worker;  // last
};

}  // namespace wf
