/*
 * Drives a StudyCycle through its steps in one window. enter() turns each Step the cycle returns
 * into a screen: the new word's card, a quiz question, dictation, the end of the cycle or a stop.
 * The learner's buttons, menus, toolbar and the keys filtered from the list and the box call back
 * into the cycle, whose next Step goes to enter() again. m_screen records what is shown, and the
 * action handlers check it. Worker results for examples, pronunciation and grammar are checked
 * against the word still on screen before they are used. Answers are logged through a recorder
 * made on first need, and cues queue on a SoundSequence.
 */
#include "study/ui/studywindow.h"

#include <QAction>
#include <algorithm>
#include <span>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "home/programfolder.h"
#include "home/settings.h"
#include "online/services.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/waveplayer.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/soundsequence.h"
#include "platform/qt/widgets.h"
#include "platform/soundcues.h"
#include "study/sentenceexercise.h"
#include "study/reviewtest.h"
#include "study/statistics.h"
#include "study/ui/accessiblenames.h"
#include "study/ui/learncarddelegate.h"
#include "study/ui/scheduledialog.h"
#include "study/ui/learnservices.h"
#include "vocab/referencedata.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

using Step = StudyCycle::Step;

// Frame titles: the list frame switches between the first two, and the box frame takes one of the
// last three, depending on the screen.
constexpr const char* kListFrameCaption = "牢记";
constexpr const char* kQuizFrameCaption = "选择答案";
constexpr const char* kBoxFrameCaption = "听写训练";
constexpr const char* kExerciseFrameCaption = "句子练习";
constexpr const char* kAnalysisFrameCaption = "句子分析";

// The word with the letters the attempt missed underlined and bold; no colour is needed to see
// them.
QString markedSpelling(const std::string& en, const std::string& typed) {
    // missed holds one flag per letter of the word; a vector shorter than the word leaves the
    // remaining letters unmarked.
    const std::vector<bool> missed = missedLetters(en, typed);
    QString out;
    const QString word = qt(en);
    // Starts at -1 so that the first character brings the count to letter 0.
    int letter = -1;
    for (const QChar c : word) {
        // Characters outside the basic plane come in two halves that share one flag.
        if (!c.isLowSurrogate()) ++letter;
        const bool wrong = letter < static_cast<int>(missed.size()) && missed[letter];
        // Each character is escaped before it is wrapped, so characters such as < or & in the word
        // cannot turn into markup in the rich-text label.
        const QString text = QString(c).toHtmlEscaped();
        out += wrong ? "<u><b>" + text + "</b></u>" : text;
    }
    return out;
}

// Shown when a review test was just tried and left, and the cycle goes on to new words instead.
constexpr const char* kReviewLeftMessage =
    "复习没有做完就退出了。这些单词仍然需要复习，下次复习时会再次出现；现在继续学习新单词。";

}  // namespace

