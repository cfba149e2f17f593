// editor_monkey: the editor's main window under random input for a bounded
// time, in-process: clicks, drags, wheel turns, keys and context menus
// anywhere over the window, dock moves and window resizes, with the modal
// dialogs and menus these open answered or closed. Every action is written
// to standard output (and to --log) as it is done, so that a failure can be
// followed and replayed: the same seed gives the same choices.
//
//   editor_monkey [--seed N] [--seconds S] [--actions N] [--log FILE]
//                 [--only click,drag,wheel,key,menu,dock,resize,file,idle] [--dock-drags]
//
// Exits 0 when the time or the actions are used up and the window closes
// cleanly; 1 when the view stops drawing after an action that must redraw
// it, or no frame at all is drawn; a hang of the GUI thread aborts. Sanitizer
// reports end the run on their own.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "EditorWindow.h"
#include "qt/QtView.h"

namespace {

using Clock = std::chrono::steady_clock;

// The defaults give a run of 60 seconds with seed 1 and no bound on the actions. Time and actions
// may both be limited; whichever is reached first ends the run.
struct Options {
    std::uint32_t seed = 1;
    double seconds = 60;
    long actions = -1; // -1: as many as the time allows
    std::string log;
    // Action kinds on the main window to draw from; empty: all of them.
    std::vector<std::string> only;
    // Drags that start on a dock's title bar, on the tabs of tabbed docks or
    // on the separators between dock areas. Off by default: Qt's own dock
    // dragging loses layout items (24 bytes each, reported at exit), and
    // moving a tab of tabbed docks can crash inside Qt (QTabBar::moveTab into
    // the main window's layout).
    bool dockDrags = false;
};

// The files a file dialog is answered with: the bundled models, files the
// reader refuses, and what the editor saved.
QStringList prepareFiles(const QDir& dir)
{
    // The order matters for the first entry, which main opens at the start and which must
    // therefore be a model the editor can read.
    QStringList files;
    for (const char* model : {"octahedron.ply", "torus_knot.ply"}) {
        const QString target = dir.filePath(model);
        QFile::copy(QString(VELMARIS_EXAMPLES_DATA "/") + model, target);
        files << target;
    }
    // Each is refused for a reason of its own: a binary format, a face that names vertex 9 where
    // only three exist, and nine vertices announced with one line of data.
    const struct {
        const char* name;
        const char* text;
    } refused[] = {
        {"binary.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\nend_header\n"},
        {"face.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
                     "3 0 1 9\n"},
        {"short.ply", "ply\nformat ascii 1.0\nelement vertex 9\nproperty float x\nend_header\n1\n"},
    };
    for (const auto& file : refused) {
        const QString target = dir.filePath(file.name);
        std::ofstream(target.toStdString(), std::ios::binary) << file.text;
        files << target;
    }
    // Only names at first. They exist once a save dialog has been answered with them; an open
    // dialog may well pick one before that.
    files << dir.filePath("saved0.ply") << dir.filePath("saved1.ply");
    return files;
}

// Drives the window from its own GUI thread. A timer tick checks on the view and queues one
// action, and the action goes to the innermost thing open: popup, then modal dialog, then main
// window. Ticks go on inside nested event loops, which is how dialogs get answered while the
// action that opened them has not returned. A second thread only watches that ticks keep coming.
class Monkey : public QObject {
public:
    Monkey(velmaris::editor::EditorWindow& window, const Options& options, QStringList files)
        : window(window), options(options), files(std::move(files)), random(options.seed)
    {
        if (!options.log.empty())
            logFile.open(options.log, std::ios::trunc);
        // The only place where frames grows; the repaint checks compare this count before and
        // after an action.
        connect(window.getView(), &QOpenGLWidget::frameSwapped, this, [this]() { ++frames; });
        // Disabling the action stops both ways to it: the shortcut, and the menu, where actOnPopup
        // passes over disabled entries.
        for (QAction* action : window.findChildren<QAction*>())
            if (action->shortcut() == QKeySequence(QKeySequence::Quit))
                action->setEnabled(false); // the run ends on its own terms
        // Collected once, so moveDock draws from the docks the window has at this point.
        docks = window.findChildren<QDockWidget*>();
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this]() { tick(); });
    }

    void start()
    {
        // The start time and the heartbeat are set before the watchdog thread begins, since it
        // reads both at once.
        started = Clock::now();
        heartbeat = 0;
        log("start seed=" + std::to_string(options.seed) + " seconds=" + std::to_string(options.seconds) +
            " actions=" + std::to_string(options.actions));
        watchdog = std::thread([this]() { watch(); });
        timer.start();
    }

    ~Monkey() override
    {
        // The thread must be joined before its member is destroyed, or the program terminates. It
        // looks at the flag between sleeps, so this can take about 200 ms.
        stopWatch = true;
        if (watchdog.joinable())
            watchdog.join();
    }

    int result() const { return failure; }

