/*
 * Runs the main window's data commands: the Anki export window, backup and restore. Backup and
 * restore use m_worker, which runs a job lambda away from the window and then runs a completion
 * lambda that shows the result. Backup progress reaches the window through toWindow. Backup and
 * restore return at once while the worker is busy, so only one of them runs at a time. A restore
 * takes two worker runs: the archive is checked, then after the user confirms it is restored and
 * m_restored is called.
 */
#include "app/ui/datatransfer.h"

#include <QWidget>

#include "app/ui/exportwindow.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "transfer/backup.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

constexpr const char* kBackupTitle = "备份学习数据";
constexpr const char* kRestoreTitle = "恢复学习数据";
constexpr const char* kBackupFilter = "学习数据备份 (*.tar.zst *.zip)";

}  // namespace

// With the window as QObject parent, this object is destroyed together with the window.
DataTransfer::DataTransfer(QWidget* window, Dialogs& dialogs,
                           std::function<void(const std::string&)> status,
                           std::function<void()> restored)
    : QObject(window),
      m_window(window),
      m_dialogs(dialogs),
      m_status(std::move(status)),
      m_restored(std::move(restored)) {}

void DataTransfer::exportToAnki(std::string section) {
    // An empty section means the default user.
    if (section.empty()) section = defaultUser();
    const std::string className = readSetting(section, "class", "");
    // These checks run after the fallback, so a missing default user also lands here.
    if (section.empty() || !isSafeName(section) || !isSafeListName(className)) {
        m_dialogs.message("请先在用户选择里选一个已注册词库的用户。", "导出到 Anki",
                          Icon::Information);
        return;
    }
    // Only one export window is open at a time: the previous one is closed before the new one is
    // made.
    if (m_exportWindow) m_exportWindow->close();
    m_exportWindow = new ExportWindow(section, className, m_dialogs, m_window);
    m_exportWindow->show();
}

void DataTransfer::backup() {
    if (m_worker.busy()) return;
    // Yes includes recordings, No leaves them out, and Cancel stops.
    const DialogButton recordings =
        m_dialogs.ask("备份中要包括录音吗？录音可以重新下载，但会让备份大很多。", kBackupTitle,
                      DialogButtons::YesNoCancel, Icon::Question);
    if (recordings == DialogButton::Cancel) return;
    // One clock reading serves both the suggested file name and the backup's options.
    const LocalTime now = SystemClock().now();
    std::optional<std::filesystem::path> file = m_dialogs.saveFile(
        kBackupTitle, kBackupFilter, "wordfern-backup-" + fileStamp(now) + ".tar.zst");
    if (!file) return;
    const std::string name = file->filename().string();
    // A name without either extension gets ".tar.zst": "mine" becomes "mine.tar.zst", while
    // "mine.zip" stays as it is.
    if (!name.ends_with(".zip") && !name.ends_with(".tar.zst")) *file += ".tar.zst";
    m_status("正在备份学习数据…");
    m_worker.start(
        [this, out = *file, folder = programFolder(), now,
         withRecordings = recordings == DialogButton::Yes](std::stop_token stop,
                                                           WindowWorker::ToWindow toWindow) {
            BackupOptions options;
            options.recordings = withRecordings;
            options.now = now;
            options.stop = stop;
            options.progress = [this, toWindow](std::size_t done, std::size_t total) {
                // Only every 50th file and the last one reach the window: with 120 files, the
                // status shows 50, 100 and 120.
                if (done % 50 != 0 && done != total) return;
                toWindow([this, done, total] {
                    m_status("正在备份学习数据… " + std::to_string(done) + "/" +
                             std::to_string(total));
                });
            };
            return writeBackup(folder, out, options);
        },
        [this, out = *file](BackupResult result) {
            m_status("");
            if (result.ok) {
                m_dialogs.message("已备份到 " + out.string() + "\n文件 " +
                                      std::to_string(result.files) + " 个，共 " +
                                      std::to_string((result.bytes + 1023) / 1024) + " KB。",
                                  kBackupTitle, Icon::Information);
            } else {
                m_dialogs.message("没有备份：" + result.error, kBackupTitle, Icon::Warning);
            }
        });
}

void DataTransfer::restore() {
    if (m_worker.busy()) return;
    std::optional<std::filesystem::path> file =
        m_dialogs.openFile(kRestoreTitle, "学习数据备份 (*.tar.zst *.zip *.tar)");
    if (!file) return;
    m_status("正在检查备份…");
    m_worker.start(
        [archive = *file](std::stop_token stop) {
            const BackupContents contents = inspectBackup(archive, {}, stop);
            // The pair carries either the backup's description or the error text for
            // confirmRestore.
            return std::make_pair(contents.ok,
                                  contents.ok ? describeBackup(contents) : contents.error);
        },
        [this, archive = file->string()](std::pair<bool, std::string> checked) {
            m_status("");
            confirmRestore(archive, checked.first, checked.second);
        });
}

void DataTransfer::confirmRestore(const std::string& archive, bool ok, const std::string& text) {
    if (!ok) {
        m_dialogs.message("这份备份不能恢复，什么也没有改动。\n" + text, kRestoreTitle,
                          Icon::Warning);
        return;
    }
    const std::string question =
        archive + "\n" + text +
        "\n\n恢复后现在的学习数据会替换为备份中的数据；现在的数据不会删除，而是保存在程序文件夹的 "
        "school.before-restore-（时间）中。要恢复吗？";
    // Any answer but Yes leaves everything as it is.
    if (m_dialogs.ask(question, kRestoreTitle, DialogButtons::YesNo, Icon::Question) !=
        DialogButton::Yes) {
        return;
    }
    m_status("正在恢复学习数据…");
    m_worker.start(
        [archive, folder = programFolder()](std::stop_token) {
            return restoreBackup(archive, folder, SystemClock().now());
        },
        [this](RestoreResult result) {
            m_status("");
            if (!result.ok) {
                m_dialogs.message("没有恢复，什么也没有改动：" + result.error, kRestoreTitle,
                                  Icon::Warning);
                return;
            }
            std::string text = "已恢复 " + std::to_string(result.files) + " 个文件。";
            if (!result.keptAside.empty())
                text += "\n原来的学习数据保存在 " + result.keptAside.string();
            m_dialogs.message(text, kRestoreTitle, Icon::Information);
            // The window is notified only after a successful restore.
            if (m_restored) m_restored();
        });
}

}  // namespace wf