StudyWindow::StudyWindow(LearnServices& services, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_dialogs(dialogs),
      m_cycle(defaultUser(), *services.clock, dialogs),
      m_exampleWorker(ExampleServices{services.isConnected, services.lookups.examples}),
      m_pronunciationWorker(PronunciationServices{
          services.isConnected, services.download,
          [voices = services.voices.get()](const std::string& text) {
              // The lambda holds only a raw pointer to the voices object, so services.voices must
              // outlive the pronunciation worker.
              return voices->speakText(Language::English, text);
          },
          services.recorder.get()}) {
    // The window frees itself once closed; closeEvent() decides which signal the owner receives
    // first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern");
    buildControls();
    buildMenus();
    buildToolbar();
    // Runs after every control, menu and toolbar exists, so it can reach all of them.
    nameUncaptionedControls(this);
}

StudyWindow::~StudyWindow() {
    // All three result channels are cancelled before any wait below, and the sounds, speller and
    // think music are stopped after the workers have ended.
    for (WindowWorker* results : {&m_grammarWorker, &m_exampleResults, &m_pronunciationResults}) {
        results->cancel();
    }
    m_grammarWorker.wait();
    m_exampleWorker.stopAndWait();
    m_pronunciationWorker.stopAndWait();
    m_sounds->stop();
    m_speller.stop();
    stopThinkTime();
    // Speech and the listening alias are opened only in start(), so a window that never started
    // has nothing to close or save.
    if (!m_started) return;
    mciClose(kListeningAlias);
    m_services.voices->closeSpeech();
    // The cycle is saved only when a screen was reached and the list was not refused.
    if (m_screen != Screen::None && !m_refused) m_cycle.save();
}

void StudyWindow::buildControls() {
    m_prompt = new QLabel;
    m_prompt->setObjectName("标签");
    m_prompt->setWordWrap(true);

    // The list shows the word card, the quiz options and nothing in dictation; its delegate
    // switches between card and plain rows through setCard().
    m_list = new QListWidget;
    m_list->setObjectName("超级列表框1");
    m_card = new LearnCardDelegate(m_list);
    m_list->setItemDelegate(m_card);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Example sentences wrap instead of running off to the right.
    m_list->setWordWrap(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the list and the box send their key presses through eventFilter(), which gives the
    // function keys and Enter their study meaning.
    m_list->installEventFilter(this);
    // itemChanged also fires for check states and fonts the code itself sets, so checkQuizAnswer()
    // relies on m_fillingOptions to tell those apart from a tick by the learner.
    connect(m_list, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { checkQuizAnswer(item); });
    m_box = new QTextEdit;
    m_box->setObjectName("超级编辑框1");
    m_box->setAcceptRichText(false);
    m_box->setTabChangesFocus(true);
    // The box stays disabled until dictation or a sentence exercise needs it.
    m_box->setEnabled(false);
    m_box->installEventFilter(this);
    m_listFrame = frame("分组框1", kListFrameCaption, m_list);
    m_boxFrame = frame("分组框2", kBoxFrameCaption, m_box);

    m_collect = button("按钮_收藏", "收藏(&A)");
    m_skip = button("按钮_跳过", "跳过(&J)");
    m_mark = button("按钮_标记", "+1(&D)");
    m_next = button("下一个_按钮", "Next(&N)");
    for (const auto& [control, icon] : {std::pair{m_collect, "bookmark-new"},
                                        std::pair{m_skip, "media-skip-forward"},
                                        std::pair{m_mark, "list-add"}, std::pair{m_next, "go-next"}}) {
        control->setIcon(themedIcon(icon));
    }
    // Enter belongs to the list and the box; a default button would take it from them.
    for (QPushButton* b : {m_collect, m_skip, m_mark, m_next}) b->setAutoDefault(false);
    connect(m_collect, &QPushButton::clicked, this, [this] { collectWord(); });
    connect(m_skip, &QPushButton::clicked, this, [this] { skip(); });
    connect(m_mark, &QPushButton::clicked, this, [this] { markWord(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_listFrame, 1);
    lists->addWidget(m_boxFrame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_collect);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_mark);
    buttons->addStretch(1);
    m_stageProgress = new QLabel;
    m_stageProgress->setObjectName("标签_进度");
    m_stageProgress->setToolTip("这一阶段做到第几个单词，共几个");
    buttons->addWidget(m_stageProgress);
    buttons->addWidget(m_next);

    // The right answer after a mistake, and the learner's attempt beside a hint.
    m_shownAnswer = new QLabel;
    m_shownAnswer->setObjectName("标签_正确答案");
    m_shownAnswer->setWordWrap(true);
    m_shownAnswer->setTextFormat(Qt::RichText);
    m_shownAnswer->setForegroundRole(QPalette::Link);
    m_shownAnswer->hide();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_prompt);
    layout->addWidget(m_shownAnswer);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    setCentralWidget(central);

    // While a quiz question waits, the timer ticks every 200 ms to keep the think music going and
    // to test the time limit.
    m_thinkTimer = new QTimer(this);
    m_thinkTimer->setObjectName("Wordfern_时钟");
    m_thinkTimer->setInterval(200);
    connect(m_thinkTimer, &QTimer::timeout, this, [this] { thinkTick(); });
    m_sounds = new SoundSequence(this);
    // A single-shot timer: it ends the pause after a wrong quiz answer, and start() is given
    // m_answerPause each time.
    m_answerPauseTimer = new QTimer(this);
    m_answerPauseTimer->setSingleShot(true);
    connect(m_answerPauseTimer, &QTimer::timeout, this, [this] { endAnswerPause(); });
    // Larger than the classic 450 x 260: Chinese text and example sentences need the room.
    resize(720, 420);
}

void StudyWindow::buildMenus() {
    // An empty std::function leaves the action unconnected, as with the last item of the 关于 menu.
    auto addAction = [this](QMenu* menu, const char* caption, const char* icon,
                            std::function<void()> action) {
        QAction* a = menu->addAction(themedIcon(icon), QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(caption));
        if (action) connect(a, &QAction::triggered, this, action);
        return a;
    };
    // Titles carry a mnemonic, so that the menus open from the keyboard (Alt+O, Alt+R, Alt+H).
    QMenu* options = menuBar()->addMenu("选项(&O)");
    options->setObjectName("选项");
    addAction(options, "语音配置", "preferences-system", [this] {
        if (m_openVoiceWindow) m_openVoiceWindow();
    });
    m_examplesAction = options->addAction("例句");
    m_examplesAction->setObjectName("例句");
    // Checked by default here; start() later sets it from the stored setting.
    m_examplesAction->setCheckable(true);
    m_examplesAction->setChecked(true);
    // triggered(bool) passes the action's new checked state.
    connect(m_examplesAction, &QAction::triggered, this, [this](bool on) { toggleExamples(on); });
    addAction(options, "手动获取例句(&F1)", "edit-find", [this] { fetchExamples(); });
    addAction(options, "复习测试", "view-refresh", [this] { openReviewTest(); });
    addAction(options, "复习安排", "x-office-calendar", [this] { openScheduleDialog(); });

    QMenu* reading = menuBar()->addMenu("朗读(&R)");
    reading->setObjectName("朗读");
    addAction(reading, "美式发音(&F8)", "audio-volume-high",
              [this] { playAccent(Accent::American); });
    addAction(reading, "英式发音(&F7)", "audio-volume-high",
              [this] { playAccent(Accent::British); });
    addAction(reading, "原生发音(&F12)", "media-playback-start",
              [this] { recordedPronunciation(); });
    addAction(reading, "拼读(&F11)", "tools-check-spelling", [this] { spellWord(); });
    addAction(reading, "朗读中文(&F10)", "audio-volume-high", [this] { speakMeaning(); });
    addAction(reading, "TTS发音(&F9)", "audio-volume-high", [this] { speakWord(); });
    addAction(reading, "朗读项目(&F2)", "audio-volume-medium", [this] { readSelectedRow(); });

    QMenu* about = menuBar()->addMenu("关于(&H)");
    about->setObjectName("关于");
    addAction(about, "赞助作者", "emblem-favorite", {});
}

void StudyWindow::openScheduleDialog() {
    // Only one schedule dialog per window: one still open (the dialog frees itself once closed) is
    // brought to the front instead of opening another.
    if (auto* open = findChild<ScheduleDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The dialog is a child of this window, which is what lets findChild() find it later; it works
    // on the section of the cycle that is open.
    auto* dialog = new ScheduleDialog(m_cycle.section(), m_dialogs, this);
    // open() returns at once; the dialog saves in its own accept().
    dialog->open();
}

void StudyWindow::buildToolbar() {
    m_toolbar = addToolBar("工具条1");
    m_toolbar->setObjectName("工具条1");
    m_toolbar->setMovable(false);
    struct Button {
        const char* caption;
        // A member-function pointer, so one table can list the buttons with their handlers.
        void (StudyWindow::*action)();
        const char* icon;
    };
    // The first button reads the word aloud as the fourth does.
    const Button buttons[] = {
        {"听读(&F12)", &StudyWindow::speakWord, "media-playback-start"},
        {"拼读(&F11)", &StudyWindow::spellWord, "tools-check-spelling"},
        {"朗读中文(&F10)", &StudyWindow::speakMeaning, "audio-volume-high"},
        {"朗读英文(&F9)", &StudyWindow::speakWord, "audio-volume-high"},
        {"朗读列表项目(&F2)", &StudyWindow::readSelectedRow, "audio-volume-medium"},
        {"获取例句(&F1)", &StudyWindow::fetchExamples, "edit-find"},
    };
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const Button& b : buttons) {
        QAction* a = m_toolbar->addAction(themedIcon(b.icon), QString::fromUtf8(b.caption));
        a->setObjectName("工具条1_" + QString::fromUtf8(b.caption));
        // The pointer is captured by value per button, so each action calls its own handler on
        // this window.
        connect(a, &QAction::triggered, this, [this, action = b.action] { (this->*action)(); });
    }
}

// Must be called before anything plays or any answer is shown: speech is opened and voices loaded
// before m_started is set, and the handlers and the destructor check that flag.
void StudyWindow::start(bool reviewJustTried) {
    m_reviewJustTried = reviewJustTried;
    m_services.voices->openSpeech();
    m_services.voices->load();
    m_started = true;
    m_examplesOn = readSetting("setting", "example", "true") == "true";
    // The menu item is set to match the stored setting so the two never disagree.
    m_examplesAction->setChecked(m_examplesOn);
    m_thinkTime = ThinkTime(settingToInt(readSetting("settings", "s_time", "0")));
    // The cycle's first step decides the first screen.
    enter(m_cycle.start());
}

// Made on the first call that finds a class name and section that pass the name checks, then kept
// for the window's life. Until then, or if the names fail, the call returns nullptr, so every
// caller checks the result.
AnswerRecorder* StudyWindow::recorder() {
    const std::string& className = m_cycle.progress().className;
    if (!m_recorder && isSafeListName(className) && isSafeName(m_cycle.section())) {
        m_recorder = std::make_unique<AnswerRecorder>(
            reviewLogPath(className, m_cycle.section()), *m_services.clock, m_dialogs);
    }
    return m_recorder.get();
}

// The cycle's finish message, followed by the words missed during learning as found in the answer
// log. Without a recorder only the finish message remains.
std::string StudyWindow::scorePageText() {
    std::string text = m_cycle.finishMessage();
    if (AnswerRecorder* log = recorder()) {
        text += missedWordsText(missedWhileLearning(m_cycle.words(), log->answers()));
    }
    return text;
}

void StudyWindow::waitForWorkers() {
    m_exampleWorker.wait();
    m_pronunciationWorker.wait();
    m_grammarWorker.wait();
}

void StudyWindow::enter(Step step) {
    switch (step) {
        case Step::OpenReview:
            // m_openReview returns true when a review window took over. m_handedOver then keeps
            // closeEvent() from emitting closedToHome(). A test just tried is not opened a second
            // time.
            if (!m_reviewJustTried && m_openReview && m_openReview()) {
                m_handedOver = true;
                close();
                return;
            }
            // No review test to hand over to: learning goes on. A test the learner left at its
            // first word is no reason to lose the review without a word.
            if (m_reviewJustTried) {
                m_dialogs.message(kReviewLeftMessage, kDefaultTitle, Icon::Information);
            }
            // The cycle's next step goes back through enter(), so learning resumes on whatever
            // screen it gives.
            enter(m_cycle.leaveReview());
            return;
        case Step::ShowWord:
            showNewWord();
            return;
        case Step::AskQuestion:
            showQuestion();
            return;
        case Step::Dictate:
            showDictationWord();
            return;
        case Step::CycleFinished:
            stopThinkTime();
            // The score page gets the full text; when no opener is set or it declines, a message
            // box shows the finish message. The window closes in both cases.
            if (m_openScorePage && m_openScorePage(scorePageText())) {
                m_handedOver = true;
            } else {
                m_dialogs.message(m_cycle.finishMessage(), kDefaultTitle, Icon::Information);
            }
            close();
            return;
        case Step::ListRefused:
            // Marked refused so that the destructor does not save the cycle.
            m_refused = true;
            stopAtEnd();
            return;
        case Step::WrongPhase:
            // The cycle refused the action in its current phase, so the screen is left as it is.
            return;
        case Step::EndOfList:
        case Step::UnitUnreadable:
            stopAtEnd();
            return;
    }
}

// True in the Learn phase unless the window has stopped, which is the check the reading and
// example handlers use.
bool StudyWindow::inLearn() const {
    return m_cycle.phase() == Phase::Learn && m_screen != Screen::Stopped;
}

std::filesystem::path StudyWindow::dataFolder() const {
    return wf::dataFolder();
}

void StudyWindow::setPrompt(const QString& prompt, QGroupBox* frame, const char* area) {
    // The prompt stands once, in the label above the frames; the frame names its area.
    m_prompt->setText(prompt);
    m_prompt->setAccessibleName(prompt);
    frame->setTitle(QString::fromUtf8(area));
}

void StudyWindow::showNewWord() {
    showStageProgress();
    // The new-word cue starts first. Its end time is kept so that the pronunciation job started
    // below can wait until the cue is over.
    const std::string_view cue = cueBytes(newWordCue());
    playWaveFromMemory(cue);
    m_newWordCueEnds =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waveLengthMs(cue));
    hideAnswer();
    const WordEntry* word = m_cycle.currentWord();
    // No current word stops the window rather than showing an empty card.
    if (!word) {
        stopAtEnd();
        return;
    }
    // A grammar answer would belong to the previous word's analysis page.
    m_grammarWorker.cancel();
    m_box->setEnabled(false);
    m_box->setReadOnly(false);
    m_list->setEnabled(true);
    m_mark->setText("+1(&D)");
    m_mark->setEnabled(true);
    m_next->setEnabled(true);
    m_screen = Screen::Learn;
    m_learnSteps.wordShown();
    // Whether skipping is allowed depends on the learn steps, after this word's first showing has
    // been counted.
    m_skip->setEnabled(m_learnSteps.skipAllowed());

    m_list->clear();
    setPrompt("请牢记当前的单词", m_listFrame, kListFrameCaption);
    // Rows are the English word, a "---" placeholder (the null entry), then wc and ch.
    for (const std::string* row : {&word->en, static_cast<const std::string*>(nullptr), &word->wc,
                                   &word->ch}) {
        m_list->addItem(row ? qt(*row) : QString("---"));
    }
    auto machine = [this](const std::string& en) {
        // Machine phonemes are used only when a speech service is present; otherwise the function
        // passes an empty string.
        return m_services.speech ? m_services.speech->phonemes(en) : std::string();
    };
    if (std::optional<std::string> phonetic =
            offlinePhoneticLine(word->en, word->sentence, machine)) {
        // Inserted at row 1, so the phonetic line sits between the word and the placeholder.
        m_list->insertItem(1, qt(*phonetic));
    }
    // The word itself stands out from its meaning: the rows are drawn as a card.
    m_card->setCard(true);
    m_list->doItemsLayout();
    // Row 0 is current, so F2 reads the word itself first.
    m_list->setCurrentRow(0);
    m_list->setFocus();

    // Examples are fetched only when switched on; the recording is always sought.
    if (m_examplesOn) startExamples();
    startPronunciation();
}

void StudyWindow::showQuestion() {
    showStageProgress();
    const WordEntry* word = m_cycle.currentWord();
    if (!word) {
        stopAtEnd();
        return;
    }
    // The list is about to hold the options, so example rows still on their way must not be
    // appended to it.
    m_exampleResults.cancel();
    m_grammarWorker.cancel();
    m_screen = Screen::Question;
    // Each drawing gets a new number; a tick queued for an earlier drawing compares against it and
    // is dropped.
    ++m_questionNumber;
    // The mixed library is loaded on the first question only and reused afterwards.
    if (!m_mixedLibrary) m_mixedLibrary = loadMixedLibrary(m_dialogs);
    m_question = drawQuizQuestion(*word, *m_mixedLibrary, m_cycle.words(), m_random);
    // Logged at every drawing, including a redraw after a wrong answer.
    if (AnswerRecorder* log = recorder()) log->questionShown();

    m_skip->setEnabled(false);
    // The last word's "+N" count belongs to that word, not to the question.
    m_mark->setText("+1(&D)");
    m_mark->setEnabled(false);
    m_next->setEnabled(false);
    m_box->clear();
    m_box->setEnabled(false);
    setPrompt(qt(m_question.prompt), m_listFrame, kQuizFrameCaption);

    // Raised around the filling, so the check states set below do not count as answers.
    m_fillingOptions = true;
    m_card->setCard(false);
    m_list->clear();
    m_list->setEnabled(true);
    for (const std::string& option : m_question.options) {
        auto* item = new QListWidgetItem(qt(option));
        if (option.empty()) {
            // A row the list had no word for: nothing to tick.
            item->setFlags(Qt::NoItemFlags);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        m_list->addItem(item);
    }
    m_fillingOptions = false;
    m_list->setCurrentRow(0);
    m_list->setFocus();
    // The think time restarts for every question, including a redraw.
    startThinkTime();
}

void StudyWindow::checkQuizAnswer(QListWidgetItem* item) {
    // During the pause after a wrong answer, the learner's own change to a row ends the pause. The
    // call is queued so that the list is not rebuilt inside its own signal.
    if (!m_fillingOptions && m_screen == Screen::QuizAnswerShown) {
        QMetaObject::invokeMethod(this, [this] { endAnswerPause(); }, Qt::QueuedConnection);
        return;
    }
    // Only a tick counts: on a question still open, in the Quiz phase, and not made by the code
    // itself.
    if (m_fillingOptions || m_screen != Screen::Question || m_cycle.phase() != Phase::Quiz ||
        !item || item->checkState() != Qt::Checked) {
        return;
    }
    // Judged once the list has finished its own change notification: the answer rebuilds it.
    QMetaObject::invokeMethod(
        this,
        [this, chosen = item->text().toStdString(), question = m_questionNumber] {
            if (question != m_questionNumber || m_screen != Screen::Question) return;
            answerQuestion(chosen);
        },
        Qt::QueuedConnection);
}

void StudyWindow::answerQuestion(const std::string& chosen) {
    switch (judgeQuizAnswer(chosen, m_question, m_retryCount)) {
        case QuizVerdict::Correct:
            if (const WordEntry* word = m_cycle.currentWord(); word && recorder()) {
                // The rating is a first-try one only if the word was never missed while it was
                // asked; m_quizMissed is then cleared for the next word.
                recorder()->learnt(word->en, quizRating(!m_quizMissed));
            }
            m_quizMissed = false;
            hideAnswer();
            stopThinkTime();
            // The cue is queued before enter(), so sounds the next screen adds play after it.
            playAfterAnswer(cueBytes(correctCue()));
            enter(m_cycle.quizCorrect());
            return;
        case QuizVerdict::AskAgain:
            m_quizMissed = true;
            playAfterAnswer(cueBytes(wrongCue()));
            showRightQuizAnswer();
            // The right answer is ticked, since the question is about to be drawn again.
            markQuizOptions(chosen, true);
            // The marked options stay a moment before the question is drawn again; a tick
            // meanwhile draws it at once.
            m_screen = Screen::QuizAnswerShown;
            // The screen stays in QuizAnswerShown for m_answerPause milliseconds; endAnswerPause()
            // then draws the question again.
            m_answerPauseTimer->start(m_answerPause);
            return;
        case QuizVerdict::OptionsStay:
            m_quizMissed = true;
            playAfterAnswer(cueBytes(wrongCue()));
            showRightQuizAnswer();
            // The options stay unticked and m_screen stays Question, so the learner ticks again on
            // the same rows.
            markQuizOptions(chosen, false);
            return;
    }
}

void StudyWindow::markQuizOptions(const std::string& chosen, bool tickAnswer) {
    // Raised so that the check, colour and font changes below do not reach checkQuizAnswer() as
    // answers.
    m_fillingOptions = true;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const std::string text = item->text().toStdString();
        if (text.empty()) continue;  // a row the list had no word for
        // Each row starts from the list's own font, so bold or strike-out from an earlier mark
        // does not carry over.
        QFont font = m_list->font();
        if (text == m_question.answer) {
            // Ticked only while the question is about to be drawn again: a ticked option
            // could not be ticked as the answer.
            item->setCheckState(tickAnswer ? Qt::Checked : Qt::Unchecked);
            item->setForeground(palette().brush(QPalette::Link));
            font.setBold(true);
        } else {
            item->setCheckState(Qt::Unchecked);
            // Only the row the learner chose is struck out; every other wrong row is reset to
            // plain.
            font.setStrikeOut(text == chosen);
        }
        item->setFont(font);
    }
    m_fillingOptions = false;
}

void StudyWindow::endAnswerPause() {
    // The timer, Enter and a tick can all call this; the check lets only the first redraw the
    // question.
    if (m_screen != Screen::QuizAnswerShown) return;
    m_answerPauseTimer->stop();
    showQuestion();
}

bool StudyWindow::thinking() const {
    return m_thinkTimer && m_thinkTimer->isActive();
}

void StudyWindow::startThinkTime() {
    // Stopped first, so a restart does not leave two countdowns; when think time is off, nothing
    // plays.
    m_thinkTimer->stop();
    if (!m_thinkTime.enabled()) return;
    startThinkMusic(dataFolder());
    m_thinkMusic = true;
    m_thinkTime.start(ThinkTime::Clock::now());
    m_thinkTimer->start();
}

void StudyWindow::thinkTick() {
    keepThinkMusicPlaying(dataFolder());
    // Until the limit passes, each tick only keeps the music playing.
    if (!m_thinkTime.over(ThinkTime::Clock::now())) return;
    // Time is up: the question stays, in either direction, for the learner to answer.
    stopThinkTime();
    playWaveFromMemory(cueBytes(timeUpCue()));
}

void StudyWindow::stopThinkTime() {
    if (m_thinkTimer) m_thinkTimer->stop();
    // The flag records whether music was started, so stopping works when think time was off.
    if (m_thinkMusic) stopThinkMusic();
    m_thinkMusic = false;
}

void StudyWindow::showDictationWord() {
    showStageProgress();
    const WordEntry* word = m_cycle.currentWord();
    if (!word) {
        stopAtEnd();
        return;
    }
    // A dictation word has no think time, so music left from the quiz ends here.
    stopThinkTime();
    m_screen = Screen::Dictation;
    m_mark->setText("+1(&D)");
    m_mark->setEnabled(true);
    m_card->setCard(false);
    m_list->clear();
    m_list->setEnabled(false);
    // The list's caption still asked the last quiz question.
    m_listFrame->setTitle(kListFrameCaption);
    m_box->setEnabled(true);
    m_box->setReadOnly(false);
    m_box->clear();
    m_skip->setEnabled(false);
    m_next->setEnabled(false);
    // The prompt is the word's meaning followed by the request to write it in English.
    setPrompt(qt(word->ch + " 请写出英语。"), m_boxFrame, kBoxFrameCaption);
    // Logged once per word, on its first showing; redraws after a hint have a nonzero retry count.
    if (AnswerRecorder* log = recorder(); log && m_retryCount == 0) log->questionShown();
    // After the last answer's cue, never over it.
    m_sounds->append({[mp3 = word->mp3] { playRecordedPronunciation(mp3); },
                      recordedPronunciationPlaying, stopRecordedPronunciation});
    m_box->setFocus();
}

void StudyWindow::checkDictation(const QString& typed) {
    if (m_screen != Screen::Dictation || m_cycle.phase() != Phase::Dictation) return;
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return;
    // Copied, because enter() below can move the cycle to the next word while these are still
    // needed for the answer shown afterwards.
    const std::string en = word->en;
    const std::string meaning = word->ch;
    m_box->clear();
    hideAnswer();
    // Read before judging, since judgeDictation() is given the retry count.
    const bool hinted = m_retryCount > 0;
    switch (judgeDictation(typed.toStdString(), en, m_retryCount)) {
        case DictationVerdict::Correct:
            if (AnswerRecorder* log = recorder()) {
                log->learnt(en, dictationRating(hinted ? DictationOutcome::RightAfterHint
                                                       : DictationOutcome::Right));
            }
            playAfterAnswer(cueBytes(correctCue()));
            enter(m_cycle.dictationCorrect());
            return;
        case DictationVerdict::Hint:
            playAfterAnswer(cueBytes(wrongCue()));
            // The screen is rebuilt first; the hint is then put in front of its prompt, and the
            // learner's attempt is shown beside it.
            showDictationWord();
            setPrompt(qt(dictationHint(en, m_retryCount)) + m_prompt->text(), m_boxFrame,
                      kBoxFrameCaption);
            showAnswer("你写的：" + typed.toHtmlEscaped());
            return;
        case DictationVerdict::GiveUp: {
            if (AnswerRecorder* log = recorder()) {
                log->learnt(en, dictationRating(DictationOutcome::GaveUp));
            }
            // The cue, then the spelling, then the next word's recording.
            playAfterAnswer(cueBytes(wrongCue()));
            // The step is taken first so the spelling is queued after the wrong cue; the next
            // word's recording, queued by enter(), then follows the spelling.
            const Step step = m_cycle.dictationGiveUp();
            m_sounds->append({[this, files = spellingFiles(en, dataFolder())] { m_speller.play(files); },
                              [this] { return m_speller.isPlaying(); }, [this] { m_speller.stop(); }});
            enter(step);
            // Shown after the next word came up, and kept until the learner answers again.
            showAnswer("正确拼写：" + markedSpelling(en, typed.toStdString()) + "　" +
                       qt(meaning).toHtmlEscaped() + "　你写的：" + typed.toHtmlEscaped());
            return;
        }
    }
}


void StudyWindow::playAfterAnswer(std::string_view cue) {
    // An answer ends whatever still played for the question before.
    m_sounds->stop();
    // Told by its length: a player need not say when a cue has ended.
    m_sounds->append({[cue = std::string(cue)] { playWaveFromMemory(cue); }, {}, stopWave,
                      waveLengthMs(cue)});
}

void StudyWindow::showAnswer(const QString& html) {
    m_shownAnswer->setText(html);
    // The accessible name is the HTML's plain text, so a screen reader does not say the tags.
    m_shownAnswer->setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText());
    m_shownAnswer->show();
}

