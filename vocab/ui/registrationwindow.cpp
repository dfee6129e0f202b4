/*
 * The Qt window where a learner picks a word list, a daily count and a review schedule, and
 * registers. The graded lists are offered at once, while a stoppable probe checks the connection
 * and, when online, appends the built-in lists. Register asks for a name and then runs one of
 * three workers on m_worker: the custom import when a file was chosen, a graded list, or a
 * built-in download. The worker's reports are posted back to the window thread, and onWorkerDone
 * applies the outcome. m_running makes closing ask first, and windowGoing tells the services
 * exactly once that the window is gone.
 */
#include "vocab/ui/registrationwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "downloads/downloadengine.h"
#include "home/settings.h"
#include "platform/qt/guithreaddialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/widgets.h"
#include "vocab/builtindownload.h"
#include "vocab/customimport.h"
#include "vocab/gradedlists.h"

namespace wf {
namespace {

constexpr const char* kTitle = "选择要被的单词类型 Wordfern";
constexpr std::string_view kNoConnectionMessage = "无法联网，不能下载单词";
constexpr std::string_view kNamePrompt = "如何称呼你？";
constexpr std::string_view kNameTitle = "取个名字";
constexpr std::string_view kEmptyNameMessage = "用户名不能为空";
constexpr std::string_view kCloseQuestion = "正在缓存背单词数据是否关闭？";
constexpr std::string_view kFileDialogTitle = "选择要被的单词";
constexpr std::string_view kFileFilter = "(*.txt)";
constexpr int kFewestDaily = 5;
constexpr int kMostDaily = 150;
// Daily counts run from 5 to 150, so 20 sits at index 15.
constexpr int kPreselectedDaily = 20;

QString toQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only spaces and tabs are trimmed from the typed name.
std::string trimmedName(const std::string& name) {
    std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

}  // namespace

RegistrationWindow::RegistrationWindow(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    // The window deletes itself when closed, so the destructor follows every accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(kTitle));
    buildControls();
    // The probe starts only after the controls and graded lists exist, since its answer appends to
    // m_lists.
    fillLists();

    // The check may wait for a dead network: the window is usable meanwhile, with the graded
    // lists that need none.
    auto check = m_services.checkOnline;
    // Stoppable: the program's end must not wait for a dead network.
    m_probe.start([check](std::stop_token stop) { return check && check(stop); },
                  [this](bool online) { onConnectionChecked(online); });
}

// When keepWorker is set, the probe and the worker are handed to it. windowGoing runs here too,
// for a window destroyed without a close event.
RegistrationWindow::~RegistrationWindow() {
    if (m_services.keepWorker) {
        m_probe.handOver(m_services.keepWorker);
        m_worker.handOver(m_services.keepWorker);
    }
    windowGoing();
}

void RegistrationWindow::buildControls() {
    m_lists = new QComboBox;
    m_lists->setObjectName("组合框1");
    m_lists->setAccessibleName("选择要被的单词");
    m_dailyCounts = new QComboBox;
    m_dailyCounts->setObjectName("组合框2");
    m_dailyCounts->setAccessibleName("每天要被单词数量");
    m_schedules = new QComboBox;
    m_schedules->setObjectName("组合框_复习安排");
    m_schedules->setAccessibleName("复习安排");
    m_schedules->setToolTip("何时复习学过的单词；以后可在学习窗口的 选项 → 复习安排 中更改");
    m_schedules->addItem(toQt(kFsrsScheduleCaption), toQt(kFsrsSchedule));
    m_schedules->addItem(toQt(kClassicScheduleCaption), toQt(kClassicSchedule));
    m_schedules->setCurrentIndex(0);

    m_status = new QLabel;
    m_status->setObjectName("标签1");
    m_status->setAccessibleName("状态");
    m_status->setMinimumWidth(160);
    m_progress = new QProgressBar;
    m_progress->setObjectName("进度条");
    m_progress->setAccessibleName("进度");
    // The bar starts at 0 of 1 until a worker reports a real total.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat("%v/%m");
    m_progress->setTextVisible(false);  // no count to show until a worker reports one
    // An empty bar reads as a field to fill in: it shows from the first registration on, in a
    // place kept for it.
    QSizePolicy keepPlace = m_progress->sizePolicy();
    // With its size kept while hidden, the bar already has its place, and showing it does not
    // shift the layout.
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    m_progress->hide();
    m_progressText = new QLabel;
    m_progressText->setObjectName("进度文字");
    m_progressText->setAccessibleName("进度说明");

    m_customButton = new QPushButton("导入自定义单词");
    m_customButton->setObjectName("按钮_自定义");
    m_customButton->setAccessibleName("导入自定义单词");
    m_customButton->setIcon(themedIcon("document-open"));
    m_registerButton = new QPushButton("注册");
    m_registerButton->setObjectName("按钮1");
    m_registerButton->setAccessibleName("注册");
    m_registerButton->setIcon(themedIcon("document-new"));
    m_registerButton->setDefault(true);
    connect(m_customButton, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { registerUserClicked(); });
    // A default button only answers Enter in a dialog; this window answers it from any control.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] {
            // Enter clicks only while the button is enabled, so it cannot start a second worker
            // during a run.
            if (m_registerButton->isEnabled()) m_registerButton->click();
        });
    }

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_customButton);
    buttons->addStretch(1);
    buttons->addWidget(m_registerButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame("分组框1", "选择要被的单词", m_lists));
    layout->addWidget(frame("分组框2", "每天要被单词数量", m_dailyCounts));
    layout->addWidget(frame("分组框_复习安排", "复习安排", m_schedules));
    layout->addLayout(statusRow);
    layout->addWidget(m_progressText);
    layout->addLayout(buttons);
    resize(420, 280);
}