private:
    // Called by the timer, also inside the nested event loops of the dialogs
    // and menus an action opens. A timer whose handler is still running does
    // not fire again, so the action runs from a queued call: the timer is
    // free again before the action can open a loop of its own.
    void tick()
    {
        // Comes before any early return, so that a tick counts as a sign of life whatever it goes
        // on to do.
        heartbeat = elapsedMillis();
        if (done)
            return;
        checkRepaint();
        if (failure) {
            finish();
            return;
        }
        const bool timeUp = elapsedMillis() >= options.seconds * 1000.0;
        // Once set, finishing stays set. Later ticks then come back here until everything open has
        // been closed, and no new action is queued.
        if (finishing || timeUp || (options.actions >= 0 && count >= options.actions)) {
            finishing = true;
            finish();
            return;
        }
        // At most one action waits at a time, even when the event loop is slower than the 10 ms
        // ticks.
        if (actionQueued)
            return;
        actionQueued = true;
        QMetaObject::invokeMethod(this, [this]() { act(); }, Qt::QueuedConnection);
    }

    void act()
    {
        // Cleared before the action runs, not after. The action may open a dialog with a loop of
        // its own, and the ticks in there must be able to queue the action that answers it.
        actionQueued = false;
        // The run may have ended between queueing and now.
        if (done || finishing)
            return;
        if (QWidget* popup = QApplication::activePopupWidget())
            actOnPopup(popup);
        else if (QWidget* modal = QApplication::activeModalWidget())
            actOnModal(modal);
        else
            actOnWindow();
    }

    // Closes what is open, innermost first, then ends the loop.
    void finish()
    {
        // Closes one thing per call and returns. The nested loop behind it has to unwind first,
        // and the next tick goes on with what is then on top.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (QDialog* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        // A drag runs a loop of its own until the button is let go or it is
        // cancelled.
        if (!window.findChildren<QDrag*>().isEmpty()) {
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            // Tries for 49 ticks, about half a second at 10 ms each, then ends the run even if the
            // drag object is still there.
            if (++finishTicks < 50)
                return;
        }
        if (done)
            return;
        // Set before the timer stops: from here on no heartbeat comes, and the watchdog must not
        // take that for a hang.
        done = true;
        timer.stop();
        log("end actions=" + std::to_string(count) + " frames=" + std::to_string(frames) +
            (failure ? " FAILED" : " ok"));
        QApplication::exit(failure);
    }

    void actOnWindow()
    {
        // The draw from 0 to 99 sets the shares in percent: click 24, drag 14, wheel 10, key 20,
        // context menu 6, dock 8, resize 8, file menu 4, idle 6.
        int kind = pick(100);
        if (!options.only.empty()) {
            // Each value lies inside the range of its kind in the chain below, for example drag,
            // 30, in 24 to 37. When the ranges change, these must follow.
            static const struct {
                const char* name;
                int value;
            } kinds[] = {{"click", 0}, {"drag", 30}, {"wheel", 40}, {"key", 50}, {"menu", 70},
                         {"dock", 75}, {"resize", 85}, {"file", 90}, {"idle", 95}};
            // Every entry of the list is equally likely, so a kind named twice comes twice as
            // often. A name not in the table leaves the drawn kind as it is.
            const std::string& chosen = options.only[pick(options.only.size())];
            for (const auto& k : kinds)
                if (chosen == k.name)
                    kind = k.value;
        }
        if (kind < 24)
            click(window.windowHandle(), randomPoint(window.size()));
        else if (kind < 38)
            drag(randomPoint(window.size()));
        else if (kind < 48)
            wheel(randomPoint(window.size()));
        else if (kind < 68)
            key(window.windowHandle());
        else if (kind < 74)
            contextMenu(randomPoint(window.size()));
        else if (kind < 82)
            moveDock();
        else if (kind < 90)
            resizeWindow();
        else if (kind < 94)
            openFileMenu();
        else
            log("idle");
    }

    void actOnModal(QWidget* modal)
    {
        if (modal != currentModal) {
            // Counting starts anew for each dialog, and the count bounds how long one can stay
            // open.
            currentModal = modal;
            modalTicks = 0;
        }
        ++modalTicks;
        QDialog* dialog = qobject_cast<QDialog*>(modal);
        // A file dialog could reach any file: it is only answered or closed.
        if (QFileDialog* files = qobject_cast<QFileDialog*>(modal)) {
            // Choosing a file may leave the dialog open, for instance when the file does not
            // exist. From the fourth turn on it is therefore always cancelled.
            if (pick(3) == 0 || modalTicks > 3) {
                log("file dialog: cancel");
                files->reject();
            } else {
                const QString file = this->files[pick(this->files.size())];
                log("file dialog: choose " + QFileInfo(file).fileName().toStdString());
                files->selectFile(file);
                // accept is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(files)->accept();
            }
            return;
        }
        // One turn in four closes the dialog, and from the seventh on every turn does, so no
        // dialog can hold up the run. The other turns are split evenly between clicks and keys.
        if (modalTicks > 6 || pick(4) == 0) {
            log("modal " + className(modal) + ": close");
            if (dialog)
                dialog->reject();
            else
                modal->close();
            return;
        }
        if (pick(2) == 0)
            click(modal->windowHandle(), randomPoint(modal->size()), "modal " + className(modal) + ": ");
        else
            key(modal->windowHandle(), "modal " + className(modal) + ": ");
    }

    void actOnPopup(QWidget* popup)
    {
        if (popup != currentPopup) {
            currentPopup = popup;
            popupTicks = 0;
        }
        // Counts the turns spent on this popup, so that it is closed at the latest on the first
        // turn after the fourth that does not choose a menu entry.
        ++popupTicks;
        QMenu* menu = qobject_cast<QMenu*>(popup);
        if (menu && pick(2) == 0) {
            std::vector<QAction*> enabled;
            // Only entries a person could choose: separators, hidden and disabled ones are left
            // out.
            for (QAction* action : menu->actions())
                if (action->isEnabled() && action->isVisible() && !action->isSeparator())
                    enabled.push_back(action);
            if (!enabled.empty()) {
                QAction* action = enabled[pick(enabled.size())];
                log("menu: choose \"" + action->text().toStdString() + "\"");
                // Marks the entry and then presses Return, so the menu itself carries it out,
                // closing or opening a submenu as it would for the keyboard.
                menu->setActiveAction(action);
                QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
                return;
            }
        }
        if (popupTicks > 4 || pick(3) == 0) {
            log("popup " + className(popup) + ": close");
            popup->close();
            return;
        }
        if (pick(2) == 0)
            click(popup->windowHandle(), randomPoint(popup->size()), "popup: ");
        else
            key(popup->windowHandle(), "popup: ");
    }

    void click(QWindow* target, QPoint at, const std::string& prefix = std::string())
    {
        if (!target)
            return;
        const Qt::MouseButton button = randomButton();
        const bool twice = pick(8) == 0;
        // Written before the click is made: if it crashes or hangs, the last line of the log names
        // the action responsible.
        log(prefix + (twice ? "double-click " : "click ") + buttonName(button) + " " + text(at) + " on " +
            className(widgetAt(target, at)));
        expectRepaintIfOnView(at);
        if (twice)
            QTest::mouseDClick(target, button, Qt::NoModifier, at);
        else
            QTest::mouseClick(target, button, Qt::NoModifier, at);
    }

    void drag(QPoint from)
    {
        QWindow* target = window.windowHandle();
        // Looked up at the starting point only, as that decides what the drag takes hold of.
        if (!options.dockDrags && isDockHandle(widgetAt(from))) {
            log("drag " + text(from) + " on " + className(widgetAt(from)) + " of the docks: not done");
            return;
        }
        const Qt::MouseButton button = randomButton();
        const int steps = 2 + pick(6);
        // The whole path is drawn before the button goes down, so that the log can give its end.
        // It has 2 to 7 steps of at most 40 pixels each way and may lead out of the window.
        std::vector<QPoint> path;
        QPoint at = from;
        for (int i = 0; i < steps; ++i) {
            at += QPoint(pick(81) - 40, pick(81) - 40);
            path.push_back(at);
        }
        log("drag " + buttonName(button) + " " + text(from) + " -> " + text(path.back()) + " in " +
            std::to_string(steps) + " steps on " + className(widgetAt(from)));
        expectRepaintIfOnView(from);
        // Each step runs handlers that may delete the native window. The pointer then turns null
        // and the rest of the drag is dropped.
        QPointer<QWindow> guard(target);
        QTest::mousePress(target, button, Qt::NoModifier, from);
        for (const QPoint& point : path) {
            if (!guard)
                return;
            QTest::mouseMove(target, point);
        }
        if (guard)
            QTest::mouseRelease(target, button, Qt::NoModifier, path.back());
    }

    bool isDockHandle(QWidget* widget) const
    {
        // The main window itself is found where no child lies under the point, as over the
        // separators. A tab bar counts only as a direct child of the window, where tabbed docks
        // have theirs; tab bars inside a dock may be dragged.
        return widget == &window || qobject_cast<QDockWidget*>(widget) ||
               (qobject_cast<QTabBar*>(widget) && widget->parentWidget() == &window);
    }

    void wheel(QPoint at)
    {
        QWidget* target = widgetAt(at);
        // One to three notches either way: the delta is 120, 240 or 360, up or down.
        const int delta = (pick(2) ? 120 : -120) * (1 + pick(3));
        log("wheel " + std::to_string(delta) + " " + text(at) + " on " + className(target));
        if (!target)
            return;
        expectRepaintIfOnView(at);
        // The event carries both a position relative to the widget that gets it and a global one,
        // so the window point is converted twice.
        const QPoint local = target->mapFrom(&window, at);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    void key(QWindow* target, const std::string& prefix = std::string())
    {
        if (!target)
            return;
        static const Qt::Key keys[] = {
            Qt::Key_Tab,    Qt::Key_Backtab,  Qt::Key_Left,  Qt::Key_Right,    Qt::Key_Up,       Qt::Key_Down,
            Qt::Key_Return, Qt::Key_Escape,   Qt::Key_Space, Qt::Key_Delete,   Qt::Key_Backspace, Qt::Key_Home,
            Qt::Key_End,    Qt::Key_PageUp,   Qt::Key_PageDown, Qt::Key_F2,    Qt::Key_Plus,     Qt::Key_Minus,
            Qt::Key_0,      Qt::Key_1,        Qt::Key_5,     Qt::Key_9,        Qt::Key_Period,   Qt::Key_A,
            Qt::Key_E,      Qt::Key_F,        Qt::Key_O,     Qt::Key_S,        Qt::Key_X,        Qt::Key_Z,
        };
        const Qt::Key key = keys[pick(sizeof keys / sizeof keys[0])];
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // Six draws in ten send the bare key; Control, Shift, Alt and Control with Shift get one
        // each.
        const int m = pick(10);
        if (m == 0)
            modifiers = Qt::ControlModifier;
        else if (m == 1)
            modifiers = Qt::ShiftModifier;
        else if (m == 2)
            modifiers = Qt::AltModifier;
        else if (m == 3)
            modifiers = Qt::ControlModifier | Qt::ShiftModifier;
        // Read before the key is sent, since the key may move the focus.
        QWidget* focus = QApplication::focusWidget();
        log(prefix + "key " + QKeySequence(static_cast<int>(modifiers) | key).toString().toStdString() + " to " +
            className(focus));
        QTest::keyClick(target, key, modifiers);
    }

    void contextMenu(QPoint at)
    {
        QWidget* target = widgetAt(at);
        log("context menu " + text(at) + " on " + className(target));
        if (!target)
            return;
        const QPoint local = target->mapFrom(&window, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        // Runs the handler at once. If that opens a menu in a loop of its own, the call returns
        // only after later ticks have dealt with the menu.
        QApplication::sendEvent(target, &event);
    }

    void moveDock()
    {
        if (docks.isEmpty())
            return;
        QDockWidget* dock = docks[pick(docks.size())];
        const std::string name = dock->objectName().isEmpty() ? dock->windowTitle().toStdString()
                                                                 : dock->objectName().toStdString();
        static const Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                                   Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea};
        const int how = pick(5);
        // A hidden dock is always brought back, or the docks would disappear one by one. For a
        // visible one the shares are one in five each for show, float or dock, and tab, and two in
        // five for a new area.
        if (dock->isHidden() || how == 0) {
            log("dock " + name + ": show");
            dock->show();
        } else if (how == 1) {
            log(std::string("dock ") + name + (dock->isFloating() ? ": dock" : ": float"));
            dock->setFloating(!dock->isFloating());
        } else if (how == 2) {
            QDockWidget* other = docks[pick(docks.size())];
            // Tabbing needs two different docks that both sit in the window. Nothing changes
            // otherwise, so it returns before a repaint is asked for.
            if (other == dock || other->isFloating() || dock->isFloating()) {
                log("dock " + name + ": stays");
                return;
            }
            log("dock " + name + ": tab with " + other->objectName().toStdString());
            window.tabifyDockWidget(other, dock);
        } else {
            const int area = pick(4);
            log("dock " + name + ": to area " + std::to_string(area));
            if (dock->isFloating())
                dock->setFloating(false);
            window.addDockWidget(areas[area], dock);
        }
        expectRepaint();
    }

    // The File menu, opened with a click on its title as a person would.
    void openFileMenu()
    {
        QMenuBar* bar = window.menuBar();
        if (bar->actions().isEmpty())
            return;
        // The geometry is relative to the menu bar, while the click goes to the window. The first
        // entry of the bar is taken as the File menu.
        const QPoint at = bar->mapTo(&window, bar->actionGeometry(bar->actions().front()).center());
        log("file menu " + text(at));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void resizeWindow()
    {
        // Widths from 480 to 1280 and heights from 360 to 960.
        const QSize size(480 + pick(801), 360 + pick(601));
        log("resize " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        expectRepaint();
    }

    // A repaint the action must cause; the first one pending is kept, so
    // that later actions cannot put its deadline off.
    void expectRepaint()
    {
        if (repaintPending)
            return;
        repaintPending = true;
        // A frame counts as the answer only if it comes after this point; those drawn earlier
        // prove nothing.
        framesBefore = frames;
        repaintDeadline = elapsedMillis() + 10000;
    }

    void expectRepaintIfOnView(QPoint at)
    {
        QWidget* target = widgetAt(at);
        // The point may hit a child of the view instead of the view itself, and that counts as
        // well.
        if (target && (target == window.getView() || window.getView()->isAncestorOf(target)))
            expectRepaint();
    }

    void checkRepaint()
    {
        const qint64 now = elapsedMillis();
        // Applies from the start of the run, whether or not an action has asked for a repaint.
        if (frames == 0 && now > 30000) {
            fail("the view drew no frame in 30 s");
            return;
        }
        if (!repaintPending)
            return;
        QtViewPtr view = window.getView();
        // A new frame settles the demand. So does a view that is hidden or has no area, as it
        // cannot draw and must not count as stuck; this happens when a dock or a small window
        // leaves it no room.
        if (frames > framesBefore || !view->isVisible() || view->width() <= 0 || view->height() <= 0) {
            repaintPending = false;
            return;
        }
        if (now > repaintDeadline)
            fail("the view has not drawn a frame for 10 s after an action that redraws it");
    }

    void fail(const std::string& why)
    {
        log("FAILURE: " + why);
        // Only records the result. The tick that called the check sees it and goes through finish,
        // so that open dialogs are still closed in order.
        failure = 1;
    }

    // A GUI thread that stops running ticks is a hang: the run is aborted.
    void watch()
    {
        while (!stopWatch) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Ticks arrive every 10 ms, also from nested loops, so 60 s without one means that the
            // thread is stuck in some call.
            if (!done && elapsedMillis() - heartbeat > 60000) {
                std::cerr << "editor_monkey: the GUI thread has not run for 60 s after action " << count
                          << " (seed " << options.seed << ")" << std::endl;
                // Aborts instead of returning an exit code, because the stuck thread would never
                // come back to the event loop to end the run.
                std::abort();
            }
        }
    }

    void log(const std::string& line)
    {
        std::ostringstream out;
        // The number goes up with every line, the start line taking 0. The same counter is what
        // tick compares with --actions.
        out << "[" << count++ << "] t=" << elapsedMillis() / 1000.0 << " " << line;
        // endl flushes, so the line is out before the action runs and survives a crash.
        std::cout << out.str() << std::endl;
        if (logFile)
            logFile << out.str() << std::endl;
    }

    // All random choices come through here. The sequence of mt19937 is fixed by the standard,
    // while the library's distributions may differ between implementations; a plain remainder
    // keeps a seed's numbers the same. With n of 1 or less nothing is drawn from the generator.
    int pick(int n) { return n <= 1 ? 0 : static_cast<int>(random() % static_cast<std::uint32_t>(n)); }
    int pick(std::size_t n) { return pick(static_cast<int>(n)); }

    QPoint randomPoint(QSize size) { return QPoint(pick(std::max(1, size.width())), pick(std::max(1, size.height()))); }

    Qt::MouseButton randomButton()
    {
        // Of 20 draws, 12 give the left button, 4 the right and 4 the middle one.
        const int b = pick(20);
        return b < 12 ? Qt::LeftButton : b < 16 ? Qt::RightButton : Qt::MiddleButton;
    }

    QWidget* widgetAt(QPoint at) const { return widgetAt(window.windowHandle(), at); }

    // The widget under a point of a top-level window.
    static QWidget* widgetAt(QWindow* target, QPoint at)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == target) {
                QWidget* child = top->childAt(at);
                // childAt finds nothing over bare areas or outside the window; the top-level
                // widget then stands for the point.
                return child ? child : top;
            }
        return nullptr;
    }

    static std::string buttonName(Qt::MouseButton button)
    {
        return button == Qt::LeftButton ? "left" : button == Qt::RightButton ? "right" : "middle";
    }

    static std::string text(QPoint at) { return "(" + std::to_string(at.x()) + "," + std::to_string(at.y()) + ")"; }

    static std::string className(const QObject* object)
    {
        if (!object)
            return "nothing";
        std::string name = object->metaObject()->className();
        if (!object->objectName().isEmpty())
            name += " \"" + object->objectName().toStdString() + "\"";
        return name;
    }

    qint64 elapsedMillis() const
    {
        // A steady clock, so that changes of the system time neither end the run early nor look
        // like a hang.
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    }

    using QtViewPtr = velmaris::qt::QtView*;

    velmaris::editor::EditorWindow& window;
    const Options options;
    const QStringList files;
    std::mt19937 random;
    std::ofstream logFile;
    QList<QDockWidget*> docks;
    QTimer timer;
    Clock::time_point started = Clock::now();
    long count = 0;
    long frames = 0;
    bool repaintPending = false;
    long framesBefore = 0;
    qint64 repaintDeadline = 0;
    // Turns null when the dialog is deleted, so a new one that happens to get the same address
    // still counts as new.
    QPointer<QWidget> currentModal;
    int modalTicks = 0;
    QPointer<QWidget> currentPopup;
    int popupTicks = 0;
    bool finishing = false;
    bool actionQueued = false;
    int finishTicks = 0;
    bool done = false;
    int failure = 0;
    // Written by the GUI thread in each tick and read by the watchdog, hence atomic.
    std::atomic<qint64> heartbeat{0};
    std::atomic<bool> stopWatch{false};
    std::thread watchdog;
};