void StudyWindow::showRightQuizAnswer() {
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return;
    // Every part is escaped before it goes into the rich-text label.
    showAnswer("正确答案：" + qt(m_question.answer).toHtmlEscaped() + "　（" +
               qt(word->en).toHtmlEscaped() + "　" + qt(word->ch).toHtmlEscaped() + "）");
}

void StudyWindow::showStageProgress() {
    const QString text = qt(m_cycle.stageProgress());
    m_stageProgress->setText(text);
    // An empty progress text still leaves the label a name for a screen reader.
    m_stageProgress->setAccessibleName(text.isEmpty() ? QString("进度") : text);
}

void StudyWindow::hideAnswer() {
    m_shownAnswer->hide();
    m_shownAnswer->clear();
}

bool StudyWindow::showing(LearnScreen screen) const {
    // True only on the learn screen and while the learn steps are at the given sub-screen.
    return m_screen == Screen::Learn && m_learnSteps.screen() == screen;
}

void StudyWindow::stopAtEnd() {
    // Only the screen state and the two buttons change; the list and box keep what they showed,
    // and m_screen makes the handlers ignore further actions.
    m_screen = Screen::Stopped;
    m_skip->setEnabled(false);
    m_next->setEnabled(false);
}

std::optional<StudyWindow::WordRef> StudyWindow::wordInView() const {
    if (m_cycle.phase() != Phase::Learn) return std::nullopt;
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return std::nullopt;
    // Identifies the word by unit, 1-based position and English text, for checking worker results
    // against later.
    return WordRef{m_cycle.progress().unit, m_cycle.progress().position, word->en};
}

