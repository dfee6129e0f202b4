// The learner's window preferences, kept apart from sc.ini: where each window was left, and
// whether confirmations only go to the status bar. Nothing is kept until a file is set.
#pragma once

#include <QString>
#include <filesystem>

class QWidget;

namespace wf {

void setWindowSettingsFile(const std::filesystem::path& file);

// The window opens where the learner left the window of that name; the first time, centred
// over `over` (when given). Its place is kept when it closes or hides. Windows that replace one
// another share a name.
void keepWindowPlace(QWidget* window, const QString& name, const QWidget* over = nullptr);

// "只在状态栏显示成功消息": off unless the learner turned it on.
bool confirmationsInStatusBarOnly();
void setConfirmationsInStatusBarOnly(bool on);

}  // namespace wf
