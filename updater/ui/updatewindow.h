// The window "更新_Wordfern": the announcement, the update route and the button. The check and
// the install run on a worker; the window only shows what they return.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "platform/qt/windowworker.h"
#include "updater/updatecheck.h"
#include "updater/updateflow.h"

class QComboBox;
class QPushButton;
class QTextEdit;

namespace wf {

class UpdateWindow : public QWidget {
    Q_OBJECT
  public:
    // programFile is the main program named on the command line; programFolder is where the
    // update is unpacked.
    UpdateWindow(Dialogs& dialogs, std::filesystem::path programFolder,
                 std::filesystem::path programFile, QWidget* parent = nullptr);
    ~UpdateWindow() override;

    // The start-up check for the given mode (not None).
    void startCheck(UpdaterMode mode);
    // How a web page is opened (the users' group page after a failed download).
    void setOpenUrl(std::function<void(const std::string&)> openUrl) {
        m_openUrl = std::move(openUrl);
    }
    // Grace time the running main program gets to quit.
    void setQuitGraceMs(int ms) { m_graceMs = ms; }

  signals:
    // The updater has nothing more to do and should end.
    void finished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void onChecked(const UpdateCheck& check, UpdaterMode mode);
    void startInstall();
    void onInstalled(const InstallOutcome& outcome);

    Dialogs& m_dialogs;
    std::filesystem::path m_programFolder;
    std::filesystem::path m_programFile;
    std::function<void(const std::string&)> m_openUrl;
    int m_graceMs = 5000;
    std::string m_pageText;
    bool m_installing = false;
    QTextEdit* m_announcement = nullptr;
    QComboBox* m_route = nullptr;
    QPushButton* m_button = nullptr;
    WindowWorker m_worker;  // last: joined before the widgets go
};

}  // namespace wf
