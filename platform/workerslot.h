// One background job at a time. Starting a job asks the running one to stop and does not wait
// for it, so the window never blocks on a transfer it no longer needs; the slot waits for every
// job it started when it is destroyed. Used from one thread (the window's).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace wf {

class WorkerSlot {
  public:
    WorkerSlot() = default;
    ~WorkerSlot() { stopAndWait(); }
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    void start(std::function<void(std::stop_token)> job) {
        stop();
        prune();
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_jobs.push_back({std::jthread([job = std::move(job), done](std::stop_token stop) {
                              job(stop);
                              done->store(true);
                          }),
                          done});
    }
    // Asks the running job to stop.
    void stop() {
        if (!m_jobs.empty()) m_jobs.back().thread.request_stop();
    }
    void stopAndWait() {
        for (Job& job : m_jobs) job.thread.request_stop();
        m_jobs.clear();  // joins
    }
    // Waits for every job to end by itself.
    void wait() {
        for (Job& job : m_jobs) {
            if (job.thread.joinable()) job.thread.join();
        }
        m_jobs.clear();
    }
    bool busy() const {
        for (const Job& job : m_jobs) {
            if (!job.done->load()) return true;
        }
        return false;
    }
    // Gives every job's thread away, stop unrequested: for work that outlives its window. The
    // taker stops and joins them.
    std::vector<std::jthread> release() {
        std::vector<std::jthread> threads;
        for (Job& job : m_jobs) threads.push_back(std::move(job.thread));
        m_jobs.clear();
        return threads;
    }

  private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Jobs that ended are joined at once; the others keep their thread until they end.
    void prune() {
        std::erase_if(m_jobs, [](const Job& job) { return job.done->load(); });
    }

    std::vector<Job> m_jobs;
};

}  // namespace wf
