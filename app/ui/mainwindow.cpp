/*
 * Runs the program's main window: the welcome or article text, the study button, the user list,
 * the daily sentence, the article sources with their list, and a media player. The constructor
 * builds the controls, a DataTransfer for the export, backup and restore items, and the menus.
 * rebuild then fills everything from the launcher's daily-content services and the program folder.
 * Network work runs on WindowWorkers whose second callbacks update the widgets. The daily sentence
 * and the network check wait in m_waitingForPaint until the first paint, and eventFilter routes
 * Enter, Space, Delete and the copy and undo overrides from the watched controls.
 */
#include "app/ui/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/mainscreen.h"
#include "home/programfolder.h"
#include "app/ui/datatransfer.h"
#include "app/ui/shell.h"
#include "app/ui/windowlauncher.h"
#include "online/articlelists.h"
#include "online/dailysentence.h"
#include "online/services.h"
#include "online/webpageaccess.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/windowsettings.h"
#include "platform/qt/mediaplayercontrol.h"
#include "platform/qt/widgets.h"
#include "platform/random.h"

namespace wf {
namespace {

// The narrowest a user column may be, and the width every column starts at.
constexpr int kUserColumnWidth = 50;
// Width of the first column for lists that are not from Kekenet; Kekenet lists size their columns
// to their contents instead.
constexpr int kIcibaTitleWidth = 100;
// The row value of the row that stands in for a list still loading: it opens nothing.
constexpr int kLoadingRow = -1;

// What the label shows until a daily sentence comes.
constexpr const char* kDailyDesignText =
    "每日一句\n联网后这里显示今天的英语句子，附中文翻译和录音。";
constexpr const char* kDailyHint =
    "双击或按回车：播放录音并复制句子；再次双击或回车：查看过去的每日一句";
constexpr const char* kSourcesOffline = "没有网络连接：英语沙龙的文章需要联网才能阅览";
constexpr const char* kDateRefused =
    "日期格式不对，没有查询。请按“年-月-日”的格式填写一个存在的日期，例如 2018-03-05。";
constexpr const char* kPageRefused = "页码应是一个正整数，例如 3。";
constexpr const char* kLinkRefused = "这一行没有可以打开的网页地址。";

bool isWebAddress(const std::string& audio) {
    const std::string lower = toLowerAscii(audio.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

// The order matters: DataTransfer and buildMenus use controls that buildControls made, and rebuild
// needs the menu items found by buildMenus.
MainWindow::MainWindow(WindowLauncher& launcher, QWidget* parent)
    : QMainWindow(parent),
      m_launcher(launcher),
      m_openWithShell(OpenWithShell),
      m_executable(QApplication::applicationFilePath().toStdString()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern");
    buildControls();
    // The first callback shows progress in the status bar; the second reloads the user list after
    // a restore has replaced the data.
    m_transfer = new DataTransfer(
        this, m_launcher.dialogs(), [this](const std::string& text) { showStatus(qt(text)); },
        [this] { refreshUsers(); });
    buildMenus();
    rebuild();
}

// Each worker is cancelled. Any that is still busy hands its thread to the launcher, which keeps
// it past this window's life so the destructor does not block.
MainWindow::~MainWindow() {
    for (WindowWorker* worker :
         {&m_dailyWorker, &m_sourcesWorker, &m_listWorker, &m_articleWorker, &m_playWorker}) {
        worker->cancel();
        // One that still waits on the network goes to the launcher: closing never waits for it.
        if (worker->busy()) {
            worker->handOver([this](std::jthread thread) { m_launcher.keepWorker(std::move(thread)); });
        }
    }
}

void MainWindow::buildControls() {
    m_welcome = new QTextEdit;
    m_welcome->setObjectName("超级编辑框1");
    m_welcome->setAccessibleName("欢迎和文章");
    m_welcome->setReadOnly(true);
    // The window filters keys from this control and the other watched ones, through eventFilter.
    m_welcome->installEventFilter(this);

    m_studyButton = new QPushButton("开始背单词");
    m_studyButton->setObjectName("按钮1");
    m_studyButton->setAccessibleName("开始背单词");
    m_studyButton->setIcon(themedIcon("media-playback-start"));
    // Stays off until refreshUsers finds that studying is possible.
    m_studyButton->setEnabled(false);
    connect(m_studyButton, &QPushButton::clicked, this, [this] { startStudying(); });

    m_users = new QTreeWidget;
    m_users->setObjectName("超级列表框1");
    m_users->setAccessibleName("用户选择");
    m_users->setHeaderLabels({"用户名", "类型", "单元", "单词"});
    m_users->setRootIsDecorated(false);
    m_users->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->setAllColumnsShowFocus(true);
    m_users->header()->setStretchLastSection(false);
    m_users->setUniformRowHeights(true);
    for (int column = 0; column < 4; ++column) m_users->setColumnWidth(column, kUserColumnWidth);
    m_users->installEventFilter(this);
    // Queued: the rebuild replaces the rows, and the list is still handling the click on one.
    connect(
        m_users, &QTreeWidget::itemClicked, this, [this] { setSelectedUserAsDefault(); },
        Qt::QueuedConnection);

    m_dailySentence = new QLabel(QString::fromUtf8(kDailyDesignText));
    m_dailySentence->setObjectName("标签_每日一句");
    m_dailySentence->setAccessibleName("每日一句");
    m_dailySentence->setAccessibleDescription(QString::fromUtf8(kDailyHint));
    m_dailySentence->setToolTip(QString::fromUtf8(kDailyHint));
    // What the service sends is shown as it is, never read as markup.
    m_dailySentence->setTextFormat(Qt::PlainText);
    m_dailySentence->setWordWrap(true);
    m_dailySentence->setMinimumHeight(48);
    m_dailySentence->setFocusPolicy(Qt::StrongFocus);
    m_dailySentence->installEventFilter(this);

    m_articleSources = new QComboBox;
    m_articleSources->setObjectName("组合框1");
    m_articleSources->setAccessibleName("英语沙龙");
    m_articleSources->installEventFilter(this);
    m_openSource = new QPushButton("阅览");
    m_openSource->setObjectName("按钮2");
    m_openSource->setAccessibleName("阅览");
    m_openSource->setIcon(themedIcon("document-open"));
    connect(m_openSource, &QPushButton::clicked, this, [this] { openSource(); });
    auto* sourceRow = new QWidget;
    auto* sourceLayout = new QHBoxLayout(sourceRow);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->addWidget(m_articleSources, 1);
    sourceLayout->addWidget(m_openSource);

    m_articles = new QTreeWidget;
    m_articles->setObjectName("超级列表框2");
    m_articles->setAccessibleName("内容");
    m_articles->setHeaderHidden(true);
    m_articles->setRootIsDecorated(false);
    m_articles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_articles->setAllColumnsShowFocus(true);
    m_articles->installEventFilter(this);
    // Queued: opening a page replaces the rows, and the list is still handling the click.
    connect(
        m_articles, &QTreeWidget::itemClicked, this, [this] { openRow(); }, Qt::QueuedConnection);

    m_mediaPlayer = new MediaPlayerControl("媒体播放", this);

    auto* left = new QVBoxLayout;
    left->addWidget(m_welcome, 3);
    left->addWidget(m_studyButton);
    left->addWidget(frame("分组框_超级列表框1", "用户选择", m_users), 2);
    auto* right = new QVBoxLayout;
    right->addWidget(m_dailySentence);
    right->addWidget(frame("分组框_组合框1", "英语沙龙", sourceRow));
    right->addWidget(frame("分组框_超级列表框2", "内容", m_articles), 1);

    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    setCentralWidget(central);
    statusBar()->setObjectName("状态栏");
    statusBar()->setAccessibleName("状态");
    resize(760, 520);
}

void MainWindow::buildMenus() {
    struct Item {
        const char* caption;
        QKeySequence shortcut;
        std::function<void()> action;
        const char* icon = nullptr;
    };
    // Each item becomes an action whose object name is its caption, and findChild later looks
    // actions and menus up by that name.
    auto addMenu = [this](const char* caption, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromUtf8(caption));
        for (const Item& item : items) {
            QString text = QString::fromUtf8(item.caption);
            // The shortcut stands after the caption, separated by a tab.
            QAction* action = menu->addAction(
                item.shortcut.isEmpty()
                    ? text
                    : text + "\t" + item.shortcut.toString(QKeySequence::NativeText));
            action->setObjectName(QString::fromUtf8(item.caption));
            // The shortcut is set on the action as well; the caption text only displays it.
            action->setShortcut(item.shortcut);
            if (item.icon) action->setIcon(themedIcon(item.icon));
            connect(action, &QAction::triggered, this, item.action);
        }
    };
    addMenu(
        "选项",
        {
            {"注册新的背单词", {}, [this] { openRegistration(); }, "document-new"},
            {"单词接龙", QKeySequence("Ctrl+Z"), [this] { m_launcher.open(AppWindow::WordChain); }, "applications-games"},
            {"翻译", QKeySequence("Ctrl+T"), [this] { m_launcher.open(AppWindow::Translation); }, "accessories-dictionary"},
            {"收藏", QKeySequence("Ctrl+C"), [this] { m_launcher.open(AppWindow::Favourites); }, "bookmark-new"},
            {"学习统计", QKeySequence("Ctrl+I"), [this] { m_launcher.open(AppWindow::Statistics); }, "utilities-system-monitor"},
            {"错词本", QKeySequence("Ctrl+M"), [this] { m_launcher.open(AppWindow::Mistakes); }, "emblem-important"},
            {"导出到 Anki…", QKeySequence("Ctrl+E"),
             [this] { m_transfer->exportToAnki(selectedUser()); }, "document-send"},
            {"备份学习数据…", QKeySequence("Ctrl+B"), [this] { m_transfer->backup(); }, "document-save"},
            {"恢复学习数据…", QKeySequence("Ctrl+Shift+B"), [this] { m_transfer->restore(); }, "document-open"},
        });
    addMenu("播放控制", {
                            {"播放", QKeySequence("F5"), [this] { playContent(); }, "media-playback-start"},
                            {"暂停_继续播放", QKeySequence("F6"), [this] { togglePause(); }, "media-playback-pause"},
                            {"停止播放", QKeySequence("F7"), [this] { stopContent(); }, "media-playback-stop"},
                        });
    addMenu("关于",
            {
                {"说明文档", {}, [this] { openDocument("说明.txt"); }, "help-contents"},
                {"更新日志", {}, [this] { openDocument("更新日志.txt"); }, "text-x-generic"},
                {"加入QQ群", {}, [this] { m_openWithShell(m_chatGroupAddress); }, "internet-group-chat"},
                {"打开在Lanternhall的页面", {}, [this] { m_openWithShell(m_forumAddress); }, "internet-web-browser"},
                {"检查更新", {}, [this] { startUpdater(); }, "system-software-update"},
            });
    // Confirmations ("收藏成功") always reach the status bar; the learner may spare the boxes.
    QMenu* options = menuBar()->findChild<QMenu*>("选项");
    options->addSeparator();
    QAction* quiet = options->addAction("只在状态栏显示成功消息");
    quiet->setObjectName("只在状态栏显示成功消息");
    quiet->setCheckable(true);
    quiet->setChecked(confirmationsInStatusBarOnly());
    connect(quiet, &QAction::toggled, this, [](bool on) { setConfirmationsInStatusBarOnly(on); });
    // The captions carry no mnemonics, so F10 opens the first menu; the arrows go on from there.
    auto* openMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(openMenus, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
    // These lookups rely on addMenu having set each action's object name to its caption.
    m_chatGroupItem = findChild<QAction*>("加入QQ群");
    m_forumItem = findChild<QAction*>("打开在Lanternhall的页面");
}

// Also run by the constructor; it refills the sources, the daily sentence, the two service links
// and the users.
void MainWindow::rebuild() {
    // The lists this step fills are emptied first so that a rebuild lists nothing twice.
    m_articleSources->clear();
    DailyContentServices& services = m_launcher.dailyContent();
    // The date of today, which the daily sentence and the date question start from.
    m_dateText = TodayText(*services.clock);
    startDailySentence(false);
    fillSources();

    // Only what data/services.ini names is offered: no made-up group or address.
    m_chatGroupAddress = serviceValue("chat_group", "address");
    m_forumAddress = serviceValue("forum", "address");
    // A link item stays greyed out when services.ini gives no address for it.
    m_chatGroupItem->setEnabled(!m_chatGroupAddress.empty());
    m_forumItem->setEnabled(!m_forumAddress.empty());
    refreshUsers();
}

// Reloads the main-screen data; only the user rows and the welcome text are replaced.
void MainWindow::refreshUsers() {
    m_users->clear();
    MainScreen screen = loadMainScreen(serviceValue("chat_group", "number"));
    m_welcome->setPlainText(displayText(screen.welcomeText));
    // The study button is only ever turned on here, never off.
    if (screen.studyEnabled) m_studyButton->setEnabled(true);
    // Columns are 50 pixels wide, wider where a name would otherwise be cut off. Measured
    // with the font's advances: asking every row's delegate costs more than the whole list.
    const QFontMetrics metrics(m_users->font());
    // The room a cell needs besides its text: the focus frame's margin on both sides plus 12
    // pixels.
    const int padding = 2 * m_users->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    int widths[4];
    for (int column = 0; column < 4; ++column) {
        // Each column starts at least as wide as its header wants, and never below 50 pixels.
        widths[column] = std::max(kUserColumnWidth, m_users->header()->sectionSizeHint(column));
    }
    QList<QTreeWidgetItem*> rows;
    for (const UserRow& user : screen.users) {
        const QStringList cells{qt(user.name), qt(user.className), QString::number(user.unit),
                                QString::number(user.position)};
        for (int column = 0; column < 4; ++column) {
            widths[column] =
                std::max(widths[column], metrics.horizontalAdvance(cells[column]) + padding);
        }
        rows << new QTreeWidgetItem(cells);
    }
    // All the rows are added in one call, then the widths go on once.
    m_users->addTopLevelItems(rows);
    for (int column = 0; column < 4; ++column) m_users->setColumnWidth(column, widths[column]);
}

// An empty welcome text means there is nothing to study. A successful open replaces this window,
// which is then deleted once control returns to the event loop.
void MainWindow::startStudying() {
    if (m_welcome->toPlainText().isEmpty()) return;
    if (m_launcher.open(AppWindow::Study)) deleteLater();
}

void MainWindow::openRegistration() {
    if (m_launcher.open(AppWindow::Registration)) deleteLater();
}

// A row whose class column is empty is not made the default. Otherwise the returned message is
// shown after the list has been reloaded.
void MainWindow::setSelectedUserAsDefault() {
    QTreeWidgetItem* row = m_users->currentItem();
    if (!row || !row->isSelected()) return;
    const std::string className = row->text(1).toStdString();
    if (className.empty()) return;
    const std::string message = setDefaultUser(row->text(0).toStdString(), className);
    // Only the users changed: the daily sentence and the salon stay as the learner left them.
    refreshUsers();
    m_launcher.dialogs().message(message, kDefaultTitle, Icon::Information);
}

// The user chosen in the list, else nobody (the default user is meant).
std::string MainWindow::selectedUser() const {
    QTreeWidgetItem* row = m_users->currentItem();
    return row && row->isSelected() ? row->text(0).toStdString() : std::string();
}

// After the user has confirmed and the user's data is gone, deleting the item also takes the row
// out of the list.
void MainWindow::deleteSelectedUser() {
    QTreeWidgetItem* row = m_users->currentItem();
    if (!row || !row->isSelected()) return;  // without a row the command would aim at school/
    const std::string name = row->text(0).toStdString();
    if (m_launcher.dialogs().ask(deleteUserQuestion(name), kDefaultTitle, DialogButtons::YesNo,
                                 std::nullopt) != DialogButton::Yes) {
        return;
    }
    deleteUser(name);
    delete row;
}

namespace {

// Ctrl+C opens 收藏 and Ctrl+Z the word-chain game, but a text control with a selection copies
// first, and an edit box with something to undo undoes.
bool textControlTakesKey(QObject* control, const QKeyEvent& key) {
    if (key.matches(QKeySequence::Copy)) {
        if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->textCursor().hasSelection();
        if (auto* label = qobject_cast<QLabel*>(control)) return label->hasSelectedText();
    }
    if (key.matches(QKeySequence::Undo)) {
        if (auto* edit = qobject_cast<QTextEdit*>(control)) {
            return !edit->isReadOnly() && edit->document()->isUndoAvailable();
        }
    }
    return false;
}

}  // namespace

// The key override comes first, so a copy or undo inside a text control wins over the menu
// shortcut with the same key.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        textControlTakesKey(watched, *static_cast<QKeyEvent*>(event))) {
        event->accept();  // the key goes to the control, not to the menu's shortcut
        return true;
    }
    const bool enter = event->type() == QEvent::KeyPress &&
                       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    // A double-click, Enter or Space on the daily sentence all do the same thing.
    if (watched == m_dailySentence && (event->type() == QEvent::MouseButtonDblClick || enter ||
                                       (event->type() == QEvent::KeyPress &&
                                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space))) {
        activateDailySentence();
        return true;
    }
    if (watched == m_articleSources && enter) {
        openSource();
        return true;
    }
    if (watched == m_articles && enter) {
        openRow();
        return true;
    }
    // In the user list, Delete removes the selected user and Enter makes it the default.
    if (watched == m_users && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Delete:
                deleteSelectedUser();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                setSelectedUserAsDefault();
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showStatus(const QString& text) {
    statusBar()->showMessage(text);
}

// Any fetch still running is cancelled before a new one starts, so only the latest date is
// fetched.
void MainWindow::startDailySentence(bool askedByUser) {
    m_dailyWorker.cancel();
    const DailyContentServices& services = m_launcher.dailyContent();
    const std::string today = TodayText(*services.clock);
    const std::filesystem::path folder = dailyCacheFolder();
    // Today's kept answer needs no network: it is on show before the window is.
    if (std::optional<DailySentence> cached = cachedDailySentence(folder, m_dateText, today)) {
        showDailySentence(askedByUser, *cached);
        return;
    }
    DailySentenceSource source;
    source.cacheFolder = folder;
    source.apiAddress = serviceAddress("iciba_daily");
    // A test or host may supply its own connection check and seed; otherwise the stoppable check
    // and the clock's tick count are used.
    std::function<bool(std::stop_token)> isConnected =
        services.isConnected ? services.isConnected : isConnectedStoppable;
    const unsigned seed =
        services.seed ? services.seed() : static_cast<unsigned>(services.clock->tickCount());
    const std::string date = m_dateText;
    // The fetch waits for the first paint. Everything it needs is copied into the job, so it does
    // not read members from the worker thread.
    startWhenShown(m_dailyWorker, [=, this] {
        m_dailyWorker.start(
            [=](std::stop_token stop) mutable {
                SystemRandom random(seed);
                source.random = &random;
                source.stop = stop;
                // The connection check is bound to this run's stop token, so a cancel also cuts
                // the check short.
                source.isConnected = [&isConnected, stop] { return isConnected(stop); };
                return FetchDailySentence(date, today, source);
            },
            [this, askedByUser](DailySentence sentence) {
                showDailySentence(askedByUser, sentence);
            });
    });
}

// Before the first paint, at most one job waits per worker: a later request for the same worker
// replaces the earlier one.
void MainWindow::startWhenShown(WindowWorker& worker, std::function<void()> start) {
    if (m_painted) {
        start();
        return;
    }
    for (auto& [waiting, job] : m_waitingForPaint) {
        if (waiting == &worker) {
            job = std::move(start);
            return;
        }
    }
    m_waitingForPaint.emplace_back(&worker, std::move(start));
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            // The list is swapped out before the jobs run, so a job that queues again cannot
            // change the list being walked.
            for (auto& [worker, start] : std::exchange(m_waitingForPaint, {})) start();
        });
    }
    return QMainWindow::event(event);
}

// The note sets the tooltip and the status line. It covers four cases: another date's sentence
// shown, today's sentence kept from before and shown offline, a sentence with no recording, or no
// sentence at all.
void MainWindow::showDailySentence(bool askedByUser, const DailySentence& sentence) {
    const QString date = qt(m_dateText);
    QString note;
    if (!sentence.labelText.empty()) {
        m_dailySentence->setText(displayText(sentence.labelText));
        // A screen reader reads the sentence itself, not only the label's name.
        m_dailySentence->setAccessibleDescription(displayText(sentence.labelText) + "\n" +
                                                  QString::fromUtf8(kDailyHint));
        m_shownDate = sentence.date;
        // The fetch fell back to another kept date, which is itself a sign of being offline.
        if (sentence.date != m_dateText) {
            note = QString("没有网络连接，也没有 %1 的每日一句：显示的是保存下来的 %2 的句子")
                       .arg(date, qt(sentence.date));
        } else if (sentence.offline) {
            note = QString("没有网络连接：显示的是保存下来的 %1 的每日一句").arg(date);
        }
        // The missing-recording remark is joined to any earlier note with a Chinese semicolon.
        if (!sentence.hasRecording) {
            note += QString(note.isEmpty() ? "" : "；") +
                    QString("%1 的每日一句没有录音").arg(qt(sentence.date));
        }
    } else if (sentence.offline) {
        note = QString("没有网络连接，也没有保存下来的每日一句：联网后再看 %1 的句子").arg(date);
    } else {
        note = QString("没有得到 %1 的每日一句：服务没有回答").arg(date);
    }
    m_dailySentence->setToolTip(note.isEmpty() ? QString::fromUtf8(kDailyHint)
                                               : note + "\n" + QString::fromUtf8(kDailyHint));
    if (!note.isEmpty()) showStatus(note);
    // The user asked for this date and sees nothing new: say so where it cannot be missed.
    if (askedByUser && sentence.labelText.empty()) {
        m_launcher.dialogs().message(note.toStdString(), kDefaultTitle, Icon::Information);
    }
}

// The activations alternate. The first plays the recording and copies the sentence; the next one
// stops playback and asks for a past date to show.
void MainWindow::activateDailySentence() {
    if (!m_showMode) {
        // The recording belongs to the date actually shown, which after an offline fallback can
        // differ from the one asked for.
        const std::string date = m_shownDate.empty() ? m_dateText : m_shownDate;
        setContentAudio(dailyRecordingPath(dailyCacheFolder(), date).string());
        playContent();
        QGuiApplication::clipboard()->setText(m_dailySentence->text());
        showStatus("每日一句已复制到剪贴板");
        m_showMode = true;
        return;
    }
    stopContent();
    // The question starts from the current date. Cancelling leaves m_showMode set, so the next
    // activation asks again.
    std::optional<std::string> typed = m_launcher.dialogs().input("请根据所给的日期格式进行填写",
                                                                  "查看过去的每日一句", m_dateText);
    if (!typed) return;  // asked again at the next double-click
    // The date names files and goes into the service's address: only a real date passes.
    const std::string date = trimBlanks(*typed);
    // A refused date keeps the old one and does not refetch.
    if (!isDateText(date)) {
        m_launcher.dialogs().message(kDateRefused, kDefaultTitle, Icon::Warning);
        return;
    }
    m_dateText = date;
    startDailySentence(true);
    m_showMode = false;
}

// The three source controls stay off until the check answers; then sourcesChecked turns them on or
// leaves them off.
void MainWindow::fillSources() {
    // Usable once the check has found the network; it may take a while on a dead one.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_articleSources, m_openSource, m_articles}) {
        control->setEnabled(false);
        control->setToolTip("正在检查网络连接…");
    }
    const DailyContentServices& services = m_launcher.dailyContent();
    std::function<bool(std::stop_token)> check =
        services.checkOnline ? services.checkOnline : checkOnlineStoppable;
    startWhenShown(m_sourcesWorker, [this, check] {
        m_sourcesWorker.start([check](std::stop_token stop) { return check(stop); },
                              [this](bool online) { sourcesChecked(online); });
    });
}

