// Light or dark as asked: the environment's choice, and KDE's window colour when there is no
// portal to ask; dark means a dark palette for every window.
#include "platform/qt/colorscheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QStyleFactory>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPalette>
#include <QtTest>
#include <dlfcn.h>

#include <memory>

#include "platform/qt/icons.h"
#include "tests/support/testsupport.h"

namespace wf {

class ColorSchemeTest : public QObject {
    Q_OBJECT

  private slots:
    void theEnvironmentDecides() {
        qputenv("WORDFERN_COLOR_SCHEME", "dark");
        { ColorSchemeFollower follower; }
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        QVERIFY(QApplication::palette().color(QPalette::Text).lightness() > 150);
        // A box that takes no input does not look like one that does.
        QVERIFY(QApplication::palette().color(QPalette::Disabled, QPalette::Base) !=
                QApplication::palette().color(QPalette::Active, QPalette::Base));
        qputenv("WORDFERN_COLOR_SCHEME", "light");
        { ColorSchemeFollower follower; }
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 150);
        qunsetenv("WORDFERN_COLOR_SCHEME");
        QCOMPARE(colorSchemeFromEnvironment(), std::nullopt);
    }

    // An unticked check box, alone or in a list, is seen on the dark palette: its edge stands
    // out from its inside.
    void anUntickedBoxCanBeSeenInTheDark() {
        applyColorScheme(ColorScheme::Dark);
        QCheckBox option("剪贴板翻译");
        option.resize(option.sizeHint());
        const QImage picture = option.grab().toImage();
        QStyleOptionButton look;
        look.initFrom(&option);
        const QRect box = option.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &look, &option);
        const int inside = picture.pixelColor(box.center()).lightness();
        int edge = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            edge = std::max(edge, picture.pixelColor(box.left(), y).lightness());
        }
        applyColorScheme(ColorScheme::Light);
        QVERIFY2(edge >= inside + 40, qPrintable(QString("edge %1, inside %2").arg(edge).arg(inside)));
    }

    // The icon of the menu row under the pointer is drawn in the highlighted text's colour, in
    // both schemes, not in its own ink on the highlight.
    void aHoveredMenuRowsIconStandsOutFromTheHighlight() {
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            applyColorScheme(scheme);
            QMenu menu;
            QAction* add = menu.addAction(themedIcon("list-add"), "复习安排");
            menu.popup(QPoint(0, 0));
            menu.setActiveAction(add);
            const QImage picture = menu.grab().toImage();
            const QRect row = menu.actionGeometry(add);
            const QColor wanted = menu.palette().color(QPalette::HighlightedText);
            bool drawn = false;
            for (int x = row.left(); x < row.left() + row.height() && !drawn; ++x) {
                for (int y = row.top(); y <= row.bottom() && !drawn; ++y) {
                    drawn = picture.pixelColor(x, y).rgb() == wanted.rgb();
                }
            }
            menu.hide();
            QVERIFY2(drawn, scheme == ColorScheme::Dark ? "dark" : "light");
        }
        applyColorScheme(ColorScheme::Light);
    }

    // Wordfern's style draws a group box's frame exactly as Fusion does, titled or not.
    void groupBoxesLookAsFusionDrawsThem() {
        applyColorScheme(ColorScheme::Dark);  // Wordfern's style over Fusion
        std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        for (const QString title : {QString("用户选择"), QString()}) {
            QGroupBox ours(title);
            ours.resize(220, 120);
            QGroupBox plain(title);
            plain.setStyle(fusion.get());
            plain.resize(220, 120);
            const QImage drawn = ours.grab().toImage();
            const QImage expected = plain.grab().toImage();
            applyColorScheme(ColorScheme::Light);
            QCOMPARE(drawn, expected);
            applyColorScheme(ColorScheme::Dark);
        }
        applyColorScheme(ColorScheme::Light);
    }

    // With no session bus there is no GNOME session to ask: its settings library, which would
    // start a bus through dbus-launch and wait for it, is not even loaded.
    void withoutASessionBusNoSettingsLibraryIsLoaded() {
        const std::filesystem::path runtime = test::makeTempDir("wordfern-nobus-");
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        { ColorSchemeFollower follower; }
        const bool gioLoaded = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldAddress.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::filesystem::remove_all(runtime);
        QVERIFY(!gioLoaded);
    }

    void kdesWindowColourSaysWhichWithoutAPortal_data() {
        QTest::addColumn<QByteArray>("background");
        QTest::addColumn<int>("expected");
        QTest::newRow("breeze dark") << QByteArray("32,35,38") << int(ColorScheme::Dark);
        QTest::newRow("breeze") << QByteArray("239,240,241") << int(ColorScheme::Light);
    }
    void kdesWindowColourSaysWhichWithoutAPortal() {
        QFETCH(QByteArray, background);
        QFETCH(int, expected);
        const std::filesystem::path home = test::makeTempDir("wordfern-kde-");
        test::writeBytes(home / ".config" / "kdeglobals",
                         "[Colors:Window]\nBackgroundNormal=" + background.toStdString() + "\n");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        const std::optional<ColorScheme> scheme = colorSchemeFromDesktopFiles();
        qputenv("HOME", oldHome);
        std::filesystem::remove_all(home);
        QVERIFY(scheme.has_value());
        QCOMPARE(int(*scheme), expected);
    }
};

}  // namespace wf

QTEST_MAIN(wf::ColorSchemeTest)
#include "colorscheme_test.moc"
