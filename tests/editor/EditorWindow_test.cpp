/*
 * Drives the PLY loader and an editor window through opening and saving files, and checks the
 * scene, the message box and the widgets afterwards. One table of refused files feeds the loader
 * tests, and its first row also feeds the window test, so both have to report the same reason
 * text. The loader tests hold the scene lock around the load and stop the scene once it is
 * released. The window tests need the application object before they build a window, and wait for
 * results by running the event loop until a condition holds. The save test uses real threads and a
 * FIFO, because what it checks is who blocks whom.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "EditorWindow.h"
#include "PlyLoad.h"
#include "qt/QtFXMaterial.h"
#include "qt/QtView.h"
#include "support/QtTestSupport.h"

using namespace velmaris;

namespace {

const QString octahedron = VELMARIS_EXAMPLES_DATA "/octahedron.ply";
const QString torusKnot = VELMARIS_EXAMPLES_DATA "/torus_knot.ply";

QApplication* application()
{
    // Qt takes this attribute into account when the application object is built, so it is set only
    // while no instance exists.
    if (!QCoreApplication::instance())
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return velmaris::testing::qtApplication();
}

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // reader gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Shown and drawn: the view has its engine window and the scene is attached.
bool showAndDraw(editor::EditorWindow& window)
{
    int frames = 0;
    // Disconnected with the counter, when this returns.
    QObject counting;
    QObject::connect(window.getView(), &QOpenGLWidget::frameSwapped, &counting, [&frames]() { ++frames; });
    window.show();
    // update() only schedules a repaint, so each poll asks for another until three buffer swaps
    // have been counted.
    return velmaris::testing::processEventsUntil([&]() {
        if (frames < 3)
            window.getView()->update();
        return frames >= 3;
    });
}

struct RefusedFile {
    const char* name;
    const char* text; // nullptr: no file at all
    const char* reason;
};

// The binary row declares no vertices, so its format line alone has to cause the refusal. In the
// face row three vertices allow the indices 0 to 2, and the line "3 0 1 7" lists three indices of
// which 7 is out of range.
const RefusedFile refusedFiles[] = {
    {"binary.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 0\nend_header\n",
     "[ERROR] Could not load Ply. No support for binary ply."},
    {"face.ply",
     "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
     "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
     "[ERROR] Could not load Ply. A face index is not the index of a vertex read."},
    {"absent.ply", nullptr, "[ERROR] Could not load Ply. File I/O error."},
};

} // namespace

TEST(EditorLoad, RefusedFileGivesTheReadersLogLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const RefusedFile& file : refusedFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = file.text ? writeFile(dir, file.name, file.text)
                                           : dir.filePath(file.name).toStdString();
        auto scene = boost::make_shared<scene::SceneManager>(boost::shared_ptr<core::event::EventManager>());
        // The old text shows whether the loader really sets the reason: left untouched, it would
        // fail the comparison below.
        std::string reason = "stale";
        scene->lockScene();
        EXPECT_FALSE(editor::loadPlyScene(path, scene, reason));
        scene->unlockScene();
        EXPECT_EQ(reason, file.reason);
        scene->stop();
    }
}

TEST(EditorLoad, AcceptedFileGivesNoReason)
{
    auto scene = boost::make_shared<scene::SceneManager>(boost::shared_ptr<core::event::EventManager>());
    // Success has to clear the string, not merely leave it alone.
    std::string reason = "stale";
    scene->lockScene();
    EXPECT_TRUE(editor::loadPlyScene(octahedron.toStdString(), scene, reason));
    scene->unlockScene();
    EXPECT_EQ(reason, "");
    scene->stop();
}

TEST(EditorWindow, RefusedOpenSaysWhyInTheMessageBox)
{
    application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RefusedFile& file = refusedFiles[0];
    const QString path = QString::fromStdString(writeFile(dir, file.name, file.text));
    editor::EditorWindow window;

    QString reason;
    // Nothing is set up here to close a message box, so this call has to return without one and
    // hand the reason over through the pointer.
    EXPECT_FALSE(window.openFile(path, false, &reason));
    EXPECT_EQ(reason.toStdString(), file.reason);

    QString shown;
    // The box runs its own event loop inside openFile, so the test cannot act after the call. The
    // zero timer fires in that loop, copies the text and rejects the box, which lets openFile
    // return. If no message box is active then, the text stays empty and the checks below fail.
    QTimer::singleShot(0, [&shown]() {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->reject();
        }
    });
    EXPECT_FALSE(window.openFile(path, true));
    EXPECT_TRUE(shown.contains(QString("Could not read %1.").arg(path))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(file.reason)) << shown.toStdString();
}

TEST(EditorWindow, OpeningAFileGivesEveryWidgetTheNewScene)
{
    application();
    editor::EditorWindow window;
    ASSERT_TRUE(window.openFile(octahedron, false));
    ASSERT_TRUE(showAndDraw(window));

    // The effect editor shows a material of the first scene.
    QLabel* title = window.getEffectEditor()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    const QString nothingShown = title->text();
    window.getView()->getEventManager()->triggerEvent("MaterialSelected", "defaultMaterial");
    ASSERT_TRUE(velmaris::testing::processEventsUntil([&]() {
        // The label is looked up again on each poll, so the wait also works if the editor replaces
        // its label instead of changing the text.
        QLabel* shown = window.getEffectEditor()->findChild<QLabel*>();
        return shown && shown->text() != nothingShown;
    }));

    // A weak pointer, so that the test itself does not keep the first scene alive; it expires when
    // the last owner lets go.
    boost::weak_ptr<scene::SceneManager> first = window.getScene();
    ASSERT_TRUE(window.openFile(torusKnot, false));
    EXPECT_TRUE(velmaris::testing::processEventsUntil([&]() {
        window.getView()->update();
        return first.expired();
    })) << "a widget still holds the scene opened first";
    QLabel* shown = window.getEffectEditor()->findChild<QLabel*>();
    ASSERT_NE(shown, nullptr);
    // The text has to be back to what it was before the selection, since the material shown
    // belonged to the first scene.
    EXPECT_EQ(shown->text().toStdString(), nothingShown.toStdString());
}

TEST(EditorWindow, SaveOntoAFifoLeavesTheSceneLockFree)
{
    application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("save.ply").toStdString();
    // Opening a FIFO for writing blocks until somebody opens it for reading, which holds the save
    // at that point for as long as the test needs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    editor::EditorWindow window;
    ASSERT_TRUE(window.openFile(octahedron, false));
    const boost::shared_ptr<scene::SceneManager> scene = window.getScene();

    std::atomic<bool> saved{false};
    std::thread save([&]() {
        window.saveFile(QString::fromStdString(fifo));
        saved = true;
    });
    // The save is waiting in the open of the FIFO (or has refused it).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<bool> locked{false};
    std::thread lock([&]() {
        scene->lockScene();
        locked = true;
        scene->unlockScene();
    });
    // The wait is bounded, so a lock that is never released gives a failed check instead of a
    // hanging test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!locked && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // This must not end the test early: the save still has to be let go and both threads joined,
    // because destroying a joinable std::thread terminates the process.
    EXPECT_TRUE(locked) << "the save holds the scene lock while it opens the file";

    // A reader lets a save that waits go on, and takes what it writes.
    while (!saved) {
        // With O_NONBLOCK the reading end opens at once, even without a writer.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) {
            char buffer[4096];
            while (!saved) {
                // Zero means no writer has the FIFO open and a negative result can mean no data
                // yet; both are answered by a short sleep and another try.
                if (::read(reader, buffer, sizeof buffer) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(reader);
        }
    }
    // The save is joined first, because a lock thread that is still waiting could only go on once
    // the save has finished.
    save.join();
    lock.join();
}
