#include "platform/qt/windowworker.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wf {

enum class Then { Nothing, NewerJob, Cancel, RequestStop, HandOver };

}  // namespace wf

Q_DECLARE_METATYPE(wf::Then)

namespace wf {

class WindowWorkerTest : public QObject {
    Q_OBJECT

    static bool onWindowThread() { return QThread::currentThread() == qApp->thread(); }

  private slots:
    // What becomes of a running job's result when the window does something else meanwhile.
    void theRunningJobsResult_data() {
        QTest::addColumn<Then>("then");
        QTest::addColumn<QStringList>("delivered");
        QTest::addColumn<bool>("askedToStop");
        QTest::newRow("left alone") << Then::Nothing << QStringList{"first"} << false;
        QTest::newRow("replaced") << Then::NewerJob << QStringList{"second"} << true;
        QTest::newRow("cancelled") << Then::Cancel << QStringList{} << true;
        QTest::newRow("asked to stop") << Then::RequestStop << QStringList{"first"} << true;
        QTest::newRow("handed over") << Then::HandOver << QStringList{} << false;
    }
    void theRunningJobsResult() {
        QFETCH(Then, then);
        QFETCH(QStringList, delivered);
        QFETCH(bool, askedToStop);
        QStringList shown;
        std::atomic<bool> stopSeen = false;
        std::promise<void> go;
        std::shared_future<void> released = go.get_future().share();
        std::vector<std::jthread> kept;
        {
            WindowWorker worker;
            worker.start(
                [&stopSeen, released](std::stop_token stop) {
                    released.wait();
                    stopSeen = stop.stop_requested();
                    return QString("first");
                },
                [&shown](QString result) { shown << result; });
            switch (then) {
                case Then::Nothing:
                    break;
                case Then::NewerJob:
                    worker.start([](std::stop_token) { return QString("second"); },
                                 [&shown](QString result) { shown << result; });
                    break;
                case Then::Cancel:
                    worker.cancel();
                    break;
                case Then::RequestStop:
                    worker.requestStop();
                    break;
                case Then::HandOver:
                    worker.handOver(
                        [&kept](std::jthread thread) { kept.push_back(std::move(thread)); });
                    QCOMPARE(kept.size(), std::size_t{1});
                    break;
            }
            go.set_value();
            worker.wait();
            for (std::jthread& thread : kept) thread.join();  // a handed-over job was not stopped
            // Every result has been posted by now: one turn of the loop delivers them all.
            QCoreApplication::processEvents();
            QCOMPARE(shown, delivered);
        }
        QCoreApplication::processEvents();
        QCOMPARE(shown, delivered);
        QCOMPARE(stopSeen.load(), askedToStop);
    }

    void resultsAndProgressArriveOnTheWindowThreadInOrder() {
        WindowWorker worker;
        std::vector<std::pair<std::string, bool>> seen;  // what, and whether on the window thread
        std::atomic<bool> jobOnWindowThread = true;
        worker.start(
            [&jobOnWindowThread](std::stop_token) {
                jobOnWindowThread = onWindowThread();
                return 3;
            },
            [&seen](int result) { seen.emplace_back(std::to_string(result), onWindowThread()); });
        worker.wait();
        QTRY_COMPARE(seen.size(), std::size_t{1});
        QVERIFY(!jobOnWindowThread);
        QCOMPARE(seen[0], std::make_pair(std::string("3"), true));

        seen.clear();
        worker.start(
            [&seen](std::stop_token, WindowWorker::ToWindow toWindow) {
                for (int step = 1; step <= 2; ++step) {
                    toWindow([&seen, step] {
                        seen.emplace_back("step " + std::to_string(step), onWindowThread());
                    });
                }
            },
            [&seen] { seen.emplace_back("done", onWindowThread()); });
        worker.wait();
        QTRY_COMPARE(seen.size(), std::size_t{3});
        QCOMPARE(seen, (std::vector<std::pair<std::string, bool>>{
                           {"step 1", true}, {"step 2", true}, {"done", true}}));
    }

    // A window closing while its job waits on a dead network: the job is told to stop, the window
    // waits only for it to notice, and nothing reaches the window afterwards, not even what the
    // job posted before the window went.
    void destroyingTheOwnerStopsTheJobAndDeliversNothing() {
        struct Window : QObject {
            WindowWorker worker;  // last, as in every window
        };
        auto window = std::make_unique<Window>();
        auto delivered = std::make_shared<std::atomic<int>>(0);
        std::atomic<bool> waiting = false;
        std::atomic<bool> stopSeen = false;
        window->worker.start(
            [&waiting, &stopSeen, delivered](std::stop_token stop,
                                             WindowWorker::ToWindow toWindow) {
                toWindow([delivered] { ++*delivered; });
                std::mutex mutex;
                std::condition_variable_any never;
                std::unique_lock lock(mutex);
                waiting = true;
                never.wait(lock, stop, [] { return false; });
                stopSeen = stop.stop_requested();
                return 1;
            },
            [delivered](int) { ++*delivered; });
        // No event loop turns meanwhile: the posted call is still queued when the window goes.
        while (!waiting) std::this_thread::yield();
        window.reset();
        QVERIFY(stopSeen.load());
        QTest::qWait(50);
        QCOMPARE(delivered->load(), 0);
    }

    // Work a core class runs on its own thread comes back by the same rules.
    void aDelivererHandsOverFromAnyThreadAndALaterOneReplacesIt() {
        WindowWorker worker;
        std::vector<std::pair<int, bool>> seen;
        auto record = [&seen](int value) { seen.emplace_back(value, onWindowThread()); };
        std::function<void(int)> first = worker.deliverer<int>(record);
        std::function<void(int)> second = worker.deliverer<int>(record);
        std::thread([&] {
            first(1);
            second(2);
        }).join();
        QTRY_COMPARE(seen.size(), std::size_t{1});
        QTest::qWait(20);
        QCOMPARE(seen, (std::vector<std::pair<int, bool>>{{2, true}}));
    }
};

}  // namespace wf

QTEST_MAIN(wf::WindowWorkerTest)
#include "windowworker_test.moc"
