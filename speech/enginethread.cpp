/*
 * Runs posted jobs one by one, in post order, on a single thread that the first post starts; run()
 * is post() plus a wait for that job's end.
 */
#include "speech/enginethread.h"

#include <future>

namespace wf {

void EngineThread::post(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    // Started under the same lock as the queue, so two first posts cannot start two threads.
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_jobs.push_back(std::move(job));
    m_wake.notify_one();
}

void EngineThread::run(std::function<void()> job) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // The job captures this frame by reference, which holds only because done.wait() keeps the
    // frame alive until set_value.
    post([&] {
        job();
        finished.set_value();
    });
    done.wait();
}

void EngineThread::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A failed job must not end the thread every later call waits on.
        }
    }
}

}  // namespace wf
