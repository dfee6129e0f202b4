// Dialogs that a worker thread may use: each message or question is shown by the window thread
// while the worker waits for the answer. When the worker is asked to stop (the program is
// ending), the wait ends at once with the answer of a closed box.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/dialogs.h"
#include "platform/qt/windowworker.h"

namespace wf {

// Forwards each call to m_target through shownByWindowThread, so the real box always opens on the
// window thread, whichever thread calls.
class GuiThreadDialogs : public Dialogs {
  public:
    // m_target is held and captured by reference, so it must outlive this object and every call
    // still queued for the window thread.
    GuiThreadDialogs(Dialogs& target, std::stop_token stop)
        : m_target(target), m_stop(std::move(stop)) {}

    void message(std::string_view text, std::string_view title, Icon icon) override {
        // message and confirm have no result; their lambdas return true only to fit the template,
        // and the true returned on a stop is dropped.
        shownByWindowThread<bool>(
            [&target = m_target, text = std::string(text), title = std::string(title), icon] {
                target.message(text, title, icon);
                return true;
            },
            true);
    }
    void confirm(std::string_view text) override {
        shownByWindowThread<bool>(
            [&target = m_target, text = std::string(text)] {
                target.confirm(text);
                return true;
            },
            true);
    }
    DialogButton ask(std::string_view text, std::string_view title, DialogButtons buttons,
                     std::optional<Icon> icon) override {
        // The answer on a stop is what closing the box would give: Ok for a lone Ok, No for
        // Yes/No, Cancel for OkCancel and YesNoCancel, the same choice QtDialogs::ask makes.
        DialogButton closed = buttons == DialogButtons::Ok      ? DialogButton::Ok
                              : buttons == DialogButtons::YesNo ? DialogButton::No
                                                                : DialogButton::Cancel;
        return shownByWindowThread<DialogButton>(
            [&target = m_target, text = std::string(text), title = std::string(title), buttons,
             icon] { return target.ask(text, title, buttons, icon); },
            closed);
    }
    std::optional<std::string> input(std::string_view prompt, std::string_view title,
                                     std::string_view initial) override {
        return shownByWindowThread<std::optional<std::string>>(
            [&target = m_target, prompt = std::string(prompt), title = std::string(title),
             initial = std::string(initial)] { return target.input(prompt, title, initial); },
            std::nullopt);
    }
    std::optional<std::filesystem::path> openFile(std::string_view title,
                                                  std::string_view filter) override {
        return shownByWindowThread<std::optional<std::filesystem::path>>(
            [&target = m_target, title = std::string(title), filter = std::string(filter)] {
                return target.openFile(title, filter);
            },
            std::nullopt);
    }
    std::optional<std::filesystem::path> saveFile(std::string_view title, std::string_view filter,
                                                  std::string_view suggested) override {
        return shownByWindowThread<std::optional<std::filesystem::path>>(
            [&target = m_target, title = std::string(title), filter = std::string(filter),
             suggested = std::string(suggested)] {
                return target.saveFile(title, filter, suggested);
            },
            std::nullopt);
    }

  private:
    template <typename R>
    R shownByWindowThread(std::function<R()> show, R whenStopped) {
        QCoreApplication* app = QCoreApplication::instance();
        // On the window thread, or before an application exists, the box is shown directly;
        // posting and waiting there would block the only thread that could run it.
        if (!app || QThread::currentThread() == app->thread()) return show();
        // Shared with the queued call, which may run after this wait has given up.
        struct Answer {
            std::mutex mutex;
            std::condition_variable_any ready;
            std::optional<R> value;
            bool abandoned = false;
        };
        // Held by shared_ptr, so the queued call keeps the answer alive after this function has
        // returned on a stop.
        auto answer = std::make_shared<Answer>();
        postToWindowThread([answer, show = std::move(show)] {
            {
                std::lock_guard lock(answer->mutex);
                if (answer->abandoned) return;  // nobody waits for this box any more
            }
            // Run outside the lock: otherwise a stopped worker, which must relock the mutex to
            // leave its wait, would be held until the box closed. A stop arriving after the check
            // still shows the box, and its stored answer goes unread.
            R value = show();
            std::lock_guard lock(answer->mutex);
            answer->value = std::move(value);
            answer->ready.notify_all();
        });
        std::unique_lock lock(answer->mutex);
        // The wait returns false only when a stop is requested while the predicate is still false.
        // The predicate is tested under the lock, so an answer stored just before the stop is
        // still returned.
        if (!answer->ready.wait(lock, m_stop, [&] { return answer->value.has_value(); })) {
            // Set while the lock is still held, so a queued call that has not yet started sees it
            // and shows nothing.
            answer->abandoned = true;
            return whenStopped;
        }
        return std::move(*answer->value);
    }

    Dialogs& m_target;
    // A stop requested on the matching source ends every wait at once.
    std::stop_token m_stop;
};

}  // namespace wf
