// Windows open where the learner left them, the first time over the window they came from, and
// a confirmation reaches the status bar, without a box when the learner asked for none.
#include "platform/qt/windowsettings.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "platform/qt/qtdialogs.h"
#include "tests/support/testsupport.h"

namespace wf {

class WindowSettingsTest : public QObject {
    Q_OBJECT

    std::filesystem::path m_folder;

  private slots:
    void init() {
        m_folder = test::makeTempDir("wordfern-windows-");
        setWindowSettingsFile(m_folder / "windows.ini");
    }
    void cleanup() {
        setWindowSettingsFile({});
        std::filesystem::remove_all(m_folder);
    }

    void aWindowOpensWhereItWasLeftAndFirstOverItsOpener() {
        QWidget opener;
        opener.setGeometry(200, 150, 600, 400);
        opener.show();
        auto* first = new QWidget;
        first->resize(200, 100);
        keepWindowPlace(first, "translation", &opener);
        QCOMPARE(first->frameGeometry().center(), opener.frameGeometry().center());
        first->show();
        first->setGeometry(40, 60, 320, 240);
        QTest::qWait(10);
        first->close();
        delete first;

        QWidget again;
        keepWindowPlace(&again, "translation", &opener);
        QCOMPARE(again.geometry().size(), QSize(320, 240));
        QCOMPARE(again.geometry().topLeft(), QPoint(40, 60));

        // Another name has its own place; without a settings file nothing is kept.
        QWidget other;
        other.resize(100, 100);
        keepWindowPlace(&other, "voice");
        QVERIFY(other.geometry().size() == QSize(100, 100));
        setWindowSettingsFile({});
        QVERIFY(!confirmationsInStatusBarOnly());
        setConfirmationsInStatusBarOnly(true);
        QVERIFY(!confirmationsInStatusBarOnly());
    }

    void aConfirmationReachesTheStatusBarAndABoxOnlyWhenWanted() {
        QMainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        setConfirmationsInStatusBarOnly(true);
        QVERIFY(confirmationsInStatusBarOnly());
        // A box would wait for an answer: it is closed and counted.
        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ++boxes;
                    box->accept();
                }
            }
        });
        closer.start(20);
        QtDialogs dialogs;
        dialogs.confirm("收藏成功");
        QCOMPARE(window.statusBar()->currentMessage(), QString("收藏成功"));
        QCOMPARE(boxes, 0);

        setConfirmationsInStatusBarOnly(false);
        dialogs.confirm("添加成功!");
        QCOMPARE(window.statusBar()->currentMessage(), QString("添加成功!"));
        QCOMPARE(boxes, 1);
    }
};

}  // namespace wf

QTEST_MAIN(wf::WindowSettingsTest)
#include "windowsettings_test.moc"
