// Small pieces every window builds with: texts from the core, framed controls, named buttons.
#pragma once

#include <QGroupBox>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <string>

namespace wf {

// The core's texts are UTF-8.
inline QString qt(const std::string& text) { return QString::fromStdString(text); }

// The core carries line breaks as CR LF; a box shows them as "\n".
inline QString displayText(const std::string& text) { return qt(text).replace("\r\n", "\n"); }

// A group box named name around one control; a screen reader announces its caption.
inline QGroupBox* frame(const char* name, const char* caption, QWidget* content) {
    auto* box = new QGroupBox(QString::fromUtf8(caption));
    box->setObjectName(QString::fromUtf8(name));
    box->setAccessibleName(QString::fromUtf8(caption));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

inline QPushButton* button(const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

}  // namespace wf
