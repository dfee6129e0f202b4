/*
 * Runs a helper through GIO's subprocess launcher, reads its standard output to the end and
 * reports how it ended. The calling thread blocks in subprocess_communicate. A watchdog thread and
 * a stop callback share one GCancellable, and cancelling it ends that call. When the call fails or
 * is cancelled, the child is killed and waited for. A done flag guarded by a mutex tells the
 * watchdog that the output arrived, so it exits without cancelling.
 */
#include "platform/process.h"

#include "platform/gioapi.h"


#include <condition_variable>
#include <mutex>
#include <thread>

namespace wf {

ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         std::stop_token stop, std::chrono::milliseconds timeout) {
    ProcessResult result;
    // Nothing is started, so started stays false.
    if (stop.stop_requested()) return result;
    const libgio::Functions* g = libgio::functions();
    // GIO could not be loaded; the result says only "not started", and the caller reports it.
    if (!g) return result;
    // Standard input is /dev/null: a helper never waits for the user.
    GSubprocessLauncher* launcher = g->subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    for (const auto& [name, value] : environment) {
        g->subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    }
    // argv points into programText and arguments, which outlive the spawn; spawnv needs the list
    // closed by nullptr.
    std::vector<const gchar*> argv;
    const std::string programText = program.string();
    argv.push_back(programText.c_str());
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GSubprocess* process = g->subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
    g->object_unref(launcher);
    if (!process) return result;
    result.started = true;

    // Both a stop request and the time-out cancel the wait for the output.
    GCancellable* cancellable = g->cancellable_new();
    std::mutex mutex;
    std::condition_variable_any finished;
    bool done = false;
    // wait_for returns once done is true, the timeout has passed or request_stop is called. It
    // cancels only when done is still false, which is the time-out case, because request_stop
    // comes after done is set.
    std::jthread watchdog([&](std::stop_token ownStop) {
        std::unique_lock lock(mutex);
        finished.wait_for(lock, ownStop, timeout, [&] { return done; });
        if (!done) g->cancellable_cancel(cancellable);
    });
    // If stop was already requested, std::stop_callback runs at once in this thread, so
    // communicate starts with a cancelled cancellable and returns false.
    std::stop_callback onStop(stop, [&] { g->cancellable_cancel(cancellable); });

    GBytes* output = nullptr;
    const gboolean communicated =
        g->subprocess_communicate(process, nullptr, cancellable, &output, nullptr, nullptr);
    {
        // Setting done under the mutex keeps the watchdog's predicate check and its wait from
        // missing the change.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    // request_stop wakes the watchdog even if notify_all came before it began to wait. The join
    // must finish before the cancellable it uses by reference is released.
    watchdog.request_stop();
    watchdog.join();

    if (communicated) {
        // communicate returns at the end of output, which can come before the child has exited;
        // waiting reaps it so that its exit state can be read.
        g->subprocess_wait(process, nullptr, nullptr);
        result.exited = g->subprocess_get_if_exited(process);
        if (result.exited) result.exitStatus = g->subprocess_get_exit_status(process);
        if (output) {
            gsize size = 0;
            const void* data = g_bytes_get_data(output, &size);
            // The bytes are copied into the result before the GBytes is released below.
            if (data) result.output.assign(static_cast<const char*>(data), size);
        }
    } else {
        // On cancellation or error the child is killed and then reaped, so no zombie is left, and
        // any partial output is dropped.
        g->subprocess_force_exit(process);
        g->subprocess_wait(process, nullptr, nullptr);
    }
    if (output) g_bytes_unref(output);
    g->object_unref(cancellable);
    g->object_unref(process);
    return result;
}

}  // namespace wf