bool StudyWindow::stillThere(const WordRef& ref) const {
    const WordList& words = m_cycle.words();
    // The 1-based index is checked against the list: index 1 refers to words[0]. Example: {unit 3,
    // index 5, "apple"} stays valid only while unit 3 is open in the Learn phase and words[4].en
    // is "apple".
    return m_cycle.phase() == Phase::Learn && m_cycle.progress().unit == ref.unit &&
           ref.index >= 1 && ref.index <= static_cast<int>(words.size()) &&
           words[static_cast<std::size_t>(ref.index - 1)].en == ref.en;
}

void StudyWindow::startExamples() {
    const std::optional<WordRef> ref = wordInView();
    if (!ref) return;
    const WordEntry& word = *m_cycle.currentWord();
    m_exampleWorker.start(
        word.en, word.sentence,
        m_exampleResults.deliverer<ExampleRows>([this, ref = *ref](const ExampleRows& rows) {
            if (!stillThere(ref)) return;
            // The new block is published in one step, on this thread.
            if (rows.sentence) m_cycle.setWordSentence(ref.index, *rows.sentence);
            // Rows are appended only while that word's card is the one on screen.
            if (!showing(LearnScreen::Word) || m_cycle.progress().position != ref.index) return;
            for (const std::string& row : rows.rows) m_list->addItem(qt(row));
        }));
}

