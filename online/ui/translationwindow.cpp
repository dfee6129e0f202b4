/*
 * Runs one lookup at a time for the window: the translate button or a clipboard change builds a
 * Request, start hands it to m_worker with the chosen engine and the offline dictionary as
 * fallback, and finish takes the Answer back to update the edit box, the status line and the saved
 * recordings. A request that comes while one runs is kept in m_pending; the running one is asked
 * to stop, and finish starts the kept one in its place. The clipboard watch is a connection to
 * dataChanged that the window drops while it writes its own answer, and m_lastWritten keeps that
 * answer from being translated again. Recordings are queued under m_audioMutex to a thread of
 * their own, so the open and close commands run in the order the keys asked for them.
 */
#include "online/ui/translationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "online/localdictionary.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/waveplayer.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/widgets.h"
#include "platform/soundcues.h"

namespace wf {
namespace {

constexpr const char* kButtonCaption = "翻译 (&T)";
constexpr const char* kStopCaption = "停止 (&T)";
constexpr const char* kIcibaAlias = "词霸发音";
constexpr const char* kKekenetAlias = "可可标识";

// The engines and the clipboard of the program use CR LF.
std::string programText(const QString& text) {
    // CR LF first becomes LF and then every LF becomes CR LF, so existing pairs don't grow into CR
    // CR LF: "a\r\nb\nc" gives "a\nb\nc" and then "a\r\nb\r\nc". A lone CR stays as it is.
    QString crlf = text;
    crlf.replace("\r\n", "\n").replace("\n", "\r\n");
    return crlf.toStdString();
}

// The object names are Chinese, so they are read as UTF-8.
void name(QWidget* widget, const char* objectName, const QString& accessible) {
    widget->setObjectName(QString::fromUtf8(objectName));
    widget->setAccessibleName(accessible);
}

}  // namespace

// The default cue player plays the cue bytes straight from memory; setCuePlayer can replace it.
TranslationWindow::TranslationWindow(Dialogs& dialogs,
                                     std::vector<std::unique_ptr<TranslationEngine>> engines,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_dialogs(dialogs),
      m_notifier(dialogs),
      m_engines(std::move(engines)),
      m_fallback(std::make_unique<LocalDictionary>()),
      m_playCue([](std::span<const unsigned char> cue) {
          playWaveFromMemory(
              std::string_view(reinterpret_cast<const char*>(cue.data()), cue.size()));
      }) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern_翻译");
    buildControls();
    // The wait ends early only when a stop is asked for and the queue is empty. Jobs queued before
    // the stop still run, and each job runs outside the lock, so a slow open never blocks
    // playRecording.
    m_audioWorker = std::jthread([this](std::stop_token stop) {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_audioMutex);
                if (!m_audioWake.wait(lock, stop, [this] { return !m_audioJobs.empty(); })) return;
                job = std::move(m_audioJobs.front());
                m_audioJobs.pop_front();
            }
            job();
        }
    });
}

TranslationWindow::~TranslationWindow() {
    leaveClipboard();
    m_worker.cancel();  // its destruction, the member's last, waits for it
    // The stop token's wait wakes at once on this request, so the jthread's join doesn't wait on
    // an idle queue.
    m_audioWorker.request_stop();
}

