/*
 * Keeps window places and one message preference in an INI file set by setWindowSettingsFile;
 * until a file is set, every read gives the default and nothing is written. Each access opens a
 * fresh QSettings on that file, which writes its changes when it is destroyed at the end of the
 * call. keepWindowPlace restores a window's saved geometry, or centres it over another window, and
 * attaches a keeper that stores the geometry under "places/<name>" when the window closes or
 * hides.
 */
#include "platform/qt/windowsettings.h"

#include <QEvent>
#include <QObject>
#include <QSettings>
#include <QWidget>
#include <memory>

namespace wf {
namespace {

std::filesystem::path& settingsFile() {
    static std::filesystem::path file;
    return file;
}

std::unique_ptr<QSettings> openSettings() {
    if (settingsFile().empty()) return nullptr;
    return std::make_unique<QSettings>(QString::fromStdString(settingsFile().string()),
                                       QSettings::IniFormat);
}

QString geometryKey(const QString& name) {
    return "places/" + name;
}

// Keeps the window's place when it closes or hides, the way it was left. A place the file holds
// already is not written again: closing then costs no write and no wait for the disk.
class PlaceKeeper : public QObject {
  public:
    // Parented to the window, so it is deleted along with it.
    PlaceKeeper(QWidget* window, QString name) : QObject(window), m_name(std::move(name)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
            auto* window = static_cast<QWidget*>(watched);
            // A close of a window that is already hidden is not stored; a hide always is.
            if (window->isVisible() || event->type() == QEvent::Hide) {
                if (auto settings = openSettings()) {
                    const QByteArray geometry = window->saveGeometry();
                    if (settings->value(geometryKey(m_name)).toByteArray() != geometry) {
                        settings->setValue(geometryKey(m_name), geometry);
                    }
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QString m_name;
};

}  // namespace

void setWindowSettingsFile(const std::filesystem::path& file) {
    settingsFile() = file;
}

void keepWindowPlace(QWidget* window, const QString& name, const QWidget* over) {
    if (!window) return;
    bool restored = false;
    if (auto settings = openSettings()) {
        const QByteArray geometry = settings->value(geometryKey(name)).toByteArray();
        restored = !geometry.isEmpty() && window->restoreGeometry(geometry);
    }
    if (!restored && over && over != window) {
        // Moves the window so the two centres meet: over centred at (500, 400) and a 200×100
        // window, whose rect centre is (99, 49), give a top-left of (401, 351).
        window->move(over->frameGeometry().center() - window->rect().center());
    }
    new PlaceKeeper(window, name);
}

bool confirmationsInStatusBarOnly() {
    auto settings = openSettings();
    return settings && settings->value("messages/confirmations_in_status_bar_only", false).toBool();
}

void setConfirmationsInStatusBarOnly(bool on) {
    if (auto settings = openSettings()) {
        settings->setValue("messages/confirmations_in_status_bar_only", on);
    }
}

}  // namespace wf