void StudyWindow::startPronunciation() {
    const std::optional<WordRef> ref = wordInView();
    if (!ref) return;
    const WordEntry& word = *m_cycle.currentWord();
    const ListProgress& progress = m_cycle.progress();
    PronunciationJob job{
        recordingPath(progress.className, progress.unit,
                      recordingNumber(word.entryName, progress.position)),
        word.mp3, word.en, m_newWordCueEnds};
    m_pronunciationWorker.start(
        std::move(job),
        m_pronunciationResults.deliverer<std::string>([this, ref = *ref](const std::string& mp3) {
            // The recording is kept only while the word is still in the same place in the list.
            if (stillThere(ref)) m_cycle.setWordRecording(ref.index, mp3);
        }));
}

void StudyWindow::next() {
    // Next acts only on the learn screen in the Learn phase and while its button is enabled, so
    // Enter on another screen does nothing here.
    if (!m_next->isEnabled() || m_screen != Screen::Learn || m_cycle.phase() != Phase::Learn) {
        return;
    }
    const LearnSteps::OnNext action = m_learnSteps.next();
    // Whether skipping is allowed can change with every step inside the word.
    m_skip->setEnabled(m_learnSteps.skipAllowed());
    switch (action) {
        case LearnSteps::OnNext::StartExercise:
            startSentenceExercise();
            return;
        case LearnSteps::OnNext::Analyse:
            analyseSentence();
            return;
        case LearnSteps::OnNext::RecordWord:
            enter(m_cycle.recordWord());
            return;
    }
}

