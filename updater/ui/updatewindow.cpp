/*
 * Builds the update window with fixed widget positions and runs the check and the install on
 * m_worker, whose results return through the callbacks passed with each job. startCheck leads to
 * onChecked, which asks the user and ends the running main program. The button leads to
 * startInstall, whose progress, replacing and moved callbacks reach the widgets only through
 * toWindow, and then to onInstalled. m_committed, guarded by m_commitMutex, is shared by the
 * worker and the window and decides whether cancelInstall and closeEvent may still call the
 * install off.
 */
#include "updater/ui/updatewindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QUrl>
#include <chrono>
#include <cstdio>

#include "online/services.h"
#include "online/webpageaccess.h"
#include "platform/qt/icons.h"
#include "platform/qt/widgets.h"
#include "updater/runningprogram.h"

namespace wf {

UpdateWindow::UpdateWindow(Dialogs& dialogs, std::filesystem::path programFolder,
                           std::filesystem::path programFile, std::string_view publicKeyPem,
                           QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_programFolder(std::move(programFolder)),
      m_programFile(std::move(programFile)),
      m_signature(publicKeyPem) {
    setWindowTitle(QStringLiteral("更新_Wordfern"));
    setObjectName(QStringLiteral("更新_Wordfern"));
    // The original layout, doubled: at its own size the Chinese text would not fit.
    setGeometry(50, 50, 400, 300);

    m_announcement = new QTextEdit(this);
    m_announcement->setObjectName(QStringLiteral("超级编辑框1"));
    m_announcement->setAccessibleName(QStringLiteral("更新公告"));
    m_announcement->setReadOnly(true);
    m_announcement->setToolTip(QStringLiteral("新版本的发布说明"));
    m_announcement->setGeometry(10, 10, 200, 280);

    m_route = new QComboBox(this);
    m_route->setObjectName(QStringLiteral("组合框1"));
    m_route->setAccessibleName(QStringLiteral("更新线路"));
    m_route->addItem(QStringLiteral("更新线路：Lanternhall"));
    m_route->setToolTip(QStringLiteral("下载更新的线路"));
    m_route->setGeometry(220, 10, 170, 30);

    m_button = new QPushButton(QStringLiteral("更新"), this);
    m_button->setObjectName(QStringLiteral("按钮1"));
    m_button->setAccessibleName(QStringLiteral("更新"));
    m_button->setToolTip(QStringLiteral("下载并安装新版本（Ctrl+U）"));
    m_button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    m_button->setGeometry(300, 60, 80, 80);
    m_button->setIcon(themedIcon("system-software-update"));
    connect(m_button, &QPushButton::clicked, this, [this] { startInstall(); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("下载进度"));
    m_progress->setAccessibleName(QStringLiteral("下载进度"));
    m_progress->setToolTip(QStringLiteral("已下载的更新包"));
    m_progress->setGeometry(220, 160, 170, 30);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();

    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("取消"));
    m_cancel->setAccessibleName(QStringLiteral("取消更新"));
    m_cancel->setToolTip(QStringLiteral("停止下载，不更新（Esc）"));
    m_cancel->setGeometry(300, 200, 80, 30);
    m_cancel->setIcon(themedIcon("process-stop"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelInstall(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { cancelInstall(); });

    m_openUrl = [](const std::string& address) {
        QDesktopServices::openUrl(QUrl(qt(address)));
    };
}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::startCheck(UpdaterMode mode) {
    // Only a copy of the program path goes to the worker; the window's own members are used again
    // in onChecked.
    m_worker.start([program = m_programFile](std::stop_token) { return checkForUpdate(program); },
                   [this, mode](const UpdateCheck& check) { onChecked(check, mode); });
}

void UpdateWindow::onChecked(const UpdateCheck& check, UpdaterMode mode) {
    m_pageText = check.pageText;
    m_announcement->setPlainText(qt(check.announcement));
    // With nothing to offer, only the Updated mode tells the user; the quiet Update mode ends
    // silently.
    if (!check.offer) {
        if (mode == UpdaterMode::Updated) {
            m_dialogs.message(kAlreadyNewest, kDefaultTitle, Icon::Information);
        }
        emit finished();
        return;
    }
    // The question is kUpdateQuestion with the announced version appended.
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
    // A second click or Ctrl+U while an install runs is ignored.
    if (m_installing) return;
    m_installing = true;
    m_committed = false;
    m_button->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->setEnabled(true);
    m_cancel->show();
    m_worker.start(
        [this, page = m_pageText, folder = m_programFolder, limits = m_limits](
            std::stop_token stop, WindowWorker::ToWindow toWindow) {
            // Page, folder and limits are copies taken when the job starts; m_signature is used
            // through this.
            InstallOptions options;
            options.limits = limits;
            options.stop = stop;
            // last starts at the clock's epoch, so the first report always passes; reports 30 ms
            // apart then reach the window about one in four.
            auto last = std::chrono::steady_clock::time_point();
            options.progress = [this, &last, toWindow](std::uint64_t done, std::uint64_t total) {
                // The window needs a few updates a second, not one per block.
                const auto now = std::chrono::steady_clock::now();
                if (now - last < std::chrono::milliseconds(100)) return;
                last = now;
                // Widgets are touched only inside functions handed to toWindow, never on the
                // worker.
                toWindow([this, done, total] { onProgress(done, total); });
            };
            options.replacing = [this, toWindow] {
                {
                    // m_committed is set under the same lock cancelInstall takes. A cancel
                    // therefore either ran first, requesting the stop before replacing returns, or
                    // sees m_committed and does nothing.
                    std::lock_guard lock(m_commitMutex);
                    m_committed = true;
                }
                toWindow([this] { onReplacing(); });
            };
            options.unpack.moved = [this, toWindow](std::size_t done, std::size_t total) {
                toWindow([this, done, total] { onMoved(done, total); });
            };
            return installUpdate(page, folder, m_signature, std::move(options));
        },
        [this](const InstallOutcome& outcome) { onInstalled(outcome); });
}

void UpdateWindow::cancelInstall() {
    if (!m_installing) return;
    // Only a stop is requested here; finished is emitted later by onInstalled when the worker's
    // job returns.
    std::lock_guard lock(m_commitMutex);
    if (m_committed) return;
    m_worker.requestStop();
    m_cancel->setEnabled(false);
}

void UpdateWindow::onProgress(std::uint64_t done, std::uint64_t total) {
    // The bar counts in thousandths so the fraction fits an int: 3 MiB of 12 MiB gives 3145728 ×
    // 1000 / 12582912 = 250. done is clamped to total, so the bar never passes full.
    if (total > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    } else {
        m_progress->setRange(0, 0);  // the length is not known: only that it moves
    }
    // The text shows whole KiB so far; for example, 3145728 bytes shows "3072 KB".
    m_progress->setFormat(QStringLiteral("%1 KB").arg(done / 1024));
    m_progress->setTextVisible(true);
}

void UpdateWindow::onReplacing() {
    // From here a cancel is no longer honoured, so its button is disabled and the bar only shows
    // that work goes on.
    m_cancel->setEnabled(false);
    m_progress->setRange(0, 0);
    m_progress->setFormat(QStringLiteral("正在安装……"));
}

void UpdateWindow::onMoved(std::size_t done, std::size_t total) {
    // The range is reset on each call, so the bar follows the total the move reports; for example,
    // 30 of 120 fills a quarter.
    m_progress->setRange(0, static_cast<int>(total));
    m_progress->setValue(static_cast<int>(done));
}

void UpdateWindow::onInstalled(const InstallOutcome& outcome) {
    // Cleared first, so that a later close no longer counts as an install in progress.
    m_installing = false;
    if (!outcome.detail.empty()) {
        std::fprintf(stderr, "update: %s\n", outcome.detail.c_str());
    }
    // The user called it off: nothing was changed and there is nothing to tell.
    if (outcome.cancelled) {
        emit finished();
        return;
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
    // During an install, closing is refused once files are being replaced. Before that, closing
    // cancels the install and lets the window close without emitting finished, which onInstalled
    // emits when the worker returns.
    if (m_installing) {
        {
            std::lock_guard lock(m_commitMutex);
            // Files are being replaced: the update runs to its end (or its roll-back).
            if (m_committed) {
                event->ignore();
                return;
            }
        }
        // Closing calls the download off; the updater ends when the worker has let go.
        cancelInstall();
        QWidget::closeEvent(event);
        return;
    }
    // Closed with no install running: the updater has nothing left to do.
    emit finished();
    QWidget::closeEvent(event);
}

}  // namespace wf
