#include "platform/qt/colorscheme.h"

#include <QApplication>
#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QGroupBox>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <cstdlib>
#include <qdrawutil.h>

#include "platform/desktopsettings.h"
#include "platform/sessionbus.h"
#include "platform/qt/icons.h"

namespace wf {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";

// The portal's value: 1 prefers dark, 2 prefers light, 0 says nothing.
std::optional<ColorScheme> fromPortalValue(const QVariant& value) {
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok || scheme == 0) return std::nullopt;
    return scheme == 1 ? ColorScheme::Dark : ColorScheme::Light;
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    const QColor disabled(127, 127, 127), highlight(61, 142, 220);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(110, 175, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(70, 70, 74));
    p.setColor(QPalette::Midlight, QColor(58, 58, 62));
    p.setColor(QPalette::Mid, QColor(90, 90, 95));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    // A box that takes no input wears the window's colour, as in the light scheme: the study
    // window's two boxes must not look alike when only one of them can be typed in.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

// Wordfern's look over the desktop's style (Fusion when dark), for what the palette alone cannot
// mend. Fusion outlines a check box or radio button a shade darker than the window, which on a
// dark palette is the shade of the box itself: an unticked option vanished, so on a dark palette
// it gets an edge that stands out. A menu row under the pointer draws its icon as selected, in
// the highlighted text's colour, not in its own on the highlight.
class WordfernStyle : public QProxyStyle {
  public:
    explicit WordfernStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameGroupBox && drawFusionGroupBoxFrame(option, painter, widget)) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox;
        if (!box && element != PE_IndicatorRadioButton) return;
        if (option->palette.color(QPalette::Window).lightness() >= 128) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option->palette.color(QPalette::Mid).lighter(140), 1));
        const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box) {
            painter->drawRect(edge);
        } else {
            painter->drawEllipse(edge);
        }
        painter->restore();
    }

    // Fusion's group-box frame, drawn from Fusion's own picture as Fusion draws it, but read as
    // PNG outright (pngPixmap): Fusion's own reading loaded every image plugin at the main
    // window's first paint.
    bool drawFusionGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
        if (baseStyle()->name().compare("fusion", Qt::CaseInsensitive) != 0) return false;
        QPixmap frame;
        if (!QPixmapCache::find("wordfern-fusion-groupbox", &frame)) {
            frame = pngPixmap(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
            if (frame.isNull()) return false;
            QPixmapCache::insert("wordfern-fusion-groupbox", frame);
        }
        // The frame starts below the title line, or just below the top without a title.
        constexpr int kTopGap = 3;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
        const int top = titled ? std::max(pixelMetric(PM_ExclusiveIndicatorHeight),
                                          option->fontMetrics.height()) + kTopGap
                               : kTopGap;
        qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6),
                          frame);
        return true;
    }

    // The menu bar asks for its overflow arrows as it is made, and rarely shows them.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            return deferredStandardIcon(which);
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || item->icon.isNull() ||
            !(item->state & State_Selected) || !(item->state & State_Enabled)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem selected = *item;
        const int side = pixelMetric(PM_SmallIconSize, option, widget);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        selected.icon = QIcon(item->icon.pixmap(QSize(side, side), ratio, QIcon::Selected));
        QProxyStyle::drawControl(element, &selected, painter, widget);
    }
};

// Wordfern's look over the desktop's style, put on once.
void useWordfernStyle() {
    if (dynamic_cast<WordfernStyle*>(QApplication::style())) return;
    QApplication::setStyle(
        new WordfernStyle(QStyleFactory::create(QApplication::style()->name())));
}

}  // namespace

std::optional<ColorScheme> colorSchemeFromEnvironment() {
    const QString wanted = qEnvironmentVariable("WORDFERN_COLOR_SCHEME").toLower();
    if (wanted == "dark") return ColorScheme::Dark;
    if (wanted == "light") return ColorScheme::Light;
    return std::nullopt;
}

std::optional<ColorScheme> colorSchemeFromDesktopFiles(bool sessionBus) {
    // GNOME: its settings database, read in the process (a helper program cost the start-up
    // tens of milliseconds).
    if (std::optional<std::string> value =
            sessionBus ? desktopSettingText("org.gnome.desktop.interface", "color-scheme")
                       : std::nullopt) {
        if (value->find("dark") != std::string::npos) return ColorScheme::Dark;
        if (value->find("light") != std::string::npos) return ColorScheme::Light;
    }
    // KDE: the window background of the colour scheme in use.
    const QString kdeglobals = QDir::homePath() + "/.config/kdeglobals";
    if (QFile::exists(kdeglobals)) {
        QSettings kde(kdeglobals, QSettings::IniFormat);
        const QStringList rgb = kde.value("Colors:Window/BackgroundNormal").toStringList();
        if (rgb.size() == 3) {
            const QColor background(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
            return background.lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
        }
    }
    return std::nullopt;
}

void applyColorScheme(ColorScheme scheme) {
    if (scheme == ColorScheme::Dark) {
        QApplication::setStyle(new WordfernStyle(QStyleFactory::create("Fusion")));
        QApplication::setPalette(darkPalette());
    } else {
        useWordfernStyle();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
}

ColorSchemeFollower::ColorSchemeFollower(QObject* parent) : QObject(parent) {
    useWordfernStyle();  // also when nothing says which scheme
    if (std::optional<ColorScheme> wanted = colorSchemeFromEnvironment()) {
        m_fixed = true;
        applyColorScheme(*wanted);
        return;
    }
    // Without a session bus, connecting would start one through dbus-launch, and wait for it.
    QDBusConnection bus = sessionBusKnown() ? QDBusConnection::sessionBus()
                                   : QDBusConnection(QStringLiteral("none"));
    if (!bus.isConnected()) {
        if (std::optional<ColorScheme> desktop = colorSchemeFromDesktopFiles(false)) {
            applyColorScheme(*desktop);
        }
        return;
    }
    bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QVariant)));
    askPortal();
}

void ColorSchemeFollower::askPortal() {
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kPortalSettings, "Read");
    read << QString("org.freedesktop.appearance") << QString("color-scheme");
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(read, 1000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QVariant> reply = *call;
        std::optional<ColorScheme> scheme;
        if (!reply.isError()) scheme = fromPortalValue(reply.value());
        if (!scheme) scheme = colorSchemeFromDesktopFiles();
        if (scheme) applyColorScheme(*scheme);
        call->deleteLater();
    });
}

void ColorSchemeFollower::portalSettingChanged(const QString& group, const QString& key,
                                               const QVariant& value) {
    if (m_fixed || group != "org.freedesktop.appearance" || key != "color-scheme") return;
    applyColorScheme(fromPortalValue(value).value_or(ColorScheme::Light));
}

}  // namespace wf