void TranslationWindow::buildControls() {
    m_edit = new QTextEdit;
    name(m_edit, "超级编辑框1", "翻译内容");
    m_edit->setAcceptRichText(false);
    m_edit->setTabChangesFocus(true);
    // F1 to F8 reach eventFilter through this filter before the edit box sees them.
    m_edit->installEventFilter(this);

    m_engineList = new QComboBox;
    name(m_engineList, "组合框_翻译引擎", "翻译引擎");
    for (const auto& engine : m_engines) m_engineList->addItem(qt(engine->name()));
    // With no engines nothing is selected, so TranslateNow and clipboardChanged find no engine and
    // do nothing.
    m_engineList->setCurrentIndex(m_engines.empty() ? -1 : 0);

    m_directionList = new QComboBox;
    name(m_directionList, "组合框_翻译方向", "翻译方向");
    // The order matches the Direction values 0, 1 and 2, which the lookups cast from the index.
    m_directionList->addItems({"自动", "英译中", "中译英"});
    m_directionList->setCurrentIndex(0);
    auto* directionBox = new QGroupBox("翻译方向");
    name(directionBox, "分组框1", "翻译方向");
    auto* directionLayout = new QVBoxLayout(directionBox);
    directionLayout->addWidget(m_directionList);

    m_translateButton = new QPushButton(kButtonCaption);
    name(m_translateButton, "按钮1", "翻译");
    m_translateButton->setDefault(false);
    m_translateButton->setIcon(themedIcon("accessories-dictionary"));
    // One button serves both actions: while a lookup runs, it stops it.
    connect(m_translateButton, &QPushButton::clicked, this, [this] {
        if (m_running) {
            stopLookup();
        } else {
            TranslateNow();
        }
    });

    m_clipboardOption = new QCheckBox("剪贴板翻译");
    name(m_clipboardOption, "选择框1", "剪贴板翻译");
    connect(m_clipboardOption, &QCheckBox::toggled, this,
            [this](bool on) { switchClipboardWatch(on); });

    m_status = new QLabel;
    name(m_status, "标签_状态", "状态");
    m_status->setWordWrap(true);
    m_status->setText("F1/F2 词霸英式/美式发音，F3 停止，F7/F8 可可发音上一个/下一个");

    auto* engineRow = new QHBoxLayout;
    auto* engineLabel = new QLabel("翻译引擎(&E)");
    engineLabel->setBuddy(m_engineList);
    engineRow->addWidget(engineLabel);
    engineRow->addWidget(m_engineList, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(m_edit, 1);
    left->addLayout(engineRow);
    left->addWidget(m_status);

    auto* right = new QVBoxLayout;
    right->addWidget(m_clipboardOption);
    right->addWidget(directionBox);
    right->addWidget(m_translateButton);
    right->addStretch(1);

    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(right);
    setTabOrder(m_edit, m_engineList);
    setTabOrder(m_engineList, m_clipboardOption);
    setTabOrder(m_clipboardOption, m_directionList);
    setTabOrder(m_directionList, m_translateButton);
    resize(560, 360);
}

void TranslationWindow::TranslateNow() {
    std::string text = programText(m_edit->toPlainText());
    if (text.empty()) {
        m_dialogs.message("没有要翻译的内容", kDefaultTitle, Icon::Information);
        return;
    }
    int engine = m_engineList->currentIndex();
    if (engine < 0 || engine >= static_cast<int>(m_engines.size())) {
        m_edit->setFocus();
        return;
    }
    // A missing selection (-1) becomes 0, the automatic direction.
    start({text, engine, static_cast<Direction>(std::max(0, m_directionList->currentIndex())),
           false});
}

// Only the latest waiting request is kept; an earlier one that waits is dropped.
void TranslationWindow::start(Request request) {
    if (m_running) {
        // The latest request wins: the running one is abandoned and this one waits for it.
        m_pending = std::move(request);
        m_worker.requestStop();
        return;
    }
    m_running = true;
    // request.engine has already been checked against m_engines by the caller.
    TranslationEngine* engine = m_engines[static_cast<std::size_t>(request.engine)].get();
    TranslationEngine* fallback = m_fallback.get();
    setStatus(QString("正在用%1查询…").arg(qt(engine->name())));
    showBusy(true);
    m_worker.start([engine, fallback, request, notifier = &m_notifier](std::stop_token stop) {
        // The window passes the same text as the edit box text, so the Chinese dictionary lookup
        // translates the text itself.
        const LookupRequest lookup{.text = request.text,
                                   .direction = request.direction,
                                   .editText = request.text,
                                   .notifier = notifier,
                                   .stop = stop};
        Answer answer;
        answer.engineName = engine->name();
        answer.result = engine->lookup(lookup);
        answer.text = answer.result.text;
        // Only line breaks (the Chinese dictionary branch without any answer) is no answer.
        if (answer.text.find_first_not_of(" \t\r\n") == std::string::npos) answer.text.clear();
        // A service that gave nothing: the offline dictionary may still know the word.
        if (answer.text.empty() && engine->name() != fallback->name() && !stop.stop_requested()) {
            std::string meaning = fallback->lookup(lookup).text;
            if (!meaning.empty()) {
                answer.text = std::move(meaning);
                answer.answeredBy = fallback->name();
            }
        }
        // This is read after the fallback, so a stop that comes during the fallback also marks the
        // answer as abandoned.
        answer.abandoned = stop.stop_requested();
        return answer;
    },
    [this, request](Answer answer) { finish(request, std::move(answer)); });
}

// A waiting request wins over this answer: the answer is dropped, even a finished one, and its
// sounds are not kept.
void TranslationWindow::finish(Request request, Answer answer) {
    m_running = false;
    showBusy(false);
    const bool abandoned = answer.abandoned;
    if (m_pending) {
        Request next = std::move(*m_pending);
        m_pending.reset();
        start(std::move(next));
        return;
    }
    if (abandoned) {
        setStatus("查询已停止");
        return;
    }
    // Resetting to 0 means the next F7 or F8 plays the first recording of the new list.
    if (answer.result.pronunciations) {
        m_sounds.pronunciations = std::move(*answer.result.pronunciations);
        m_sounds.position = 0;
    }
    if (answer.result.recordings) m_sounds.recordings = std::move(*answer.result.recordings);

    const QString engine = qt(answer.engineName);
    QString why;
    // The reason is worked out even when there is text, because a fallback answer shows it too,
    // for example "百度翻译没有找到结果，以下结果来自" followed by the fallback's name.
    switch (answer.result.outcome) {
        case LookupOutcome::NoAnswer:
            why = QString("%1没有应答（无法连接、超时或回答过大）").arg(engine);
            break;
        case LookupOutcome::NotConfigured:
            why = QString("%1不可用：data/services.ini 中缺少它的地址、凭据或数据").arg(engine);
            break;
        case LookupOutcome::Answered:
            why = QString("%1没有找到结果").arg(engine);
            break;
    }
    if (answer.text.empty()) {
        // The text the user typed or copied stays: an empty answer must not wipe it out.
        setStatus(why);
    } else {
        m_edit->setPlainText(displayText(answer.text));
        setStatus(answer.answeredBy.empty()
                      ? QString("结果来自%1").arg(engine)
                      : QString("%1，以下结果来自%2").arg(why, qt(answer.answeredBy)));
    }
    m_edit->setFocus();
    // A clipboard translation puts its answer back on the clipboard. The end cue plays even when
    // nothing was found.
    if (request.fromClipboard) {
        if (!answer.text.empty()) {
            // Out of the watch while writing, so that the window's own write is not translated.
            leaveClipboard();
            m_lastWritten = answer.text;
            QApplication::clipboard()->setText(displayText(answer.text));
            // The watch is joined again only if the option is still on; it may have been turned
            // off, or the window closed, while the lookup ran.
            if (m_watching) joinClipboard();
        }
        playCue(translationEndCue());
    }
}

// Dropping the waiting request makes sure nothing starts after the running lookup ends; finish
// then replaces this status with "查询已停止".
void TranslationWindow::stopLookup() {
    m_pending.reset();
    if (m_running) m_worker.requestStop();
    setStatus("正在停止…");
}

void TranslationWindow::showBusy(bool busy) {
    m_translateButton->setText(busy ? kStopCaption : kButtonCaption);
    m_translateButton->setIcon(themedIcon(busy ? "process-stop" : "accessories-dictionary"));
    m_translateButton->setAccessibleName(busy ? "停止" : "翻译");
}

void TranslationWindow::setStatus(const QString& text) {
    m_status->setText(text);
}

void TranslationWindow::switchClipboardWatch(bool on) {
    m_watching = on;
    if (on) {
        joinClipboard();
        playCue(translationStartCue());
    } else {
        leaveClipboard();
        playCue(translationEndCue());
    }
}

// m_joined keeps the connection single. A second connect would call clipboardChanged twice for
// each copy and start two lookups.
void TranslationWindow::joinClipboard() {
    if (m_joined) return;
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TranslationWindow::clipboardChanged);
    m_joined = true;
}

