/*
 * Walks every descendant widget of root and, for each that a screen reader would announce without
 * a name, sets its objectName as the accessible name.
 */
#include "study/ui/accessiblenames.h"

#include <QAccessible>
#include <QWidget>

namespace wf {

void nameUncaptionedControls(QWidget* root) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Skips unnamed widgets, Qt's internal children and names already set.
        if (name.isEmpty() || name.startsWith("qt_") || !widget->accessibleName().isEmpty()) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (face && face->text(QAccessible::Name).isEmpty()) {
            widget->setAccessibleName(name);
        }
    }
}

}  // namespace wf
