/*
 * Shows the program's dialogs with Qt's message, input and file boxes, each made on the calling
 * thread, modal, and owned by whichever window is active. Texts arrive as UTF-8 views and leave as
 * UTF-8 strings or filesystem paths. A box closed without an answer gives a fixed result: nullopt,
 * or the button that a close stands for. A confirmation goes to a main window's status bar, and it
 * also becomes a message box unless confirmationsInStatusBarOnly() says the bar is enough.
 */
#include "platform/qt/qtdialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

#include "platform/qt/windowsettings.h"

namespace wf {
namespace {

QString toQt(std::string_view text) {
    // The size is passed, so the view needs no terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon toQtIcon(std::optional<Icon> icon) {
    if (!icon) return QMessageBox::NoIcon;
    switch (*icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
    }
    // Reached only by a value outside the four enumerators, which a cast can produce.
    return QMessageBox::NoIcon;
}

QWidget* owner() {
    // Null when none of the program's windows is active; the box is then a top-level window
    // without an owner.
    return QApplication::activeWindow();
}

}  // namespace

void QtDialogs::confirm(std::string_view text) {
    QStatusBar* bar = nullptr;
    if (auto* front = qobject_cast<QMainWindow*>(QApplication::activeWindow())) {
        bar = front->statusBar();
    }
    // The active main window's bar wins; otherwise the first visible main window among the
    // top-level widgets supplies one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(window);
        if (!bar && main && main->isVisible()) bar = main->statusBar();
    }
    if (bar) {
        // Cleared by the bar after 10000 ms, ten seconds.
        bar->showMessage(toQt(text), 10000);
        // Announced to accessibility clients as a name change of the bar, so a screen reader can
        // read the confirmation.
        QAccessibleEvent changed(bar, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // With no main window at all the confirmation always becomes a message box, whatever the
    // setting.
    if (bar && confirmationsInStatusBarOnly()) return;
    message(text, kDefaultTitle, Icon::Information);
}

void QtDialogs::message(std::string_view text, std::string_view title, Icon icon) {
    QMessageBox box(toQtIcon(icon), toQt(title), toQt(text), QMessageBox::Ok, owner());
    box.exec();
}

DialogButton QtDialogs::ask(std::string_view text, std::string_view title, DialogButtons buttons,
                            std::optional<Icon> icon) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    DialogButton closed = DialogButton::Ok;
    // closed is the answer when exec returns none of the four buttons; for example YesNo gives No.
    switch (buttons) {
        case DialogButtons::Ok:
            break;
        case DialogButtons::OkCancel:
            shown = QMessageBox::Ok | QMessageBox::Cancel;
            closed = DialogButton::Cancel;
            break;
        case DialogButtons::YesNo:
            shown = QMessageBox::Yes | QMessageBox::No;
            closed = DialogButton::No;
            break;
        case DialogButtons::YesNoCancel:
            shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            closed = DialogButton::Cancel;
            break;
    }
    QMessageBox box(toQtIcon(icon), toQt(title), toQt(text), shown, owner());
    switch (box.exec()) {
        case QMessageBox::Ok:
            return DialogButton::Ok;
        case QMessageBox::Yes:
            return DialogButton::Yes;
        case QMessageBox::No:
            return DialogButton::No;
        case QMessageBox::Cancel:
            return DialogButton::Cancel;
        default:
            return closed;
    }
}

std::optional<std::string> QtDialogs::input(std::string_view prompt, std::string_view title,
                                            std::string_view initial) {
    bool ok = false;
    QString text = QInputDialog::getText(owner(), toQt(title), toQt(prompt), QLineEdit::Normal,
                                         toQt(initial), &ok);
    // ok is false only on cancel; an accepted empty text still returns an empty string.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::filesystem::path> QtDialogs::openFile(std::string_view title,
                                                         std::string_view filter) {
    QString file = QFileDialog::getOpenFileName(owner(), toQt(title), QString(), toQt(filter));
    // An empty name means the box was cancelled.
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

std::optional<std::filesystem::path> QtDialogs::saveFile(std::string_view title,
                                                         std::string_view filter,
                                                         std::string_view suggested) {
    // suggested is where the box opens and the name it proposes.
    QString file = QFileDialog::getSaveFileName(owner(), toQt(title), toQt(suggested), toQt(filter));
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

}  // namespace wf
