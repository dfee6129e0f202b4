// The home screen: greets the default user, lists the users, starts studying, deletes a user,
// and reaches every other window through its menus. What it shows comes from app/mainscreen.h.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/windowworker.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTreeWidget;

namespace wf {

class DataTransfer;
class MediaPlayerControl;
class WindowLauncher;
struct ArticleList;
struct Article;
struct DailySentence;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(WindowLauncher& launcher, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation steps: greeting, study button and user list, read anew from sc.ini.
    void rebuild();
    // The greeting, the study button and the user list alone, after the users changed.
    void refreshUsers();

    // What the play command plays: the daily sentence's or an article's recording.
    void setContentAudio(std::string audio) { m_contentAudio = std::move(audio); }
    const std::string& contentAudio() const { return m_contentAudio; }

    // Seams for tests: how documents and addresses are opened, and the executable whose name
    // the updater is given.
    void setShellOpener(std::function<bool(const std::string&)> opener) {
        m_openWithShell = std::move(opener);
    }
    void setExecutable(std::filesystem::path executable) { m_executable = std::move(executable); }

    void playContent();
    void togglePause();
    void stopContent();

    // The daily sentence's date (today when the window opens, else the one the user chose) and
    // the label's double-click: play and copy, then ask for a past date.
    const std::string& dateText() const { return m_dateText; }
    bool showMode() const { return m_showMode; }
    void activateDailySentence();
    // 按钮2 and Enter in 组合框1; a click or Enter in 超级列表框2.
    void openSource();
    void openRow();
    const std::vector<std::string>& articleLinks() const { return m_articleLinks; }
    int maxPage() const { return m_maxPage; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildControls();
    void buildMenus();
    void startStudying();
    void openRegistration();
    void setSelectedUserAsDefault();
    void deleteSelectedUser();
    void startUpdater();
    void openDocument(const char* fileName);
    std::string selectedUser() const;

    void startDailySentence(bool askedByUser);
    void showDailySentence(bool askedByUser, const DailySentence& sentence);
    void fillSources();
    void sourcesChecked(bool online);
    void loadList(int page);
    void showList(int page, bool answered, const ArticleList& list);
    void openArticle(const std::string& address);
    void showArticle(bool kekenet, bool answered, const Article& article);
    void showStatus(const QString& text);
    // Work that goes online starts once the window has painted: loading the network's libraries
    // and the first requests then never hold up the window. Started again before that, the
    // worker's newer start replaces the one waiting.
    void startWhenShown(WindowWorker& worker, std::function<void()> start);

    WindowLauncher& m_launcher;
    QTextEdit* m_welcome = nullptr;
    QPushButton* m_studyButton = nullptr;
    QTreeWidget* m_users = nullptr;
    QLabel* m_dailySentence = nullptr;
    QComboBox* m_articleSources = nullptr;
    QPushButton* m_openSource = nullptr;
    QTreeWidget* m_articles = nullptr;
    QAction* m_chatGroupItem = nullptr;
    QAction* m_forumItem = nullptr;
    MediaPlayerControl* m_mediaPlayer = nullptr;
    DataTransfer* m_transfer = nullptr;  // the export, backup and restore items
    std::string m_contentAudio;

    // The daily sentence: the date asked for, the date of the answer on show (offline it may be
    // another day's), and the double-click's alternation.
    std::string m_dateText;
    std::string m_shownDate;
    bool m_showMode = false;
    // The article list on show.
    int m_articleSource = 0;
    std::vector<std::string> m_articleLinks;
    int m_maxPage = 0;
    // From data/services.ini, read at each rebuild; empty disables the menu item.
    std::string m_chatGroupAddress;
    std::string m_forumAddress;
    std::function<bool(const std::string&)> m_openWithShell;
    std::filesystem::path m_executable;
    bool m_painted = false;
    std::vector<std::pair<WindowWorker*, std::function<void()>>> m_waitingForPaint;
    // Last. When the window goes, one still running is stopped and handed to the launcher, which
    // joins it at the end: the window never waits for a transfer.
    WindowWorker m_dailyWorker;
    WindowWorker m_sourcesWorker;
    WindowWorker m_listWorker;
    WindowWorker m_articleWorker;
    WindowWorker m_playWorker;
};

}  // namespace wf
