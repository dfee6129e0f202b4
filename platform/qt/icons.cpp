#include "platform/qt/icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace wf {
namespace {

// "收藏(&A)" reads "收藏" with the key Alt+A.
QString withoutMnemonic(QString text, QString* key) {
    const int at = text.indexOf('&');
    if (at >= 0 && at + 1 < text.size() && text[at + 1] != '&') {
        if (key && key->isEmpty()) {
            const QString letter = text.mid(at + 1).section(')', 0, 0).section(QChar(0xFF09), 0, 0);
            *key = letter.startsWith('F') && letter.size() > 1 ? letter : "Alt+" + letter.left(1);
        }
        text.remove(at, 1);
    }
    // The key in brackets after the caption is said once, in the tooltip's own brackets.
    const int bracket = text.indexOf('(');
    if (bracket > 0 && text.endsWith(')')) text.truncate(bracket);
    return text.trimmed();
}

QString tip(const QString& what, const QString& key) {
    if (what.isEmpty()) return {};
    return key.isEmpty() ? what : what + "（" + key + "）";
}

// The ink our drawings are made with, repainted in the palette's colours as they are drawn: a
// lighter ink on a dark palette, the highlighted text's on a selected menu row, the disabled
// text's on a disabled button. So they stay readable in both schemes and follow a change.
constexpr char kDrawnInk[] = "#5c7fa6";

QColor inkFor(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled) return palette.color(QPalette::Disabled, QPalette::ButtonText);
    if (mode == QIcon::Selected) return palette.color(QPalette::HighlightedText);
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x9d, 0xbd, 0xe3) : QColor(kDrawnInk);
}

class OwnDrawing : public QIconEngine {
  public:
    explicit OwnDrawing(QByteArray svg) : m_svg(std::move(svg)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // Drawn at the pixels asked for (twice as many at 200 %), never scaled from a smaller one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize side = actualSize(size, mode, state);
        if (side.isEmpty()) return {};
        const QColor ink = inkFor(mode);
        const QString key = QString("%1:%2").arg(side.width()).arg(ink.name());
        if (auto found = m_drawn.constFind(key); found != m_drawn.constEnd()) return *found;
        QByteArray svg = m_svg;
        svg.replace(kDrawnInk, ink.name().toLatin1());
        QBuffer buffer(&svg);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(side);
        const QPixmap drawn = QPixmap::fromImage(reader.read());
        if (m_drawn.size() > 32) m_drawn.clear();
        m_drawn.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QSize shown = actualSize(rect.size(), mode, state);
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            drawn);
    }

    QIconEngine* clone() const override { return new OwnDrawing(m_svg); }
    QString key() const override { return "wordfern-drawing"; }
    bool isNull() override { return m_svg.isEmpty(); }

  private:
    QByteArray m_svg;
    QHash<QString, QPixmap> m_drawn;
};

// A desktop that names no icon theme leaves the toolkit with hicolor, which holds programs' own
// icons and no action icons; its index has some 650 folders, and the first look into it cost the
// start-up 4 ms for nothing.
bool desktopHasIconTheme() {
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QLatin1String("hicolor");
}

// An icon made when it is first drawn, by resolve(): looking into the theme, the SVG renderer and
// the image plugins are then paid for when a menu opens, not while the program starts.
class DeferredIconEngine : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    // Both are asked in the device's pixels; the icon's own pixmap() takes the size in the
    // window's and multiplies it by the scale (the application's when none is given), which
    // drew icons at four times the pixels at 200 %.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }

  protected:
    virtual QIcon resolve() = 0;
    bool resolved() const { return m_icon.has_value(); }
    const QIcon& icon() {
        if (!m_icon) m_icon = resolve();
        return *m_icon;
    }

  private:
    std::optional<QIcon> m_icon;
};

class ThemedIconEngine : public DeferredIconEngine {
  public:
    explicit ThemedIconEngine(QString name) : m_name(std::move(name)) {}

    QIconEngine* clone() const override { return new ThemedIconEngine(*this); }
    QString key() const override { return QStringLiteral("wordfern-themed"); }
    QString iconName() override { return m_name; }
    // Every button and menu asks this while it is laid out, long before it draws: a name with a
    // drawing of our own behind it is never null, and needs no look into the theme to say so.
    bool isNull() override {
        if (!resolved() && QFile::exists(ownDrawingPath())) return false;
        return icon().isNull();
    }

  private:
    QIcon resolve() override {
        QFile own(ownDrawingPath());
        QIcon drawing =
            own.open(QIODevice::ReadOnly) ? QIcon(new OwnDrawing(own.readAll())) : QIcon();
        return desktopHasIconTheme() ? QIcon::fromTheme(m_name, drawing) : drawing;
    }

    QString ownDrawingPath() const { return QString(":/wordfern-icons/%1.svg").arg(m_name); }

    QString m_name;
};

// The style's own icon, asked for when drawn. The common style reads its icons from image files
// whose format the image reader finds by loading every image plugin; the menu bar asks for its
// overflow arrows as it is made, which cost the start-up those plugins.
class StandardIconEngine : public DeferredIconEngine {
  public:
    explicit StandardIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    QIconEngine* clone() const override { return new StandardIconEngine(*this); }
    QString key() const override { return QStringLiteral("wordfern-standard"); }
    bool isNull() override { return resolved() ? icon().isNull() : false; }

  private:
    QIcon resolve() override {
        QStyle* style = QApplication::style();
        // The style that made this one may have been replaced since (the scheme changed).
        const QStyle* base = style;
        if (auto* proxy = qobject_cast<QProxyStyle*>(style)) base = proxy->baseStyle();
        return base->standardIcon(m_which, nullptr, nullptr);
    }

    QStyle::StandardPixmap m_which;
};

}  // namespace

QIcon themedIcon(const char* name) {
    return QIcon(new ThemedIconEngine(QString::fromUtf8(name)));
}

QPixmap pngPixmap(const QString& path) {
    QImageReader png(path, "png");
    png.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(png.read());
}

QIcon deferredStandardIcon(QStyle::StandardPixmap which) {
    return QIcon(new StandardIconEngine(which));
}

void addMissingToolTips(QWidget* window) {
    if (!window) return;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->isSeparator() || action->text().isEmpty()) continue;
        // An action's default tooltip is its text without the mnemonic's "&", which names no
        // key; another one was given on purpose.
        QString plain = action->text();
        // Compiled once: a window has dozens of actions, and each compile cost the start.
        static const QRegularExpression mnemonic("&(?!&)");
        plain.remove(mnemonic);
        if (action->toolTip() != plain.trimmed() &&
            action->toolTip() != plain.section('\t', 0, 0).trimmed()) {
            continue;
        }
        QString key = action->shortcut().toString(QKeySequence::NativeText);
        const QString what = withoutMnemonic(action->text().section('\t', 0, 0), &key);
        action->setToolTip(tip(what, key));
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty() || widget->focusPolicy() == Qt::NoFocus) continue;
        QString key;
        QString what;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            key = button->shortcut().toString(QKeySequence::NativeText);
            what = withoutMnemonic(button->text(), &key);
        }
        const bool input = qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                           qobject_cast<QTextEdit*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget) ||
                           qobject_cast<QAbstractSpinBox*>(widget) ||
                           qobject_cast<QAbstractItemView*>(widget);
        if (what.isEmpty() && (input || qobject_cast<QAbstractButton*>(widget))) {
            what = widget->accessibleName();
        }
        if (!what.isEmpty()) widget->setToolTip(tip(what, key));
    }
}

}  // namespace wf
