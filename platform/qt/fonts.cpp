#include "platform/qt/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace wf {

QStringList readableFontFamilies() {
    QStringList families;
    for (const char* family : {"DejaVu Sans", "Noto Sans"}) {
        if (QFontDatabase::hasFamily(family)) families << family;
    }
    for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) {
        if (QFontDatabase::hasFamily(family)) families << family;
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
