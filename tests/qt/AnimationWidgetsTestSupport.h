#pragma once

// Shared by the animation widget tests: the application object, a scene
// whose player runs on the scene thread, a check that the scene lock is
// free, and a driver that answers modal dialogs and message boxes.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace testing {

// One QApplication for the whole program, made on first use (on the test
// thread, which is the main thread) and kept to the end.
inline QApplication* qtApplication()
{
    if (QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the event loop until done() holds or the time is up.
template <typename Predicate>
bool processUntil(Predicate done, int millis = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether another thread can take the scene lock within the time: false
// while this thread (or any) holds it. The helper thread is detached, so a
// lock held by the caller cannot block the caller; it finishes once the
// lock is released.
inline bool sceneLockIsFree(const boost::shared_ptr<scene::SceneManager>& scene, int millis = 2000)
{
    auto taken = std::make_shared<std::atomic<bool>>(false);
    std::thread([scene, taken] {
        scene->lockScene();
        scene->unlockScene();
        *taken = true;
    }).detach();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!*taken) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Answers the modal dialogs and message boxes a test opens, in order, from a
// timer that runs inside their event loops. A modal window nobody expected is
// rejected and counted, so a test never waits for a person.
class ModalDriver {
public:
    typedef std::function<void(QWidget*)> Answer;

    ModalDriver() : timer(new QTimer())
    {
        timer->setInterval(5);
        QObject::connect(timer.get(), &QTimer::timeout, [this] { poll(); });
        timer->start();
    }

    void expect(Answer answer) { answers.push_back(std::move(answer)); }
    int unexpected() const { return unexpectedCount; }
    int pending() const { return static_cast<int>(answers.size()); }
    // The last modal window answered; empty once it is destroyed.
    QPointer<QWidget> lastModal;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled)
            return;
        handled = modal;
        lastModal = modal;
        if (answers.empty()) {
            ++unexpectedCount;
            if (QDialog* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        Answer answer = std::move(answers.front());
        answers.pop_front();
        answer(modal);
    }

    std::unique_ptr<QTimer> timer;
    std::deque<Answer> answers;
    QPointer<QWidget> handled;
    int unexpectedCount = 0;
};

// A scene whose player runs on the scene thread, with a few nodes.
inline boost::shared_ptr<scene::SceneManager> sceneWithPlayer()
{
    auto scene = boost::make_shared<scene::SceneManager>();
    scene->setAnimationsLibrary(std::vector<boost::shared_ptr<scene::Animation>>());
    return scene;
}

inline QImage paint(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

inline bool isDark(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace testing
} // namespace velmaris