void StudyWindow::skip() {
    // Skipping moves the cycle on to the next word without recording this one.
    if (!m_skip->isEnabled() || m_cycle.phase() != Phase::Learn) return;
    enter(m_cycle.advance());
}

void StudyWindow::startSentenceExercise() {
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return;
    m_list->setEnabled(false);
    m_list->clear();
    m_box->setEnabled(true);
    m_box->setReadOnly(false);
    m_box->clear();
    std::optional<SentenceExercise> exercise = sentenceExercise(word->sentence);
    if (!exercise) {
        // No usable example: the word is learned as it stands.
        enter(m_cycle.recordWord());
        return;
    }
    setPrompt(qt(exercise->prompt), m_boxFrame, kExerciseFrameCaption);
    m_box->setPlainText(qt(exercise->text));
    // The cursor goes to the end so the learner continues the given text.
    m_box->moveCursor(QTextCursor::End);
    m_box->setFocus();
}

void StudyWindow::analyseSentence() {
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return;
    // The analysis compares the word's sentence with what the learner typed in the box.
    const SentenceAnalysis analysis =
        wf::analyseSentence(word->sentence, m_box->toPlainText().toStdString());
    const std::string page = analysis.page();
    m_box->setPlainText(displayText(page));
    m_box->setReadOnly(true);
    setPrompt("句子分析页", m_boxFrame, kAnalysisFrameCaption);
    m_box->setFocus();

    // The grammar analysis follows when the service has answered; the page is complete
    // without it.
    m_grammarWorker.cancel();
    auto grammar = m_services.lookups.grammar;
    if (!grammar) return;
    m_grammarWorker.start(
        [grammar, typed = analysis.typed](std::stop_token stop) { return grammar(typed, stop); },
        [this, page](const std::string& text) {
            // An empty answer is ignored. Text arriving after the learner left the analysis page
            // is dropped; otherwise it is added to the captured page.
            if (text.empty() || !showing(LearnScreen::Analysis)) return;
            m_box->setPlainText(displayText(page + text));
        });
}