void RegistrationWindow::fillLists() {
    for (int n = kFewestDaily; n <= kMostDaily; ++n) m_dailyCounts->addItem(QString::number(n));
    // 20 - 5 gives index 15, the entry showing "20".
    m_dailyCounts->setCurrentIndex(kPreselectedDaily - kFewestDaily);
    // The word classes serve the custom import too, which also works offline.
    m_classes = loadWordClasses(*m_services.dialogs);
    for (std::size_t i = 0; i < std::size(kGradedLists); ++i) {
        // Each item stores a QPoint: x is the source kind, and y is the index into kGradedLists.
        m_lists->addItem(toQt(kGradedLists[i].name),
                         QVariant::fromValue(QPoint(static_cast<int>(Source::Graded), static_cast<int>(i))));
    }
    if (m_lists->count() > 0) m_lists->setCurrentIndex(0);
}

void RegistrationWindow::onConnectionChecked(bool online) {
    if (online) {
        // The download engine is initialized only once the probe finds a connection.
        if (m_services.engine) m_services.engine->XL_Init();
        m_builtInLists = loadWordLists();
        for (std::size_t i = 0; i < m_builtInLists.size(); ++i) {
            // Built-in items store index + 1, and registerUserClicked passes that value unchanged
            // as download.listIndex.
            m_lists->addItem(toQt(m_builtInLists[i].name),
                             QVariant::fromValue(QPoint(static_cast<int>(Source::BuiltIn),
                                                        static_cast<int>(i + 1))));
        }
    } else {
        m_services.dialogs->message(kNoConnectionMessage, kDefaultTitle, Icon::Information);
    }
    emit connectionChecked(online);
}

void RegistrationWindow::chooseFile() {
    if (auto file = m_services.dialogs->openFile(kFileDialogTitle, kFileFilter)) {
        // A cancelled dialog keeps the earlier choice; once a file is chosen, Register always
        // imports it, whatever list is selected.
        m_chosenFile = *file;
        m_progressText->setText("已选择：" + QString::fromStdString(file->filename().string()));
    }
}

void RegistrationWindow::registerUserClicked() {
    std::optional<std::string> typed = m_services.dialogs->input(kNamePrompt, kNameTitle, "");
    // A cancelled name prompt gives an empty name and the same warning.
    std::string name = typed ? trimmedName(*typed) : std::string();
    if (name.empty()) {
        m_services.dialogs->message(kEmptyNameMessage, kDefaultTitle, Icon::Warning);
        return;
    }
    if (!isUsableUserName(name)) {
        m_services.dialogs->message(kUnusableUserNameMessage, kDefaultTitle, Icon::Warning);
        return;
    }
    if (m_chosenFile) {
        // listening is left unset, so the import asks about recordings itself when online.
        CustomImport import{*m_chosenFile, m_classes, m_services.lookups, std::nullopt};
        startWorker([import](const RegistrationContext& context) {
            return importCustomList(import, context);
        }, name);
        return;
    }
    if (m_lists->currentIndex() < 0) return;  // nothing to register
    QPoint item = m_lists->currentData().toPoint();
    if (item.x() == static_cast<int>(Source::Graded)) {
        // The list and classes are copied into the worker, so it reads no members of the window.
        GradedList list = kGradedLists[static_cast<std::size_t>(item.y())];
        std::vector<WordClass> classes = m_classes;
        startWorker([list, classes](const RegistrationContext& context) {
            return registerGradedList(list, classes, context);
        }, name);
    } else {
        BuiltInDownload download;
        download.lists = m_builtInLists;
        download.listIndex = item.y();
        download.classes = m_classes;
        download.engine = m_services.engine;
        startWorker([download](const RegistrationContext& context) {
            return downloadBuiltInList(download, context);
        }, name);
    }
}

