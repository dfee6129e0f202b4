// "选择要被的单词类型 Wordfern": where a user is created. The learner picks a graded list, a
// built-in list or a text file of words and a daily count, gives a name, and a worker builds the
// list's units and registers the user (vocab/registration.h).
#pragma once

#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/windowworker.h"
#include "vocab/referencedata.h"
#include "vocab/registration.h"
#include "vocab/wordlookups.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace wf {

class Dialogs;
class DownloadEngine;

class RegistrationWindow : public QWidget {
    Q_OBJECT
  public:
    struct Services {
        Dialogs* dialogs = nullptr;
        std::function<bool(std::stop_token)> checkOnline;  // the connectivity check of the opening
        DownloadEngine* engine = nullptr;   // the recordings of built-in lists; may be absent
        WordLookups lookups;
        // Takes over a worker that outlives the window (the registration goes on after the
        // window closed); whoever keeps it stops and joins it when the program ends.
        std::function<void(std::jthread)> keepWorker;
        // The window is going: the main window comes back.
        std::function<void()> windowGone;
        // A user was registered (also after the window has gone).
        std::function<void()> userRegistered;
    };

    explicit RegistrationWindow(Services services, QWidget* parent = nullptr);
    ~RegistrationWindow() override;

    bool workerRunning() const { return m_running->load(); }

  signals:
    // The opening's connectivity check came back; the online lists are in 组合框1 when online.
    void connectionChecked(bool online);
    void workerFinished(bool registered);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Source { Graded, BuiltIn };

    void buildControls();
    void fillLists();
    void onConnectionChecked(bool online);
    void chooseFile();
    void registerUserClicked();
    void startWorker(std::function<RegistrationOutcome(const RegistrationContext&)> work,
                     std::string userName);
    void showProgress(int done, int total);
    void onWorkerDone(const RegistrationOutcome& outcome);
    void windowGoing();

    Services m_services;
    QComboBox* m_lists = nullptr;
    QComboBox* m_dailyCounts = nullptr;
    QComboBox* m_schedules = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_customButton = nullptr;
    QPushButton* m_registerButton = nullptr;

    std::vector<WordClass> m_classes;
    std::vector<WordListSource> m_builtInLists;
    std::optional<std::filesystem::path> m_chosenFile;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_downloadRunning =
        std::make_shared<std::atomic<bool>>(false);
    bool m_gone = false;
    // Last. The registration goes on when the window closes: both go to keepWorker then.
    WindowWorker m_probe;
    WindowWorker m_worker;
};

}  // namespace wf