void TranslationWindow::leaveClipboard() {
    if (!m_joined) return;
    disconnect(QApplication::clipboard(), &QClipboard::dataChanged, this,
               &TranslationWindow::clipboardChanged);
    m_joined = false;
}

void TranslationWindow::clipboardChanged() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;  // a picture or files: nothing to translate
    std::string text = programText(data->text());
    // Some platforms report the window's own write later, after it rejoined.
    if (text.empty() || text == m_lastWritten) return;
    // A change that comes while a lookup runs is not ignored: start keeps it and stops the running
    // one.
    int engine = m_engineList->currentIndex();
    if (engine < 0 || engine >= static_cast<int>(m_engines.size())) return;
    playCue(translationStartCue());
    m_edit->setPlainText(displayText(text));
    start(
        {text, engine, static_cast<Direction>(std::max(0, m_directionList->currentIndex())), true});
}

void TranslationWindow::playCue(std::span<const unsigned char> cue) {
    if (m_playCue) m_playCue(cue);
}

// All iciba recordings share one alias, so F3 can close whichever one plays. The jobs run in queue
// order, so a close queued after a play always follows it.
void TranslationWindow::playRecording(std::string address, std::string alias) {
    {
        std::lock_guard lock(m_audioMutex);
        m_audioJobs.push_back(
            [address = std::move(address), alias = std::move(alias)] { mciPlay(address, alias); });
    }
    m_audioWake.notify_one();
}

