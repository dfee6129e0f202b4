// Icons come from the desktop's theme or from drawings of our own; every control gets a tooltip
// that says what it does and its key.
#include "platform/qt/icons.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

namespace wf {

class IconsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyIconWeUseCanBeDrawn() {
        // The names the windows ask for; the offscreen platform has no theme, so each one
        // here is drawn from our own.
        const char* const names[] = {
            "media-playback-start", "audio-volume-high", "audio-volume-medium", "edit-find",
            "bookmark-new", "go-next", "utilities-system-monitor", "accessories-dictionary",
            "process-stop", "document-open", "document-new", "document-save", "document-send",
            "system-software-update", "edit-delete", "emblem-default", "emblem-important",
            "media-playlist-repeat", "window-close", "view-refresh", "x-office-calendar",
            "preferences-system", "tools-check-spelling", "emblem-favorite"};
        for (const char* name : names) {
            const QIcon icon = themedIcon(name);
            QVERIFY2(!icon.isNull() && !icon.pixmap(16, 16).isNull(), name);
            // Sharp at 200 %: drawn at twice the pixels, not a small picture scaled up.
            QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
        }
        QVERIFY(themedIcon("no-such-icon-anywhere").isNull());
    }

    // The desktop's theme wins over our drawing; hicolor, which the toolkit falls back to when
    // the desktop names no theme, holds no action icons and is not searched.
    void theDesktopsThemeWinsButHicolorIsNotSearched() {
        const QString folder = QDir::tempPath() + "/wordfern-icon-themes-" +
                               QString::number(QCoreApplication::applicationPid());
        for (const QString theme : {"hicolor", "desktop"}) {
            QDir().mkpath(folder + "/" + theme + "/16x16/actions");
            QFile index(folder + "/" + theme + "/index.theme");
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write("[Icon Theme]\nName=" + theme.toUtf8() +
                        "\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\n"
                        "Type=Fixed\n");
            index.close();
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(folder + "/" + theme + "/16x16/actions/document-open.png"));
        }
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const QString oldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({folder});
        auto centre = [] {
            return themedIcon("document-open").pixmap(16, 16).toImage().pixelColor(8, 8);
        };
        QIcon::setThemeName("desktop");
        const QColor fromDesktop = centre();
        QIcon::setThemeName("hicolor");
        const QColor fromHicolor = centre();
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
        QDir(folder).removeRecursively();
        QCOMPARE(fromDesktop, QColor(Qt::red));
        QVERIFY(fromHicolor != QColor(Qt::red));
    }

    // A style's icon made when drawn looks as the style's own.
    void aDeferredStandardIconIsTheStylesOwn() {
        for (auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_DialogOkButton}) {
            const QIcon deferred = deferredStandardIcon(which);
            QVERIFY(!deferred.isNull());
            const QImage own = QApplication::style()->standardIcon(which).pixmap(16, 16).toImage();
            QCOMPARE(deferred.pixmap(16, 16).toImage(), own);
        }
    }

    // Our drawings are inked from the palette as they are drawn: lighter on a dark one, so they
    // stay readable, and greyed when disabled.
    void ourDrawingsFollowThePalette() {
        const QIcon icon = themedIcon("list-add");  // a cross whose middle is ink
        auto middle = [&](QIcon::Mode mode) {
            return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().pixelColor(8, 8);
        };
        const QPalette light = QApplication::palette();
        const QColor lightInk = middle(QIcon::Normal);
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
        QApplication::setPalette(dark);
        const QColor darkInk = middle(QIcon::Normal);
        const QColor disabledInk = middle(QIcon::Disabled);
        QApplication::setPalette(light);
        QCOMPARE(middle(QIcon::Normal), lightInk);  // and back when the scheme turns light
        QVERIFY2(darkInk.lightness() > lightInk.lightness() + 30,
                 qPrintable(darkInk.name() + " on dark, " + lightInk.name() + " on light"));
        QCOMPARE(disabledInk.rgb(), QColor(120, 120, 120).rgb());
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
