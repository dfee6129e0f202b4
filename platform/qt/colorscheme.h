// Light or dark, as the desktop asks: the settings portal's org.freedesktop.appearance
// color-scheme, else GNOME's color-scheme, else KDE's window colour. Dark gets a dark Fusion
// palette; every colour of Wordfern's own comes from the palette, so it follows.
#pragma once

#include <QObject>
#include <optional>

namespace wf {

enum class ColorScheme { Light, Dark };

// WORDFERN_COLOR_SCHEME=dark or light decides over the desktop (screenshots, a learner's wish).
std::optional<ColorScheme> colorSchemeFromEnvironment();
// GNOME's "prefer-dark" and KDE's dark window background, read without the portal; nothing
// when neither says. Without a session bus there is no GNOME session whose settings could
// matter, and its settings library would start a bus through dbus-launch and wait for it: then
// only KDE's file is read.
std::optional<ColorScheme> colorSchemeFromDesktopFiles(bool sessionBus = true);

void applyColorScheme(ColorScheme scheme);

// Applies the desktop's scheme and follows the portal's changes while the program runs. The
// portal is asked without waiting: the windows show at once and turn dark when it answers.
class ColorSchemeFollower : public QObject {
    Q_OBJECT
  public:
    explicit ColorSchemeFollower(QObject* parent = nullptr);

  private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QVariant& value);

  private:
    void askPortal();
    bool m_fixed = false;  // chosen by the environment
};

}  // namespace wf
