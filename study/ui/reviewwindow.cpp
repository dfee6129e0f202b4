/*
 * Runs a review test in its own window. start creates the ReviewTest and gives its loading to a
 * worker through m_loader, and onLoaded fills the hidden pool list and shows the first question.
 * From then on, next hands each typed or chosen answer to the test, shows the right answer after a
 * wrong one, queues a cue sound and moves on until all are asked. finish writes the score and
 * emits finished, and an earlier close emits closedEarly or closedToHome. Sounds go through one
 * SoundSequence, so a question's recordings wait for the cue of the answer before it.
 */
#include "study/ui/reviewwindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <span>

#include "home/settings.h"
#include "platform/audio/waveplayer.h"
#include "platform/qt/icons.h"
#include "platform/qt/mediaplayercontrol.h"
#include "platform/qt/soundsequence.h"
#include "platform/qt/widgets.h"
#include "platform/soundcues.h"
#include "study/progress.h"
#include "study/ui/accessiblenames.h"
#include "study/ui/listeningplaylisttimer.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

}  // namespace

// m_threadDialogs gets m_stop's token, the one the destructor and closeEvent request to stop.
ReviewWindow::ReviewWindow(Dialogs& dialogs, unsigned seed, QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_random(seed),
      m_threadDialogs(dialogs, m_stop.get_token()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern测试");
    buildControls();
    nameUncaptionedControls(this);
}

ReviewWindow::~ReviewWindow() {
    // The load is cancelled and waited for before any member goes, because the worker holds a
    // pointer into m_test.
    m_stop.request_stop();
    m_loader.cancel();
    m_loader.wait();
    if (m_playlist) m_playlist->stop();
}

void ReviewWindow::buildControls() {
    m_question = new QLabel("温故而知新");
    m_question->setObjectName("标签_出题");
    m_question->setWordWrap(true);
    QFont big = m_question->font();
    // The question label is 1.3 times the normal size: a 9-point font gives 11.7 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_question->setFont(big);

    m_box = new QTextEdit;
    m_box->setObjectName("超级编辑框");
    m_box->setAcceptRichText(false);
    m_box->setTabChangesFocus(true);
    m_box->installEventFilter(this);
    m_frame = new QGroupBox("温故而知新");
    m_frame->setObjectName("分组框_出题");
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->addWidget(m_box);

    m_next = new QPushButton("Next");
    m_next->setObjectName("按钮_Next");
    m_finish = new QPushButton("完成");
    m_finish->setObjectName("按钮_finish");
    m_next->setIcon(themedIcon("go-next"));
    m_finish->setIcon(themedIcon("emblem-default"));
    // Enter in the box is Next; a default button would take it from the box.
    for (QPushButton* b : {m_next, m_finish}) b->setAutoDefault(false);
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });

    m_position = new QLabel;
    m_position->setObjectName("标签复习位置");
    m_total = new QLabel;
    m_total->setObjectName("标签_复习总数");
    m_poolList = new QListWidget;
    m_poolList->setObjectName("列表框");
    // The pool list is never shown; it mirrors the test's pool for anyone reading the window's
    // controls.
    m_poolList->hide();

    // A listening question says how it is answered, and can be answered without typing.
    m_choices = new QWidget;
    m_choices->setObjectName("听力选项");
    auto* choiceArea = new QVBoxLayout(m_choices);
    choiceArea->setContentsMargins(0, 0, 0, 0);
    m_choiceHint = new QLabel("听四段录音，选出与释义相符的一段：点 A–D，按 1–4，或在框中打字母后回车");
    m_choiceHint->setObjectName("标签_听力说明");
    m_choiceHint->setWordWrap(true);
    choiceArea->addWidget(m_choiceHint);
    auto* choiceRow = new QHBoxLayout;
    choiceArea->addLayout(choiceRow);
    const char* const letters[] = {"A", "B", "C", "D"};
    // Each choice gets a button and two shortcuts, its digit and its letter, active only while
    // focus is inside m_choices.
    for (int i = 0; i < 4; ++i) {
        auto* choice = new QPushButton(letters[i]);
        choice->setObjectName(QString("按钮_选") + letters[i]);
        choice->setAccessibleName(QString("第 %1 段录音（%2）").arg(i + 1).arg(letters[i]));
        choice->setToolTip(QString("选第 %1 段录音（按 %2 或 %1）").arg(i + 1).arg(letters[i]));
        choice->setAutoDefault(false);
        connect(choice, &QPushButton::clicked, this, [this, letter = QString(letters[i])] {
            answerListening(letter);
        });
        choiceRow->addWidget(choice);
        for (const QString& key : {QString::number(i + 1), QString(letters[i])}) {
            auto* shortcut = new QShortcut(QKeySequence(key), m_choices);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, choice, &QPushButton::click);
        }
    }
    auto* again = new QPushButton("再听一遍 (F5)");
    again->setObjectName("按钮_再听一遍");
    again->setAccessibleName("再听一遍");
    again->setIcon(themedIcon("media-playlist-repeat"));
    again->setToolTip("把四段录音再放一遍（F5）");
    again->setAutoDefault(false);
    connect(again, &QPushButton::clicked, this, [this] { playAgain(); });
    choiceRow->addWidget(again);
    m_choices->hide();

    m_player = new MediaPlayerControl("媒体播放1", this);
    // The control and the playlist timer are children of the window, so Qt deletes them with it.
    m_playlist = new ListeningPlaylistTimer(*m_player, this);
    m_sounds = new SoundSequence(this);

    m_shownAnswer = new QLabel;
    m_shownAnswer->setObjectName("标签_正确答案");
    m_shownAnswer->setWordWrap(true);
    m_shownAnswer->setForegroundRole(QPalette::Link);
    m_shownAnswer->hide();

    auto* counts = new QHBoxLayout;
    counts->addWidget(m_position);
    counts->addStretch(1);
    counts->addWidget(m_total);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_frame, 1);
    layout->addWidget(m_choices);
    layout->addWidget(m_shownAnswer);
    layout->addLayout(counts);
    layout->addLayout(buttons);
    layout->addWidget(m_poolList);
    setTabOrder(m_box, m_next);
    setTabOrder(m_next, m_finish);
    resize(480, 300);
}