void StudyWindow::fetchExamples() {
    if (inLearn()) startExamples();
}

void StudyWindow::readSelectedRow() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_started) return;
    std::string text = item->text().toStdString();
    // The phonetic line under the word is read as the word it transcribes.
    if (m_screen == Screen::Learn && m_list->row(item) > 0 && isPhoneticLine(text)) {
        text = m_list->item(0)->text().toStdString();
    }
    // Every other reading pauses between the words.
    if (!m_readItemToggle) std::replace(text.begin(), text.end(), ' ', ',');
    // Readings alternate: one replaces the spaces with commas, the next keeps them.
    m_readItemToggle = !m_readItemToggle;
    m_services.voices->speakText(Language::English, text);
}

void StudyWindow::playAccent(Accent accent) {
    // Only the new word on screen has a recording name of its own; in the quiz and the dictation
    // the first row is an option or nothing, and its sound would be kept under the wrong word.
    if (!m_started || !inLearn() || m_cycle.progress().className.empty()) return;
    const WordEntry* word = m_cycle.currentWord();
    if (!word) return;
    const ListProgress& progress = m_cycle.progress();
    AccentJob job;
    job.cache = accentRecordingPath(progress.className, progress.unit,
                                    recordingNumber(word->entryName, progress.position), accent);
    job.text = word->en;
    // Each press starts a new job on the pronunciation worker, cached under the word's accent
    // recording path.
    job.serviceBase = serviceAddress("youdao_voice");
    job.accent = accent;
    m_pronunciationWorker.startAccent(std::move(job));
}