void TranslationWindow::closeRecording(std::string alias) {
    {
        std::lock_guard lock(m_audioMutex);
        m_audioJobs.push_back([alias = std::move(alias)] { mciClose(alias); });
    }
    m_audioWake.notify_one();
}

// position is 1-based, and 0 means nothing has played yet. With three recordings, F8 from 0 plays
// the first, then the second and third, and stays on the third. F7 from 3 plays the second, and
// from 1 or 0 plays the first. Any key other than F7 steps forward.
void TranslationWindow::stepPronunciation(int key) {
    const auto& list = m_sounds.pronunciations;
    if (list.empty()) return;
    int& position = m_sounds.position;
    const int last = static_cast<int>(list.size());
    if (key == Qt::Key_F7) {
        position = position <= 1 ? 1 : position - 1;
    } else if (position < last) {
        ++position;
    }
    position = std::clamp(position, 1, last);
    playRecording(list[static_cast<std::size_t>(position - 1)], kKekenetAlias);
}

// The function keys are consumed even when there is nothing to play, so they never reach the edit
// box. F3 closes only the iciba alias, not the Kekenet one.
bool TranslationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_F1:
                if (!m_sounds.recordings.british.empty()) {
                    playRecording(m_sounds.recordings.british, kIcibaAlias);
                }
                return true;
            case Qt::Key_F2:
                if (!m_sounds.recordings.american.empty()) {
                    playRecording(m_sounds.recordings.american, kIcibaAlias);
                }
                return true;
            case Qt::Key_F3:
                closeRecording(kIcibaAlias);
                return true;
            case Qt::Key_F7:
            case Qt::Key_F8:
                stepPronunciation(key->key());
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window deletes itself on close (WA_DeleteOnClose). Dropping the waiting request and asking
// for a stop keeps finish from starting another lookup.
void TranslationWindow::closeEvent(QCloseEvent* event) {
    // Leave the clipboard watch first, so no copy made while closing is translated.
    leaveClipboard();
    m_watching = false;
    m_pending.reset();
    if (m_running) m_worker.requestStop();
    QWidget::closeEvent(event);
}

}  // namespace wf
