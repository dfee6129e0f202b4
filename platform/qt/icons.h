// Icons by their freedesktop names from the desktop's icon theme, with a drawing of Wordfern's
// own where the theme has none (platform/qt/icons/NAME.svg), inked in the palette's colours.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

class QWidget;

namespace wf {

QIcon themedIcon(const char* name);

// A PNG read as PNG, said outright: a reader left to find the format loads every image plugin
// to ask each one, which cost the start-up milliseconds. Null when it cannot be read.
QPixmap pngPixmap(const QString& path);

// The current style's standard icon, made when it is first drawn (by the style beneath a proxy).
QIcon deferredStandardIcon(QStyle::StandardPixmap which);

// Gives every button, action and input control of the window that has none a tooltip naming
// what it does and its key: its own text, or its accessible name, and its shortcut or mnemonic.
void addMissingToolTips(QWidget* window);

}  // namespace wf
