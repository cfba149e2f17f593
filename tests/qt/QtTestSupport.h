#pragma once

// The one QApplication of a widget test program, made on first use.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace velmaris {
namespace testing {

inline QApplication* qtApplication()
{
    if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "velmaris_qt_tests";
    static char* argv[] = {name, nullptr};
    // Lives until the program ends; widgets of the tests are gone by then.
    return new QApplication(argc, argv);
}

// Runs the GUI event loop until the condition holds or the time is up;
// returns the condition.
inline bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testing
} // namespace velmaris
