#include "platform/qt/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace wf {

QStringList readableFontFamilies() {
    // One look at the installed families: asking for each by name makes fontconfig resolve
    // aliases for every missing one, which the start-up paid for.
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char* family : {"DejaVu Sans", "Noto Sans", "WenQuanYi Micro Hei",
                               "Noto Sans CJK SC"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) families << family;
    }
    // Whatever the desktop chose stays the last resort.
    const QString desktop = QApplication::font().family();
    if (!families.contains(desktop)) families << desktop;
    return families;
}

void useReadableFonts() {
    QFont font = QApplication::font();
    font.setFamilies(readableFontFamilies());
    QApplication::setFont(font);
}

}  // namespace wf