void MainWindow::sourcesChecked(bool online) {
    const QString tip = online ? QString() : QString::fromUtf8(kSourcesOffline);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_articleSources, m_openSource, m_articles}) {
        control->setEnabled(online);
        control->setToolTip(tip);
    }
    if (!online) {
        showStatus(tip);
        return;
    }
    // The combo is cleared first, so a repeated check does not list the sources twice.
    m_articleSources->clear();
    m_articleSources->addItems({"每日短语", "BBC-今日短语"});
    m_articleSources->setCurrentIndex(0);
}

// The list takes the focus so the keyboard can reach the rows. The combo index plus one becomes
// m_articleSource, which is compared with ArticleSource::Kekenet.
void MainWindow::openSource() {
    const int index = m_articleSources->currentIndex();
    if (index < 0 || !m_articleSources->isEnabled()) return;
    m_articles->setFocus();
    m_articleSource = index + 1;
    loadList(0);
}

// Page 0 is the source's first list. The previous load is cancelled and the rows are replaced by
// one placeholder row until the answer comes.
void MainWindow::loadList(int page) {
    const bool kekenet = m_articleSource == static_cast<int>(ArticleSource::Kekenet);
    const std::string site = serviceAddress(kekenet ? "kekenet" : "iciba_news");
    m_listWorker.cancel();
    m_articleLinks.clear();
    m_articles->clear();
    m_articles->setHeaderHidden(true);
    m_articles->setColumnCount(1);
    auto* loading =
        new QTreeWidgetItem(QStringList{site.empty() ? "没有配置这个网站的地址" : "正在加载…"});
    // Marks the placeholder row so that openRow ignores it.
    loading->setData(0, Qt::UserRole, kLoadingRow);
    m_articles->addTopLevelItem(loading);
    // Without a configured address only the message row stays, and nothing is fetched.
    if (site.empty()) return;
    const std::string address =
        kekenet ? kekenetListAddress(site, page) : icibaListAddress(site, page);
    struct Loaded {
        bool answered;
        ArticleList list;
    };
    m_listWorker.start(
        [=](std::stop_token stop) {
            FetchedPage fetched = fetchArticlePage(address, stop);
            // Both the fetch and the parse run on the worker; the window only receives the parsed
            // list.
            return Loaded{fetched.answered, kekenet ? LoadKekenetList(fetched.text, address)
                                                    : LoadIcibaList(fetched.text, address)};
        },
        [this, page](const Loaded& loaded) { showList(page, loaded.answered, loaded.list); });
}

