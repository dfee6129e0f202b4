// One thread that runs jobs in the order they were posted: speech engines that are one global,
// non-reentrant instance per process are only ever called from such a thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wf {

class EngineThread {
  public:
    // Runs the job on the thread and returns at once.
    void post(std::function<void()> job);
    // Runs the job on the thread and waits for it.
    void run(std::function<void()> job);

  private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread;
};

}  // namespace wf