void ReviewWindow::start() {
    // Only the first call starts a test; later calls find m_test and return.
    if (m_test) return;
    const std::string user = defaultUser();
    m_test = std::make_unique<ReviewTest>(user, m_threadDialogs, m_random);
    // m_clock is dereferenced here, so it must be set before start.
    m_test->setClock(*m_clock);
    if (m_only) m_test->restrictTo(*m_only);
    // Every answer goes to the learner's review log, as the quiz and the dictation do.
    const std::string className = loadListProgress(user).className;
    // Without a safe class and user name there is no recorder, and answers are not logged.
    if (isSafeListName(className) && isSafeName(user)) {
        m_recorder = std::make_unique<AnswerRecorder>(reviewLogPath(className, user), *m_clock,
                                                      m_threadDialogs);
        m_test->setAnswerRecorder(m_recorder.get());
    }
    m_box->setFocus();
    // The worker alone touches the test until its result has come back to this thread.
    m_loader.start([test = m_test.get()](std::stop_token) { return test->load(); },
                   [this](ReviewTest::Load result) { onLoaded(result); });
}

void ReviewWindow::onLoaded(ReviewTest::Load result) {
    // A result arriving after the window closed is dropped; closeEvent has already sent its
    // signal.
    if (m_closed) return;  // closed while it loaded
    // Any result other than Ready closes the window, which counts as an early close because
    // m_loaded is still false, or, with m_only, as a return home.
    if (result != ReviewTest::Load::Ready) {
        close();
        return;
    }
    for (const std::string& file : m_test->pool()) m_poolList->addItem(qt(file));
    m_total->setText(qt(m_test->totalText()));
    m_loaded = true;
    showQuestion();
}

void ReviewWindow::showQuestion() {
    const ReviewQuestion& q = m_test->question();
    m_position->setText(qt(m_test->positionText()));
    m_question->setText(qt(q.prompt));
    m_question->setAccessibleName(qt(q.prompt));
    // The question stands once, in its label; the frame names the stage.
    m_frame->setTitle(q.type == QuestionType::Listening ? "听力" : "拼写");
    m_choices->setVisible(q.type == QuestionType::Listening);
    if (q.type == QuestionType::Listening) {
        // The hidden list mirrors the pool: the word's recording went to its end.
        const QString own = qt(m_test->currentWord()->mp3);
        // Any copy is removed before appending, so the word's own file stands once and last: pool
        // a, b, c with own b becomes a, c, b.
        for (QListWidgetItem* item : m_poolList->findItems(own, Qt::MatchExactly)) delete item;
        m_poolList->addItem(own);
    }
    // A question without recordings stops any playlist still sounding from the one before.
    if (q.playlist.empty()) {
        m_playlist->stop();
    } else {
        // After the last answer's cue, never over it.
        m_sounds->append({[this, files = q.playlist] { m_playlist->play(files); },
                          [this] { return m_playlist->timer()->isActive(); },
                          [this] { m_playlist->stop(); }});
    }
}

