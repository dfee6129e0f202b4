// The window "更新_Wordfern": the announcement, the update route and the button, and while an
// update downloads its progress and a way to call it off. The check and the install run on a
// worker; the window only shows what they return. Until the first file of the program folder is
// replaced the update can be cancelled, by the cancel button or by closing the window; after
// that it runs to its end.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/qt/windowworker.h"
#include "updater/updatecheck.h"
#include "updater/updateflow.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace wf {

class UpdateWindow : public QWidget {
    Q_OBJECT
  public:
    // programFile is the main program named on the command line; programFolder is where the
    // update is unpacked; publicKeyPem is the key an archive's signature must verify with.
    UpdateWindow(Dialogs& dialogs, std::filesystem::path programFolder,
                 std::filesystem::path programFile, std::string_view publicKeyPem,
                 QWidget* parent = nullptr);
    ~UpdateWindow() override;

    // The start-up check for the given mode (not None).
    void startCheck(UpdaterMode mode);
    // How a web page is opened (the users' group page after a failed download).
    void setOpenUrl(std::function<void(const std::string&)> openUrl) {
        m_openUrl = std::move(openUrl);
    }
    // Grace time the running main program gets to quit.
    void setQuitGraceMs(int ms) { m_graceMs = ms; }
    // Size and time limits of the archive's download.
    void setDownloadLimits(const DownloadLimits& limits) { m_limits = limits; }

  signals:
    // The updater has nothing more to do and should end.
    void finished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void onChecked(const UpdateCheck& check, UpdaterMode mode);
    void startInstall();
    void cancelInstall();
    void onProgress(std::uint64_t done, std::uint64_t total);
    void onReplacing();
    void onMoved(std::size_t done, std::size_t total);
    void onInstalled(const InstallOutcome& outcome);

    Dialogs& m_dialogs;
    std::filesystem::path m_programFolder;
    std::filesystem::path m_programFile;
    std::function<void(const std::string&)> m_openUrl;
    SignatureCheck m_signature;
    int m_graceMs = 5000;
    DownloadLimits m_limits;
    std::string m_pageText;
    bool m_installing = false;
    // Set by the worker just before it replaces the first file; from then on no cancel.
    std::mutex m_commitMutex;
    bool m_committed = false;
    QTextEdit* m_announcement = nullptr;
    QComboBox* m_route = nullptr;
    QPushButton* m_button = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    WindowWorker m_worker;  // last: joined before the widgets go
};

}  // namespace wf