// Shows the parsed rows with the list's own column headers, in one batch.
void MainWindow::showList(int page, bool answered, const ArticleList& list) {
    m_articles->clear();
    QStringList headers;
    for (const std::string& column : list.columns) headers << qt(column);
    m_articles->setColumnCount(static_cast<int>(headers.size()));
    m_articles->setHeaderLabels(headers);
    m_articles->setHeaderHidden(false);
    const bool kekenet = m_articleSource == static_cast<int>(ArticleSource::Kekenet);
    if (!kekenet) m_articles->setColumnWidth(0, kIcibaTitleWidth);
    QList<QTreeWidgetItem*> rows;
    for (const ArticleRow& row : list.rows) {
        QStringList cells;
        // Cells span lines on the page; a row shows them on one.
        for (const std::string& cell : row.cells) cells << qt(cell).simplified();
        // Kekenet's navigation rows are indented to set them apart from the articles.
        if (kekenet && row.value == ArticleRow::Navigation) cells[0] = "    " + cells[0];
        auto* item = new QTreeWidgetItem(cells);
        item->setData(0, Qt::UserRole, row.value);
        item->setToolTip(0, cells[0]);
        rows << item;
    }
    // A row showing the current page is added after a paged load; it is a navigation row, so
    // activating it asks for a page number.
    if (page > 0) {
        auto* current = new QTreeWidgetItem(QStringList{"当前页码：" + QString::number(page)});
        current->setData(0, Qt::UserRole, static_cast<int>(ArticleRow::Navigation));
        rows << current;
    }
    m_articles->addTopLevelItems(rows);
    // Links line up with the article rows by top-level index, which openRow relies on.
    m_articleLinks = list.links;
    m_maxPage = list.maxPage;
    if (kekenet) {
        for (int column = 0; column < m_articles->columnCount(); ++column) {
            m_articles->resizeColumnToContents(column);
        }
    }
    // The keyboard starts on the first row.
    if (!rows.isEmpty()) m_articles->setCurrentItem(rows.front());
    showStatus(answered ? QString() : QString("文章列表没有加载成功：网站没有回答"));
}