void ReviewWindow::answerListening(const QString& letter) {
    // A letter is taken only on a listening question of a loaded, unfinished test; it goes through
    // the box so it is marked like a typed answer.
    if (!m_loaded || m_finished || m_test->question().type != QuestionType::Listening) return;
    m_box->setPlainText(letter);
    next();
}

void ReviewWindow::playAgain() {
    if (!m_loaded || m_finished || m_test->question().playlist.empty()) return;
    // Queued sounds stop first, so nothing pending plays after the replay.
    m_sounds->stop();
    m_playlist->play(m_test->question().playlist);
}

void ReviewWindow::next() {
    // Next is disabled after the last answer, which also blocks a second Enter.
    if (!m_loaded || m_finished || !m_next->isEnabled()) return;
    m_next->setFocus();
    const std::string typed = m_box->toPlainText().toStdString();
    // What was asked, to show the right answer after a wrong one.
    const ReviewQuestion asked = m_test->question();
    const WordEntry* askedWord = m_test->currentWord();
    const std::string askedEnglish = askedWord ? askedWord->en : std::string();
    const std::string askedMeaning = askedWord ? askedWord->ch : std::string();
    // Ignored leaves the test on the same question, so focus goes back to the box for another try.
    const ReviewTest::Answer answer = m_test->answer(typed);
    if (answer == ReviewTest::Answer::Ignored) {
        m_box->setFocus();
        return;
    }
    if (answer == ReviewTest::Answer::Wrong) {
        // expected is a 1-based number as text: "2" shows as 第 2 段录音（B）.
        const QString right =
            asked.type == QuestionType::Listening
                ? QString("正确答案：第 %1 段录音（%2）")
                      .arg(qt(asked.expected))
                      .arg(QChar('A' + std::atoi(asked.expected.c_str()) - 1))
                : QString("正确拼写：%1").arg(qt(askedEnglish));
        m_shownAnswer->setText(right + "　" + qt(askedEnglish) + " " + qt(askedMeaning));
        m_shownAnswer->setAccessibleName(m_shownAnswer->text());
        m_shownAnswer->show();
    } else {
        m_shownAnswer->hide();
    }
    // Whatever is still sounding is cut so the cue follows the answer at once; the next question's
    // playlist is appended after it in showQuestion.
    m_sounds->stop();
    const std::string cue(
        cueBytes(answer == ReviewTest::Answer::Correct ? correctCue() : wrongCue()));
    m_sounds->append({[cue] { playWaveFromMemory(cue); }, {}, stopWave, waveLengthMs(cue)});
    m_box->clear();
    m_box->setFocus();
    // After the last answer, Next is disabled, the final position shown and the score written.
    if (m_test->allAsked()) {
        m_next->setEnabled(false);
        m_position->setText(qt(m_test->positionText()));
        m_playlist->stop();
        finish();
        return;
    }
    showQuestion();
}

void ReviewWindow::finish() {
    if (!m_loaded || m_finished) return;
    std::optional<std::string> score = m_test->finish();
    // Not written: the learner was told; the answers stay here for another try of 完成.
    if (!score) return;
    // m_finished is set before close, so closeEvent emits neither closedEarly nor closedToHome.
    m_finished = true;
    m_playlist->stop();
    emit finished(qt(*score));
    close();
}

bool ReviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter with Ctrl, Alt or Meta passes on to the box; only plain Enter and F5 are taken.
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The answer is one line: Enter answers.
            next();
            return true;
        }
        if (plain && key->key() == Qt::Key_F5) {
            playAgain();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewWindow::closeEvent(QCloseEvent* event) {
    // If the base handler leaves the event rejected, nothing is torn down; m_closed makes any
    // later close do nothing more.
    QWidget::closeEvent(event);
    if (!event->isAccepted() || m_closed) return;
    m_closed = true;
    m_stop.request_stop();
    m_sounds->stop();
    m_playlist->stop();
    if (m_finished) return;
    // Until its first question is there, the worker owns the test: it counts as not begun.
    const int index = m_loaded ? m_test->questionIndex() : 0;
    // The mistakes book's test is no stage of the study flow: nothing to go back to.
    if (index < 2 && !m_only) {
        emit closedEarly();
    } else {
        emit closedToHome();
    }
}

}  // namespace wf
