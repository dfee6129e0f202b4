// How a window runs its background work. A job runs on a thread of its own with a stop token
// and returns its result by value; the result is handed to the window on the window thread,
// unless a newer job has replaced it or the window has gone. A job never touches a widget. A
// window declares its workers last, so they are stopped and joined before anything a job uses
// goes; a job that may wait on the network passes its stop token on, so closing never waits long.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/workerslot.h"

namespace wf {

// Runs call on the window thread, queued; dropped when there is no application (any more).
template <typename F>
void postToWindowThread(F call) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    }
}

class WindowWorker {
    // Touched on the window thread only: by start and cancel, and by the queued deliveries.
    struct State {
        unsigned generation = 0;
        bool gone = false;
    };

  public:
    // Hands a call to the window thread while a job runs (progress, a move of a game). Dropped,
    // like the job's result, once a newer job has started or the window has gone.
    class ToWindow {
      public:
        template <typename F>
        void operator()(F call) const {
            postToWindowThread(
                [state = m_state, generation = m_generation, call = std::move(call)]() mutable {
                    if (!state->gone && state->generation == generation) call();
                });
        }

      private:
        friend class WindowWorker;
        ToWindow(std::shared_ptr<State> state, unsigned generation)
            : m_state(std::move(state)), m_generation(generation) {}
        std::shared_ptr<State> m_state;
        unsigned m_generation;
    };

    WindowWorker() = default;
    ~WindowWorker() { m_state->gone = true; }  // then the slot asks the job to stop and joins it
    WindowWorker(const WindowWorker&) = delete;
    WindowWorker& operator=(const WindowWorker&) = delete;

    // job(stop) or job(stop, toWindow) runs on a new thread; a running job is asked to stop and
    // its result dropped. deliver(result) (deliver() for a job without one) runs on the window
    // thread.
    template <typename Job, typename Deliver>
    void start(Job job, Deliver deliver) {
        const ToWindow toWindow = next();
        m_slot.start([job = std::move(job), deliver = std::move(deliver),
                      toWindow](std::stop_token stop) mutable {
            using Result = decltype(run(job, stop, toWindow));
            if constexpr (std::is_void_v<Result>) {
                run(job, stop, toWindow);
                toWindow(std::move(deliver));
            } else {
                Result result = run(job, stop, toWindow);
                toWindow([deliver = std::move(deliver), result = std::move(result)]() mutable {
                    deliver(std::move(result));
                });
            }
        });
    }
    // A job whose only way back is toWindow, or that has nothing to tell.
    template <typename Job>
    void start(Job job) {
        const ToWindow toWindow = next();
        m_slot.start([job = std::move(job), toWindow](std::stop_token stop) mutable {
            run(job, stop, toWindow);
        });
    }

    // For work that a core class runs on a thread of its own: a function that any thread may
    // call with the result, delivered like a job's. Each call counts as a new job.
    template <typename T, typename Deliver>
    std::function<void(T)> deliverer(Deliver deliver) {
        const ToWindow toWindow = next();
        return [toWindow, deliver = std::move(deliver)](T value) {
            toWindow([deliver, value = std::move(value)]() mutable { deliver(std::move(value)); });
        };
    }

    // The running job is asked to stop and its result dropped.
    void cancel() {
        ++m_state->generation;
        m_slot.stop();
    }
    // The running job is asked to stop; what it returns is still delivered (a cancelled
    // transfer reports how it ended).
    void requestStop() { m_slot.stop(); }
    // Waits for every job to end; their results come with the next turn of the event loop.
    void wait() { m_slot.wait(); }
    bool busy() const { return m_slot.busy(); }

    // The window goes and its work goes on (a registration finishing its files): the threads go
    // to keep, which stops and joins them when the program ends. Nothing more is delivered.
    void handOver(const std::function<void(std::jthread)>& keep) {
        m_state->gone = true;
        for (std::jthread& thread : m_slot.release()) keep(std::move(thread));
    }

  private:
    ToWindow next() { return ToWindow(m_state, ++m_state->generation); }

    template <typename Job>
    static decltype(auto) run(Job& job, std::stop_token stop, const ToWindow& toWindow) {
        if constexpr (std::is_invocable_v<Job&, std::stop_token, ToWindow>) {
            return job(std::move(stop), toWindow);
        } else {
            return job(std::move(stop));
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    WorkerSlot m_slot;
};

}  // namespace wf