// Article rows open their link. Every other row except the placeholder asks for a page number, and
// the list for that page is then loaded.
void MainWindow::openRow() {
    QTreeWidgetItem* row = m_articles->currentItem();
    if (!row || !row->isSelected()) return;
    const int value = row->data(0, Qt::UserRole).toInt();
    if (value == kLoadingRow) return;
    if (value == ArticleRow::Article) {
        const int index = m_articles->indexOfTopLevelItem(row);
        // A row whose index has no matching link is refused with a message instead of being
        // opened.
        const std::string link = index >= 0 && index < static_cast<int>(m_articleLinks.size())
                                     ? m_articleLinks[index]
                                     : std::string();
        if (link.empty()) {
            m_launcher.dialogs().message(kLinkRefused, kDefaultTitle, Icon::Warning);
            return;
        }
        openArticle(link);
        return;
    }
    std::optional<std::string> typed =
        m_launcher.dialogs().input("最大页码为" + std::to_string(m_maxPage), "页码跳转", "");
    if (!typed || typed->empty()) return;
    // pageNumber gives 0 for anything the code does not accept as a page, and 0 is refused here.
    const int page = pageNumber(*typed);
    if (page == 0) {
        m_launcher.dialogs().message(kPageRefused, kDefaultTitle, Icon::Warning);
        return;
    }
    loadList(page);
}

