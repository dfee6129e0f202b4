// The wordfern program as a user starts it: printing options, the single-instance guard and a
// crashed first instance.
#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <map>

#include "tests/support/testsupport.h"

namespace wf {

class StartupTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_dir;

    // Each test gets its own shared temporary folder and its own private runtime folder, so
    // nothing else running on the machine takes part.
    std::filesystem::path sharedTemp() const { return m_dir / "tmp"; }
    std::filesystem::path runtime() const { return m_dir / "run"; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", QString::fromStdString(sharedTemp().string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("WORDFERN_HOME");
        return env;
    }
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QProcessEnvironment& env) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(WF_WORDFERN_EXE, arguments);
        if (!process->waitForStarted(20000)) qFatal("wordfern did not start");
        return process;
    }
    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        return start(arguments, environment());
    }
    QStringList home() const {
        return {"--home", QString::fromStdString((m_dir / "home").string())};
    }
    // The guard listens once the first instance is up.
    static bool answers(const std::filesystem::path& socket) {
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(socket.string()));
        bool connected = probe.waitForConnected(1000);
        if (connected) {
            probe.write("probe\n");
            probe.waitForBytesWritten(1000);
        }
        return connected;
    }
    bool guardAnswers() { return answers(runtime() / "Wordfern_english"); }
    static void stop(QProcess& process) {
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
    }

  private slots:
    void init() {
        namespace fs = std::filesystem;
        m_dir = test::makeTempDir("wordfern-startup-");
        fs::create_directories(sharedTemp());
        fs::permissions(sharedTemp(), fs::perms::all | fs::perms::sticky_bit);
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }
    void cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void versionAndHelpPrintAndExitBeforeAnyWindow() {
        for (const char* option : {"--version", "--help"}) {
            QProcess process;
            process.setProcessEnvironment(environment());
            process.start(WF_WORDFERN_EXE, {option});
            QVERIFY(process.waitForFinished(30000));
            QCOMPARE(process.exitCode(), 0);
            const QString out = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(out.startsWith(option == std::string("--version") ? "wordfern "
                                                                       : "Usage: wordfern"),
                     qPrintable(out));
        }
        // Printing does not take the guard.
        QVERIFY(!guardAnswers());
    }

    void secondStartEndsWhileTheFirstRuns() {
        auto first = start(home());
        QTRY_VERIFY_WITH_TIMEOUT(guardAnswers(), 30000);

        auto second = start(home());
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(30000));
    }

    // A stop request (the updater's, the session's end) ends the program the way closing it
    // does: the windows go in order and the guard gives its name back.
    void aStopRequestEndsTheProgramInOrder() {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            auto program = start(home());
            QTRY_VERIFY_WITH_TIMEOUT(guardAnswers(), 30000);
            ::kill(static_cast<pid_t>(program->processId()), signal);
            QVERIFY(program->waitForFinished(30000));
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(program->exitCode(), 0);
            QVERIFY(!std::filesystem::exists(runtime() / "Wordfern_english"));
        }
    }

    void aProgramFolderWithoutDataGetsTheShippedDataAndDocuments() {
        // An installed copy: the program with its shipped data/ beside it.
        const auto bin = m_dir / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(WF_WORDFERN_EXE, bin / "wordfern");
        test::writeBytes(bin / "data" / "word class.dat", "n.---名词");
        test::writeBytes(bin / "说明.txt", "manual");
        test::writeBytes(m_dir / "home" / "sc.ini", "");

        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(QString::fromStdString((bin / "wordfern").string()), home());
        QVERIFY(program.waitForStarted(20000));
        // The copy lands in one rename once the guard is taken.
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(test::readBytes(m_dir / "home" / "data" / "word class.dat")),
            QString("n.---名词"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(test::readBytes(m_dir / "home" / "说明.txt")), QString("manual"),
            30000);
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
    }

    // A program folder filled by an earlier version gets the corrected shipped files; what the
    // user changed or added, school/ and sc.ini stay as they are.
    void aNewerShippedVersionReachesAFilledProgramFolder() {
        auto sha = [](std::string_view bytes) {
            return QCryptographicHash::hash(QByteArrayView(bytes.data(), bytes.size()),
                                            QCryptographicHash::Sha256)
                .toHex()
                .toStdString();
        };
        const auto bin = m_dir / "bin";
        const auto data = m_dir / "home" / "data";
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(WF_WORDFERN_EXE, bin / "wordfern");
        // Shipped now: version 2.
        const std::map<std::string, std::string> shipped = {
            {"data/word class.dat", "n.---名词\r\nv.---动词"},
            {"data/address.dat", "new lists"},
            {"data/tt.dat", "apple---苹果"},
            {"data/music/later.mp3", "music"},
            {"说明.txt", "manual 2"},
        };
        std::string manifest = "version 2\n";
        for (const auto& [path, bytes] : shipped) {
            test::writeBytes(bin / path, bytes);
            manifest += sha(bytes) + "  " + path + "\n";
        }
        manifest += "earlier " + sha("apple---苹果 v0") + "  data/tt.dat\n";
        test::writeBytes(bin / "data" / "manifest.sha256", manifest);
        // The program folder as version 1 left it, then used.
        test::writeBytes(data / "manifest.sha256", "version 1\n" + sha("n.---名词") +
                                                       "  data/word class.dat\n" +
                                                       sha("old lists") + "  data/address.dat\n" +
                                                       sha("manual 1") + "  说明.txt\n");
        test::writeBytes(data / "word class.dat", "n.---名词");  // as shipped in 1
        test::writeBytes(data / "address.dat", "我的词库---http://example.org/?p=");  // edited
        test::writeBytes(data / "tt.dat", "apple---苹果 v0");  // as shipped before 1
        test::writeBytes(data / "mine.dat", "mine");           // the user's own
        test::writeBytes(m_dir / "home" / "说明.txt", "manual 1");
        test::writeBytes(m_dir / "home" / "sc.ini", "[settings]\r\n");
        test::writeBytes(m_dir / "home" / "school" / "cet4" / "unit1" / "unit1.xml", "x");

        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(QString::fromStdString((bin / "wordfern").string()), home());
        QVERIFY(program.waitForStarted(20000));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(test::readBytes(data / "manifest.sha256")),
                                  QString::fromStdString(manifest), 30000);
        for (const char* path :
             {"data/word class.dat", "data/tt.dat", "data/music/later.mp3", "说明.txt"}) {
            QCOMPARE(QString::fromStdString(test::readBytes(m_dir / "home" / path)),
                     QString::fromStdString(shipped.at(path)));
        }
        QCOMPARE(QString::fromStdString(test::readBytes(data / "address.dat")),
                 QString("我的词库---http://example.org/?p="));
        QCOMPARE(QString::fromStdString(test::readBytes(data / "mine.dat")), QString("mine"));
        QCOMPARE(QString::fromStdString(test::readBytes(m_dir / "home" / "sc.ini")),
                 QString("[settings]\r\n"));
        QVERIFY(
            std::filesystem::exists(m_dir / "home" / "school" / "cet4" / "unit1" / "unit1.xml"));
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
    }

    void aCrashedFirstInstanceDoesNotBlockTheNextStart() {
        auto crashed = start(home());
        QTRY_VERIFY_WITH_TIMEOUT(guardAnswers(), 30000);
        ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished(30000));
        QVERIFY(std::filesystem::exists(runtime() / "Wordfern_english"));  // left behind
        QVERIFY(!guardAnswers());

        auto next = start(home());
        QTRY_VERIFY_WITH_TIMEOUT(guardAnswers(), 30000);
        QCOMPARE(next->state(), QProcess::Running);
        auto later = start(home());
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 0);
        next->terminate();
        QVERIFY(next->waitForFinished(30000));
    }

    // Another user's Wordfern, or anyone who takes the name in the shared temporary folder
    // first, must not keep this user's Wordfern from starting.
    void theGuardIsPerUser() {
        // Someone else's server under the instance name in the shared temporary folder.
        QLocalServer squatter;
        QVERIFY(
            squatter.listen(QString::fromStdString((sharedTemp() / "Wordfern_english").string())));
        // Another user's running copy: same shared temporary folder, its own runtime folder.
        const auto otherRuntime = m_dir / "other-run";
        std::filesystem::create_directories(otherRuntime);
        std::filesystem::permissions(otherRuntime, std::filesystem::perms::owner_all);
        QProcessEnvironment otherEnv = environment();
        otherEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(otherRuntime.string()));
        auto other =
            start({"--home", QString::fromStdString((m_dir / "other").string())}, otherEnv);
        QTRY_VERIFY_WITH_TIMEOUT(answers(otherRuntime / "Wordfern_english"), 30000);

        auto ours = start(home());
        QTRY_VERIFY_WITH_TIMEOUT(guardAnswers(), 30000);
        QCOMPARE(ours->state(), QProcess::Running);
        QCOMPARE(other->state(), QProcess::Running);
        QVERIFY(!squatter.hasPendingConnections());
        // Our own second start still meets our first.
        auto second = start(home());
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(ours->state(), QProcess::Running);
        stop(*ours);
        stop(*other);
    }

    // Without $XDG_RUNTIME_DIR the guard lives in a folder of the user's own in the temporary
    // folder, made private; one that another user made, or that others may enter, is not used,
    // and Wordfern starts all the same.
    void withoutARuntimeFolderTheFallbackIsPrivate() {
        namespace fs = std::filesystem;
        const passwd* user = ::getpwuid(::getuid());
        QVERIFY(user);
        const fs::path fallback = sharedTemp() / (std::string("runtime-") + user->pw_name);
        QProcessEnvironment env = environment();
        env.remove("XDG_RUNTIME_DIR");

        auto first = start(home(), env);
        QTRY_VERIFY_WITH_TIMEOUT(answers(fallback / "Wordfern_english"), 30000);
        QCOMPARE(fs::status(fallback).permissions() & fs::perms::mask, fs::perms::owner_all);
        auto second = start(home(), env);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        stop(*first);

        struct Case {
            const char* what;
            fs::perms perms;
            bool otherOwner;
        };
        const Case cases[] = {
            {"open to others", fs::perms::owner_all | fs::perms::others_all, false},
            {"made by another user", fs::perms::owner_all, true},
        };
        for (const Case& c : cases) {
            fs::remove_all(fallback);
            fs::create_directory(fallback);
            fs::permissions(fallback, c.perms);
            if (c.otherOwner) {
                if (::getuid() != 0) {
                    qInfo("skipped \"%s\": only root can give a folder to another user", c.what);
                    continue;
                }
                const passwd* nobody = ::getpwnam("nobody");
                QVERIFY(nobody);
                QCOMPARE(::chown(fallback.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
            QLocalServer planted;  // what the folder's maker left there
            QVERIFY(
                planted.listen(QString::fromStdString((fallback / "Wordfern_english").string())));
            auto program = start(home(), env);
            QVERIFY2(!program->waitForFinished(3000), c.what);  // still running: not kept out
            QVERIFY2(!planted.hasPendingConnections(), c.what);
            stop(*program);
        }
    }
};

}  // namespace wf

QTEST_GUILESS_MAIN(wf::StartupTest)
#include "startup_test.moc"
