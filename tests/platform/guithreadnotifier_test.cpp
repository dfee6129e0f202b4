/*
 * Checks that GuiThreadNotifier hands each message to the notifier it wraps on the application's
 * main thread, whether notify is called there or from a worker thread.
 */
#include "platform/qt/guithreadnotifier.h"

#include <QtTest>
#include <thread>

namespace wf {

class GuiThreadNotifierTest : public QObject {
    Q_OBJECT

    // A message box may only be opened by the window thread.
    class ThreadCheckingNotifier : public RecordingNotifier {
      public:
        using Notifier::notify;
        // Records for each call whether it runs on qApp's thread, then passes the message on to be
        // recorded.
        void notify(std::string_view text, std::string_view title, Icon icon) override {
            onWindowThread.push_back(QThread::currentThread() == qApp->thread());
            RecordingNotifier::notify(text, title, icon);
        }
        std::vector<bool> onWindowThread;
    };

  private slots:
    void workersAreToldOnTheWindowThread() {
        ThreadCheckingNotifier shown;
        GuiThreadNotifier notifier(shown);
        notifier.notify("直接", Icon::Information);
        // The worker is joined, yet its message may arrive only once the event loop runs, so
        // QTRY_COMPARE waits while processing events.
        std::thread([&] { notifier.notify("来自工作线程", "标题", Icon::Error); }).join();
        QTRY_COMPARE(shown.messages().size(), std::size_t{2});
        QCOMPARE(shown.messages()[1].text, std::string("来自工作线程"));
        QCOMPARE(shown.messages()[1].title, std::string("标题"));
        // Both the direct call and the worker's reached the wrapped notifier on the main thread.
        QCOMPARE(shown.onWindowThread, (std::vector<bool>{true, true}));
    }
};

}  // namespace wf

QTEST_MAIN(wf::GuiThreadNotifierTest)
#include "guithreadnotifier_test.moc"