void MainWindow::openArticle(const std::string& address) {
    const bool kekenet = m_articleSource == static_cast<int>(ArticleSource::Kekenet);
    // Articles from other sites replace the welcome text at once; Kekenet articles keep it until
    // the answer comes.
    if (!kekenet) {
        m_welcome->setFocus();
        m_welcome->clear();
    }
    showStatus("正在打开文章…");
    const std::string audioServer = serviceAddress("kekenet_audio");
    struct Opened {
        bool answered;
        Article article;
    };
    m_articleWorker.start(
        [=](std::stop_token stop) {
            FetchedPage fetched = fetchArticlePage(address, stop);
            return Opened{fetched.answered, kekenet ? OpenKekenetArticle(fetched.text, audioServer)
                                                    : OpenIcibaArticle(fetched.text)};
        },
        [this, kekenet](const Opened& opened) {
            showArticle(kekenet, opened.answered, opened.article);
        });
}

void MainWindow::showArticle(bool kekenet, bool answered, const Article& article) {
    m_welcome->setPlainText(displayText(article.text));
    m_welcome->setFocus();
    if (!answered) {
        showStatus("文章没有打开：网站没有回答");
        return;
    }
    // Only Kekenet articles carry audio; for them the status line says when there is none, and
    // otherwise playback starts at once.
    showStatus(kekenet && article.audio.empty() ? QString("这篇文章没有录音") : QString());
    if (kekenet && !article.audio.empty()) {
        setContentAudio(article.audio);
        playContent();
    }
}

