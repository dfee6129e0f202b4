/*
 * Lets the learner choose which words go into an Anki package (their own new words, the whole list
 * or the favourites) and whether review history goes with them, then writes that package on a
 * WindowWorker. The constructor builds the controls and connects the export button to
 * exportPackage. exportPackage asks for a file through Dialogs and copies the choices. It then
 * reads the deck and writes the package on the worker, which passes progress back through
 * toWindow. The worker's second callback, run once the job ends, turns the button back on and
 * reports either a summary or the error.
 */
#include "app/ui/exportwindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "home/programfolder.h"
#include "online/phonetics.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/widgets.h"
#include "transfer/ankipackage.h"

namespace wf {
namespace {

constexpr const char* kTitle = "导出到 Anki";

// Gives the control the same text as object name and accessible name, plus a tooltip, and returns
// it so a freshly made widget can be wrapped in one expression.
template <typename Control>
Control* named(Control* control, const char* name, const char* tip) {
    control->setObjectName(QString::fromUtf8(name));
    control->setAccessibleName(QString::fromUtf8(name));
    control->setToolTip(QString::fromUtf8(tip));
    return control;
}

// Lists the counts from the export result; the line about refused recordings is added only when
// that count is not zero.
std::string summary(const std::filesystem::path& file, const AnkiExportResult& r) {
    std::string text = "已导出到 " + file.string() + "\n单词 " + std::to_string(r.notes) +
                       " 个，卡片 " + std::to_string(r.cards) + " 张，录音 " +
                       std::to_string(r.media) + " 个，复习记录 " + std::to_string(r.reviews) +
                       " 条。";
    if (r.refusedRecordings)
        text += "\n" + std::to_string(r.refusedRecordings) +
                " 个录音不在程序文件夹中或不是 MP3，没有导出。";
    return text;
}

}  // namespace

ExportWindow::ExportWindow(std::string section, std::string className, Dialogs& dialogs,
                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_section(std::move(section)),
      m_className(std::move(className)),
      m_dialogs(dialogs) {
    // Closing deletes the window, so every run starts from a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("导出到Anki");
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* list = named(new QLabel(qt("用户：" + m_section + "　词库：" + m_className)), "标签_词库",
                       "导出这个用户的词库");
    layout->addWidget(list);
    m_learnerWords =
        named(new QRadioButton("我的生词"), "我的生词", "只导出生词本里的单词 (Alt+1)");
    m_wholeList = named(new QRadioButton("整个词库"), "整个词库", "导出词库的所有单元 (Alt+2)");
    m_favourites = named(new QRadioButton("收藏夹"), "收藏夹", "导出这个词库收藏的单词 (Alt+3)");
    m_learnerWords->setShortcut(QKeySequence("Alt+1"));
    m_wholeList->setShortcut(QKeySequence("Alt+2"));
    m_favourites->setShortcut(QKeySequence("Alt+3"));
    // The learner's own words are the default, which matches the last fallback in exportPackage's
    // choice of source.
    m_learnerWords->setChecked(true);
    auto* words = new QVBoxLayout;
    for (QRadioButton* b : {m_learnerWords, m_wholeList, m_favourites}) words->addWidget(b);
    // frame takes a widget, so the radio-button layout is put into a throwaway widget by a lambda
    // that is called at once.
    layout->addWidget(frame("分组框_单词", "单词", [words] {
        auto* w = new QWidget;
        w->setLayout(words);
        return w;
    }()));
    m_history = named(new QCheckBox("包括复习记录"), "包括复习记录",
                      "带上复习记录，手机上的复习日期接着 Wordfern 的安排 (Alt+H)");
    m_history->setShortcut(QKeySequence("Alt+H"));
    layout->addWidget(m_history);
    m_progress = named(new QProgressBar, "进度条", "导出进度");
    // A range of 0..1 at value 0 shows an empty bar at rest; setting 0..0 later turns it into a
    // busy indicator.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    m_export = named(button("导出", "导出…"), "导出", "选择保存位置并导出卡片包 (Ctrl+S)");
    m_export->setShortcut(QKeySequence("Ctrl+S"));
    m_export->setIcon(themedIcon("document-send"));
    QPushButton* close = named(button("关闭", "关闭"), "关闭", "关闭这个窗口 (Esc)");
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setIcon(themedIcon("window-close"));
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_export, &QPushButton::clicked, this, [this] { exportPackage(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void ExportWindow::exportPackage() {
    // A second request while a run is going is ignored.
    if (m_worker.busy()) return;
    std::optional<std::filesystem::path> file =
        m_dialogs.saveFile(kTitle, "Anki 卡片包 (*.apkg)", m_className + ".apkg");
    if (!file) return;
    // The suffix is appended rather than replaced: "words" becomes "words.apkg", and "words.txt"
    // becomes "words.txt.apkg".
    if (file->extension() != ".apkg") *file += ".apkg";
    const ExportSource source = m_wholeList->isChecked()    ? ExportSource::WholeList
                                : m_favourites->isChecked() ? ExportSource::Favourites
                                                            : ExportSource::LearnerWords;
    const bool history = m_history->isChecked();
    m_export->setEnabled(false);
    m_progress->setRange(0, 0);  // busy until the words are counted
    // The job captures copies of the section, the choices, the file and the program folder, so the
    // background thread never reads a widget; this is used only inside toWindow.
    m_worker.start(
        [this, section = m_section, source, history, out = *file, folder = programFolder()](
            std::stop_token stop, WindowWorker::ToWindow toWindow) {
            DeckRead read = learnerDeck(section, source, history);
            AnkiExportResult result;
            // When the deck could not be read, its error goes back as the result and nothing is
            // written.
            if (!read.deck) {
                result.error = read.error;
                return result;
            }
            AnkiExportOptions options;
            options.programFolder = folder;
            options.now = SystemClock().now();
            options.phonetic = [](const std::string& w) { return offlinePhonetic(w); };
            options.stop = stop;
            options.progress = [this, toWindow](std::size_t done, std::size_t total) {
                // Every hundredth word is enough for the bar, and keeps the queue short. The
                // bar is touched on the window thread only, and only while the window is there.
                if (done % 100 != 0 && done != total) return;
                toWindow([this, done, total] {
                    m_progress->setRange(0, static_cast<int>(total));
                    m_progress->setValue(static_cast<int>(done));
                });
            };
            return writeAnkiPackage(*read.deck, out, options);
        },
        [this, out = *file](AnkiExportResult result) {
            m_export->setEnabled(true);
            m_progress->setRange(0, 1);
            m_progress->setValue(result.ok ? 1 : 0);
            if (result.ok)
                m_dialogs.message(summary(out, result), kTitle, Icon::Information);
            else
                m_dialogs.message("没有导出：" + result.error, kTitle, Icon::Warning);
        });
}

}  // namespace wf