// False for an unknown option and also for one whose value is missing at the end of the line. A
// value that is no number reads as 0, so such a --seconds ends the run at the first tick.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::strtod(argv[++i], nullptr);
        else if (arg == "--actions" && hasValue)
            options.actions = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--log" && hasValue)
            options.log = argv[++i];
        else if (arg == "--dock-drags")
            options.dockDrags = true;
        else if (arg == "--only" && hasValue) {
            // Adds to the list, so "--only click,drag" and "--only click --only drag" mean the
            // same.
            std::stringstream list(argv[++i]);
            for (std::string kind; std::getline(list, kind, ',');)
                options.only.push_back(kind);
        }
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: editor_monkey [--seed N] [--seconds S] [--actions N] [--log FILE]\n"
                     "                     [--only click,drag,wheel,key,menu,dock,resize,file,idle] [--dock-drags]\n";
        return 2;
    }
    // Takes effect only when set before the application object exists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt's own dialogs, which the run can answer, whatever the desktop.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // Closing a window must not end the loop: the run ends through finish, which sets the exit
    // code.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared before the window, so the folder and the files saved in it last until the window is
    // gone.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "editor_monkey: no temporary folder\n";
        return 1;
    }
    const QStringList files = prepareFiles(QDir(dir.path()));
    int status = 0;
    {
        // The scope destroys the monkey first, which joins its watchdog, and then the window it
        // refers to, both while the application still exists.
        velmaris::editor::EditorWindow window;
        if (!window.openFile(files.front(), false)) {
            std::cerr << "editor_monkey: could not open " << files.front().toStdString() << "\n";
            return 1;
        }
        window.show();
        Monkey monkey(window, options, files);
        monkey.start();
        status = app.exec();
        // A recorded failure decides the exit code, whatever the event loop returned.
        if (monkey.result())
            status = monkey.result();
    }
    // The editor's deferred deletions run before the application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
