#include "updater/ui/updatewindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <cstdio>

#include "online/services.h"
#include "online/webpageaccess.h"
#include "platform/qt/widgets.h"
#include "updater/runningprogram.h"

namespace wf {
namespace {

}  // namespace

UpdateWindow::UpdateWindow(Dialogs& dialogs, std::filesystem::path programFolder,
                           std::filesystem::path programFile, QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_programFolder(std::move(programFolder)),
      m_programFile(std::move(programFile)) {
    setWindowTitle(QStringLiteral("更新_Wordfern"));
    setObjectName(QStringLiteral("更新_Wordfern"));
    // The original layout, doubled: at its own size the Chinese text would not fit.
    setGeometry(50, 50, 400, 300);

    m_announcement = new QTextEdit(this);
    m_announcement->setObjectName(QStringLiteral("超级编辑框1"));
    m_announcement->setAccessibleName(QStringLiteral("更新公告"));
    m_announcement->setReadOnly(true);
    m_announcement->setGeometry(10, 10, 200, 280);

    m_route = new QComboBox(this);
    m_route->setObjectName(QStringLiteral("组合框1"));
    m_route->setAccessibleName(QStringLiteral("更新线路"));
    m_route->addItem(QStringLiteral("更新线路：Lanternhall"));
    m_route->setGeometry(220, 10, 170, 30);

    m_button = new QPushButton(QStringLiteral("更新"), this);
    m_button->setObjectName(QStringLiteral("按钮1"));
    m_button->setAccessibleName(QStringLiteral("更新"));
    m_button->setGeometry(300, 60, 80, 80);
    connect(m_button, &QPushButton::clicked, this, [this] { startInstall(); });

    m_openUrl = [](const std::string& address) {
        QDesktopServices::openUrl(QUrl(qt(address)));
    };
}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::startCheck(UpdaterMode mode) {
    m_worker.start([program = m_programFile](std::stop_token) { return checkForUpdate(program); },
                   [this, mode](const UpdateCheck& check) { onChecked(check, mode); });
}

void UpdateWindow::onChecked(const UpdateCheck& check, UpdaterMode mode) {
    m_pageText = check.pageText;
    m_announcement->setPlainText(qt(check.announcement));
    if (!check.offer) {
        if (mode == UpdaterMode::Updated) {
            m_dialogs.message(kAlreadyNewest, kDefaultTitle, Icon::Information);
        }
        emit finished();
        return;
    }
    const DialogButton answer =
        m_dialogs.ask(std::string(kUpdateQuestion) + check.announcedVersion,
                      kUpdateQuestionTitle, DialogButtons::YesNo, Icon::Information);
    if (answer != DialogButton::Yes) {
        emit finished();
        return;
    }
    // The running program is asked to quit on the worker: it may take a few seconds to save.
    m_worker.start(
        [program = m_programFile, grace = m_graceMs](std::stop_token) {
            endRunningProgram(program, grace);
        },
        [this] {
            show();
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            raise();
            activateWindow();
        });
}

void UpdateWindow::startInstall() {
    if (m_installing) return;
    m_installing = true;
    m_button->setEnabled(false);
    m_worker.start(
        [page = m_pageText, folder = m_programFolder](std::stop_token) {
            return installUpdate(page, folder);
        },
        [this](const InstallOutcome& outcome) { onInstalled(outcome); });
}

void UpdateWindow::onInstalled(const InstallOutcome& outcome) {
    m_installing = false;
    if (!outcome.detail.empty()) {
        std::fprintf(stderr, "update: %s\n", outcome.detail.c_str());
    }
    m_dialogs.message(outcome.message, kDefaultTitle, Icon::Information);
    if (outcome.openGroupPage) {
        const std::string group = serviceValue("chat_group", "address");
        const std::string lower = toLowerAscii(group);
        if (lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0) m_openUrl(group);
    }
    emit finished();
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // Files are being replaced: leaving now would leave the update half done.
    if (m_installing) {
        event->ignore();
        return;
    }
    emit finished();
    QWidget::closeEvent(event);
}

}  // namespace wf
