// Finding windows and their controls the way window tests do: by class and by objectName.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace wf::test {

// The visible top-level window of that class, if any: one that has closed may linger until its
// deletion and does not count.
template <typename T>
T* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) return found;
    }
    return nullptr;
}

// The control of that name in the window; a missing one ends the test run at once.
template <typename T>
T* control(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QString::fromUtf8(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
}

// The controls of the window that a screen reader reaches (focusable ones, labels and group
// boxes) but could not name, by objectName.
inline QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(widget) &&
            !qobject_cast<QGroupBox*>(widget)) {
            continue;
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face || face->text(QAccessible::Name).isEmpty()) unnamed << widget->objectName();
    }
    return unnamed;
}

}  // namespace wf::test
