// A Notifier that any thread may call: messages from workers are shown by the window thread,
// which alone may open a message box.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <string>

#include "platform/notifier.h"
#include "platform/qt/windowworker.h"

namespace wf {

class GuiThreadNotifier : public Notifier {
  public:
    explicit GuiThreadNotifier(Notifier& target) : m_target(target) {}

    using Notifier::notify;
    void notify(std::string_view text, std::string_view title, Icon icon) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            m_target.notify(text, title, icon);
            return;
        }
        postToWindowThread(
            [&target = m_target, text = std::string(text), title = std::string(title), icon] {
                target.notify(text, title, icon);
            });
    }

    void confirm(std::string_view text) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            m_target.confirm(text);
            return;
        }
        postToWindowThread([&target = m_target, text = std::string(text)] { target.confirm(text); });
    }

  private:
    Notifier& m_target;
};

}  // namespace wf