void StudyWindow::speakWord() {
    // Outside the learn screen the word is the quiz answer or the dictation target, so it is not
    // read out.
    if (!inLearn()) return;
    if (const WordEntry* word = m_cycle.currentWord()) {
        m_services.voices->speakText(Language::English, word->en);
    }
}

void StudyWindow::speakMeaning() {
    // Outside Learn the meaning is that of the word the quiz or the dictation is at.
    if (m_screen == Screen::Stopped || !m_started) return;
    if (const WordEntry* word = m_cycle.currentWord()) {
        m_services.voices->speakText(Language::Chinese, word->ch);
    }
}

void StudyWindow::spellWord() {
    if (!inLearn()) return;
    if (const WordEntry* word = m_cycle.currentWord()) {
        // Queued sounds stop first so the spelling does not overlap them.
        m_sounds->stop();
        m_speller.play(spellingFiles(word->en, dataFolder()));
    }
}

void StudyWindow::recordedPronunciation() {
    if (inLearn()) {
        // On the learn screen the recording job is started again; outside it, the word's stored
        // recording plays.
        m_newWordCueEnds = {};  // asked for: at once
        startPronunciation();
    } else if (const WordEntry* word = m_cycle.currentWord(); word && m_started) {
        m_sounds->stop();
        playRecordedPronunciation(word->mp3);
    }
}

void StudyWindow::toggleExamples(bool on) {
    m_examplesOn = on;
    m_examplesAction->setChecked(on);
    if (!on) {
        // A fetch under way would bring the block back.
        m_exampleWorker.stop();
        m_exampleResults.cancel();
        // The sentence stored for the word on screen is cleared as well.
        if (inLearn()) m_cycle.setWordSentence(m_cycle.progress().position, "");
    }
    // The choice is written to settings, and start() reads it back next time.
    writeSetting("setting", "example", on ? "true" : "false");
}

void StudyWindow::openReviewTest() {
    // The window closes only if a review window took over.
    if (m_openReview && m_openReview()) {
        m_handedOver = true;
        close();
    }
}

void StudyWindow::collectWord() {
    if (const WordEntry* word = m_cycle.currentWord(); word && m_screen != Screen::Stopped) {
        // The word is collected with the current time, under the list's class name.
        wf::collectWord(m_cycle.progress().className, *word, m_services.clock->now(), m_dialogs);
    }
    // Back where the learner works, so that Space cannot collect the word a second time.
    if (m_list->isEnabled()) {
        m_list->setFocus();
    } else if (m_box->isEnabled()) {
        m_box->setFocus();
    }
}

void StudyWindow::markWord() {
    if (m_screen == Screen::Stopped || m_screen == Screen::None) return;
    // In Learn the index is the word's position; in the quiz and dictation it is the cycle's
    // counter.
    const int index = m_cycle.phase() == Phase::Learn ? m_cycle.progress().position
                                                      : m_cycle.progress().counter;
    const int count = m_cycle.markWord(index);
    // The button shows the word's count, e.g. "+2(&D)"; a count of 0 leaves the label unchanged.
    if (count > 0) m_mark->setText(QString("+%1(&D)").arg(count));
    if (const WordEntry* word = m_cycle.currentWord(); word && count > 0 && recorder()) {
        // An "again" rating is logged only when the mark counted.
        recorder()->manual(word->en, kRatingAgain);
    }
}

bool StudyWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != m_list && watched != m_box) || event->type() != QEvent::KeyPress) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Ctrl, Alt or Meta go on unchanged, so menu mnemonics and shortcuts still work.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return QMainWindow::eventFilter(watched, event);
    }
    const bool inList = watched == m_list;
    switch (key->key()) {
        case Qt::Key_F1:
            fetchExamples();
            return true;
        case Qt::Key_F2:
            readSelectedRow();
            return true;
        case Qt::Key_F7:
            // F7, F8 and F11 act only from the list; from the box they go on to the base filter
            // and on to the box.
            if (!inList) break;
            playAccent(Accent::British);
            return true;
        case Qt::Key_F8:
            if (!inList) break;
            playAccent(Accent::American);
            return true;
        case Qt::Key_F9:
            speakWord();
            return true;
        case Qt::Key_F10:
            speakMeaning();
            return true;
        case Qt::Key_F11:
            if (!inList) break;
            spellWord();
            return true;
        case Qt::Key_F12:
            recordedPronunciation();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The box takes no line breaks: Enter moves on, ticks the quiz row in view or
            // checks the written word.
            if (m_screen == Screen::Question && inList) {
                if (QListWidgetItem* item = m_list->currentItem()) item->setCheckState(Qt::Checked);
            } else if (m_screen == Screen::QuizAnswerShown) {
                endAnswerPause();
            } else if (m_screen == Screen::Dictation && !inList) {
                checkDictation(m_box->toPlainText());
            } else if (inList || m_cycle.phase() == Phase::Learn) {
                next();
            }
            // Enter is always consumed, so the box never receives it.
            return true;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void StudyWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // closedToHome() is emitted only for a close that went through and was not a hand-over to
    // another window.
    if (event->isAccepted() && !m_handedOver) emit closedToHome();
}

}  // namespace wf