void MainWindow::playContent() {
    // A web address may take seconds to become playable: it is opened on a worker, and a
    // later play or stop takes its place.
    if (isWebAddress(m_contentAudio)) {
        // The shared player is held by the job, so it outlives the job even if the control goes
        // away. A new start on the same worker takes the place of the earlier open.
        std::shared_ptr<MediaPlayer> player = m_mediaPlayer->sharedPlayer();
        m_playWorker.start([player, audio = m_contentAudio](std::stop_token stop) {
            player->close();
            // The stop token is checked before and after the slow open, so a later play or stop
            // keeps an old address from starting.
            if (!stop.stop_requested() && player->open(audio) && !stop.stop_requested()) {
                player->play();
            }
        });
        return;
    }
    // A pending web open is cancelled so it cannot start after this local file does.
    m_playWorker.cancel();
    MediaPlayer& player = m_mediaPlayer->player();
    player.close();
    if (player.open(m_contentAudio)) player.play();
}

// Only toggles between paused and playing; a stopped or empty player is left alone.
void MainWindow::togglePause() {
    MediaPlayer& player = m_mediaPlayer->player();
    switch (player.status()) {
        case MediaPlayer::Status::Paused:
            player.play();
            break;
        case MediaPlayer::Status::Playing:
            player.pause();
            break;
        default:
            break;
    }
}

// Cancels a pending web open as well as stopping what is playing.
void MainWindow::stopContent() {
    m_playWorker.cancel();
    m_mediaPlayer->player().stop();
}

void MainWindow::openDocument(const char* fileName) {
    m_openWithShell((programFolder() / fileName).string());
}

// An installed program only shows a message; otherwise the updater command built from this
// program's path is started and not waited for.
void MainWindow::startUpdater() {
    if (isInstalledProgram(m_executable.parent_path())) {
        m_launcher.dialogs().message(kInstalledUpdatesMessage, kDefaultTitle, Icon::Information);
        return;
    }
    const UpdaterCommand command = updaterCommand(m_executable);
    QStringList arguments;
    for (const std::string& argument : command.arguments) arguments << qt(argument);
    // Not waited for, and a missing updater is not worth a message.
    QProcess::startDetached(qt(command.program.string()), arguments,
                            qt(command.workingFolder.string()));
}

}  // namespace wf
