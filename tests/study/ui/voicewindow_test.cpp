// The voice window driven through its lists, over a recording speech library.
#include "study/ui/voicewindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "home/programfolder.h"
#include "home/settings.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"
#include "tests/support/windows.h"

namespace wf {

using test::control;

class VoiceWindowTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_home;

    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-voice-");
        setProgramFolder(m_home);
    }
    void cleanup() { std::filesystem::remove_all(m_home); }

    // Opening the window loads nothing new: the Chinese radio button starts checked, each number
    // list holds 1 to 100 with nothing selected, and the role list holds the three voices the fake
    // library lists by default.
    void opensOnTheChineseProfileWithEveryNumberAndVoice() {
        test::FakeSpeech speech;
        VoiceProfiles voices(speech);
        voices.load();
        auto* window = new VoiceWindow(voices);
        QCOMPARE(window->windowTitle(), QString("Wordfern 语音配置"));
        QVERIFY(control<QRadioButton>(window, "单选框_中文")->isChecked());
        QCOMPARE(window->editedLanguage(), Language::Chinese);
        for (const char* name : {"组合框_音量", "组合框_音高", "组合框_语速"}) {
            auto* box = control<QComboBox>(window, name);
            // Index 0 shows the text "1" and index 99 carries the data 100, which pins both ends
            // of the 1 to 100 range.
            QCOMPARE(box->count(), 100);
            QCOMPARE(box->itemText(0), QString("1"));
            QCOMPARE(box->itemData(99).toInt(), 100);
            // An index of -1 means no item is selected; the profile's own value shows only as the
            // placeholder text, as the pitch check below confirms with 66.
            QCOMPARE(box->currentIndex(), -1);
        }
        auto* roles = control<QComboBox>(window, "组合框_角色");
        QCOMPARE(roles->count(), 3);
        // The stored voice is not installed: the one that speaks instead is shown, and the note
        // names both.
        QCOMPARE(roles->currentText(), QString("Chinese (Mandarin)"));
        // The note is shown only while the stored voice differs from the one that actually speaks,
        // and its text quotes both names.
        auto* note = control<QLabel>(window, "标签_角色说明");
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(),
                 QString("设置中的“IBM Female Voice SC”没有安装，现在用“Chinese (Mandarin)”朗读。"));
        QCOMPARE(control<QComboBox>(window, "组合框_音高")->placeholderText(), QString("66"));
        // The window opens the speech library once when it is built, and deleting it closes the
        // library again, as the single "uninit" below confirms.
        QCOMPARE(speech.calls("init").size(), std::size_t(1));

        // Every control can be announced.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Widgets that take no focus are never announced, so only focusable ones must expose a
            // non-empty accessible name; the failure message gives the object name, class and
            // parent to locate the widget.
            if (widget->focusPolicy() == Qt::NoFocus) continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName() + " " + widget->metaObject()->className() +
                                (widget->parentWidget() ? " in " + widget->parentWidget()->objectName()
                                                        : QString())));
        }
        delete window;
        QCOMPARE(speech.calls("uninit").size(), std::size_t(1));
    }

    // After the English button is clicked, the placeholder keeps the stored voice name while the
    // current text shows the installed voice that stands in for it.
    void aChoiceIsHeardAtOnceAndKeptBySaving() {
        test::FakeSpeech speech;
        VoiceProfiles voices(speech);
        voices.load();
        auto* window = new VoiceWindow(voices);
        control<QRadioButton>(window, "单选框_英文")->click();
        QCOMPARE(window->editedLanguage(), Language::English);
        QCOMPARE(control<QComboBox>(window, "组合框_角色")->placeholderText(),
                 QString("cmu_us_rms - English (America), male"));
        // Not installed here either: the best English voice speaks.
        QCOMPARE(control<QComboBox>(window, "组合框_角色")->currentText(),
                 QString("English (America)"));
        // Clearing the record first means the comparisons below see only the calls made by the
        // pitch choice.
        speech.clear();
        choose(control<QComboBox>(window, "组合框_音高"), "80");
        // The new pitch is applied at once, and the English sample sentence is spoken so the
        // change can be heard.
        QCOMPARE(speech.calls("pitch:"), std::vector<std::string>{"pitch:80"});
        QCOMPARE(speech.calls("speak:"),
                 std::vector<std::string>{"speak:Rome was not built in one day."});
        choose(control<QComboBox>(window, "组合框_角色"), "English (Great Britain)");
        QCOMPARE(speech.calls("voice:").back(), std::string("voice:English (Great Britain)"));
        // The fallback "none" tells a missing key apart from an empty one: nothing reaches the
        // settings before the save button is pressed.
        QCOMPARE(readSetting("英文引擎", "音高", "none"), std::string("none"));  // not yet saved

        control<QPushButton>(window, "按钮_保存")->click();
        QCOMPARE(readSetting("英文引擎", "音高", ""), std::string("80"));
        QCOMPARE(readSetting("英文引擎", "角色", ""), std::string("English (Great Britain)"));
        // Saving writes both profiles, so the untouched Chinese speed is stored too, with its
        // default of 100.
        QCOMPARE(readSetting("中文引擎", "语速", ""), std::string("100"));

        control<QRadioButton>(window, "单选框_中文")->click();
        speech.clear();
        choose(control<QComboBox>(window, "组合框_语速"), "30");
        QCOMPARE(speech.calls("speak:"), std::vector<std::string>{"speak:不积跬步无以至千里"});
        // A choice changes the profile in memory at once, with no save needed, and it speaks the
        // Chinese sample sentence.
        QCOMPARE(voices.profile(Language::Chinese).speed, 30);
        delete window;
    }

    // No load() is called here, so the window must also work on profiles that were never read, and
    // with a library that lists no voices.
    void aLibraryWithoutVoicesLeavesOnlyTheNumbers() {
        test::FakeSpeech speech(std::vector<std::string>{});
        VoiceProfiles voices(speech);
        auto* window = new VoiceWindow(voices);
        QCOMPARE(control<QComboBox>(window, "组合框_角色")->count(), 0);
        QCOMPARE(control<QComboBox>(window, "组合框_音量")->count(), 100);
        delete window;
    }
};

}  // namespace wf

QTEST_MAIN(wf::VoiceWindowTest)
#include "voicewindow_test.moc"
