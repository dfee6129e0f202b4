// Names for screen readers: a control shows its caption; one without a caption (lists, edit
// boxes, drop-down lists, toolbars) is announced by its control name.
#pragma once

class QWidget;

namespace wf {

// Gives every descendant of root that a screen reader would announce without a name the name
// of its control (its objectName).
void nameUncaptionedControls(QWidget* root);

}  // namespace wf