void RegistrationWindow::startWorker(
    std::function<RegistrationOutcome(const RegistrationContext&)> work, std::string userName) {
    // The button stays disabled until an outcome sets enableRegister.
    m_registerButton->setEnabled(false);
    m_running->store(true);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->show();
    // Everything the worker needs is read here on the window thread, including copies of the
    // shared flags and the widgets' current values.
    Dialogs* target = m_services.dialogs;
    auto running = m_running;
    auto downloadRunning = m_downloadRunning;
    auto checkOnline = m_services.checkOnline;
    auto userRegistered = m_services.userRegistered;
    std::string dailyWords = m_dailyCounts->currentText().toStdString();
    std::string schedule = m_schedules->currentData().toString().toStdString();
    m_worker.start(
        [=, this, work = std::move(work)](std::stop_token stop, WindowWorker::ToWindow toWindow) {
            // The worker's dialogs wrap the window's dialogs together with the stop token.
            GuiThreadDialogs dialogs(*target, stop);
            RegistrationEvents events;
            events.status = [this, toWindow](const std::string& text) {
                // Each update is posted through toWindow, so the label is only touched on the
                // window thread.
                toWindow([this, text] { m_status->setText(QString::fromStdString(text)); });
            };
            events.progress = [this, toWindow](int done, int total) {
                toWindow([this, done, total] { showProgress(done, total); });
            };
            std::function<bool()> isOnline;
            // The worker's online check receives the worker's stop token.
            if (checkOnline) isOnline = [checkOnline, stop] { return checkOnline(stop); };
            RegistrationContext context{dialogs, userName, dailyWords, events, stop,
                                        downloadRunning.get(), isOnline};
            context.schedule = schedule;
            RegistrationOutcome outcome = work(context);
            // The worker clears both flags itself after any outcome, so a later close no longer
            // asks.
            downloadRunning->store(false);
            running->store(false);
            // Told even when the window has gone: the user exists now.
            if (outcome.registered && userRegistered) postToWindowThread(userRegistered);
            return outcome;
        },
        [this](const RegistrationOutcome& outcome) { onWorkerDone(outcome); });
}

void RegistrationWindow::showProgress(int done, int total) {
    // A total of 0 turns the bar into a busy indicator and shows the count as text instead.
    if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        m_progress->setTextVisible(true);
    } else {
        m_progress->setRange(0, 0);  // no end known in advance
        m_progressText->setText(QString("已取得 %1 个单元").arg(done));
    }
}

void RegistrationWindow::onWorkerDone(const RegistrationOutcome& outcome) {
    // A finished run leaves busy mode, and if units were written on a 0..1 bar, the bar is filled.
    if (m_progress->maximum() == 0) m_progress->setRange(0, 1);
    if (outcome.units > 0 && m_progress->maximum() <= 1) m_progress->setValue(1);
    if (outcome.enableRegister) m_registerButton->setEnabled(true);
    emit workerFinished(outcome.registered);
    if (outcome.closeWindow) close();
}

void RegistrationWindow::closeEvent(QCloseEvent* event) {
    // The question is asked only while a worker runs, and any answer but Yes keeps the window
    // open.
    if (m_running->load() &&
        m_services.dialogs->ask(kCloseQuestion, kDefaultTitle, DialogButtons::YesNo,
                                Icon::Question) != DialogButton::Yes) {
        event->ignore();
        return;
    }
    // The main window comes back before this one goes, so the program never runs without one.
    windowGoing();
    event->accept();
}

void RegistrationWindow::windowGoing() {
    // m_gone keeps windowGone to one call, whether it comes from closeEvent or from the
    // destructor.
    if (m_gone) return;
    m_gone = true;
    if (m_services.windowGone) m_services.windowGone();
}

}  // namespace wf
