// Icons come from the desktop's theme or from drawings of our own; every control gets a tooltip
// that says what it does and its key.
#include "platform/qt/icons.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

namespace wf {

class IconsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyIconWeUseCanBeDrawn() {
        for (const char* name : {"media-playback-start", "audio-volume-high", "edit-find",
                                 "bookmark-new", "go-next", "utilities-system-monitor"}) {
            const QIcon icon = themedIcon(name);
            QVERIFY2(!icon.isNull() && !icon.pixmap(16, 16).isNull(), name);
        }
        QVERIFY(themedIcon("no-such-icon-anywhere").isNull());
    }

    void tooltipsNameTheKey() {
        QWidget window;
        auto* collect = new QPushButton("收藏(&A)", &window);
        auto* next = new QPushButton("Next(&N)", &window);
        auto* told = new QPushButton("保存", &window);
        told->setToolTip("保存复习安排（回车）");
        auto* voices = new QComboBox(&window);
        voices->setAccessibleName("角色");
        auto* translate = new QAction("翻译\tCtrl+T", &window);
        translate->setShortcut(QKeySequence("Ctrl+T"));
        auto* speak = new QAction("朗读中文(&F10)", &window);
        addMissingToolTips(&window);
        QCOMPARE(collect->toolTip(), QString("收藏（Alt+A）"));
        QCOMPARE(next->toolTip(), QString("Next（Alt+N）"));
        QCOMPARE(told->toolTip(), QString("保存复习安排（回车）"));  // its own stays
        QCOMPARE(voices->toolTip(), QString("角色"));
        QCOMPARE(translate->toolTip(), QString("翻译（Ctrl+T）"));
        QCOMPARE(speak->toolTip(), QString("朗读中文（F10）"));
    }
};

}  // namespace wf

QTEST_MAIN(wf::IconsTest)
#include "icons_test.moc"
