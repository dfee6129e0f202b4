// For the programs behind scripts/screenshot*: wait until a window shows what the picture
// wants, and save the picture.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace wf::test {

// Lets the event loop run until ready() holds (10 s at most), then a little longer for the
// paint; returns whether it held.
inline bool settle(const std::function<bool()>& ready = [] { return true; }) {
    QElapsedTimer timer;
    timer.start();
    while (!ready() && timer.elapsed() < 10000) QTest::qWait(20);
    QTest::qWait(300);
    return ready();
}

inline bool saveScreenshot(QWidget* window, const std::filesystem::path& file) {
    const bool ok = window->grab().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.string().c_str());
    return ok;
}

}  // namespace wf::test
