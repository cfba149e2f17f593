/*
 * Drives a QtView through a gtest fixture with no GL context: events enter through an EventManager
 * or direct calls to the view's handlers, and the results are read from the view's state or from
 * recording doubles. The doubles stand where the view expects a window, its input logic and its
 * layout, so forwarded input and pick requests can be compared as plain values. Message, graph and
 * input tests run on the GUI thread and need no event loop. Later tests raise events from scene or
 * worker threads, and they must pump Qt events before checking work that was queued for the GUI
 * thread.
 */
#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/logic/LogicManager.h"
#include "engine/window/ILayout.h"
#include "engine/window/Viewport.h"
#include "engine/window/Window.h"
#include "ply/PlyReader.h"
#include "qt/QtTestSupport.h"
#include "qt/QtView.h"
#include "scene/CameraInstance.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/animation/AnimationManager.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"

using velmaris::core::event::Event;
using velmaris::core::event::EventManager;
using velmaris::qt::QtView;
using velmaris::qt::ViewMessage;
using velmaris::scene::SceneManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::processEventsUntil;
namespace engine = velmaris::engine;

namespace {

// Records what the view forwards, in order.
class RecordingLogic : public engine::logic::LogicManager {
public:
    using Call = std::tuple<std::string, int, int, int, int>; // name, a, b, c, modifiers
    // Key calls have no position, so b and c are stored as 0. The modifiers keep the last slot in
    // every entry, which lets calls of different kinds be compared in one list.
    void keyPressed(int key, int modifiers) override { calls.emplace_back("keyPressed", key, 0, 0, modifiers); }
    void keyReleased(int key, int modifiers) override { calls.emplace_back("keyReleased", key, 0, 0, modifiers); }
    void mousePressed(int button, int x, int y, int modifiers) override
    {
        calls.emplace_back("mousePressed", button, x, y, modifiers);
    }
    void mouseReleased(int button, int x, int y, int modifiers) override
    {
        calls.emplace_back("mouseReleased", button, x, y, modifiers);
    }
    void mouseMoved(int x, int y, int modifiers) override { calls.emplace_back("mouseMoved", x, y, 0, modifiers); }
    void mouseWheel(int axis, int direction, int x, int y, int modifiers) override
    {
        // Packs axis and direction into one slot to fit the tuple: axis 0 with direction 1 gives
        // 1, axis 0 with direction -1 gives -1, and axis 1 with direction 1 would give 101.
        calls.emplace_back("mouseWheel", axis * 100 + direction, x, y, modifiers);
    }
    // Kept in arrival order and compared as a whole vector, so a missing, extra or reordered call
    // fails a test just as a wrong argument does.
    std::vector<Call> calls;
};

// Notes pick requests without answering them. A test that needs an answer raises ObjectPicked
// itself, which separates asking for a pick from handling its result.
class RecordingLayout : public engine::window::ILayout {
public:
    boost::shared_ptr<engine::window::Viewport> getViewport() const override { return nullptr; }
    void requestPick(int x, int y, const std::string& tag) override { picks.emplace_back(x, y, tag); }
    std::vector<std::tuple<int, int, std::string>> picks;
};

// An engine window that needs no GL: input and picks are recorded.
class RecordingWindow : public engine::window::Window {
public:
    // The base constructor runs before logic and layout are built, and while it runs virtual calls
    // do not reach the overrides below. The two getters can therefore rely on both members being
    // set.
    explicit RecordingWindow(boost::shared_ptr<EventManager> manager)
        : Window(manager, "test::window"), logic(boost::make_shared<RecordingLogic>()),
          layout(boost::make_shared<RecordingLayout>())
    {
    }
    boost::shared_ptr<engine::logic::LogicManager> getLogicManager() const override { return logic; }
    boost::shared_ptr<engine::window::ILayout> getLayout() const override { return layout; }
    // Held by concrete type, while the getters return the same objects as base pointers. Tests
    // read calls and picks directly, without a cast.
    boost::shared_ptr<RecordingLogic> logic;
    boost::shared_ptr<RecordingLayout> layout;
};

// Opens the view's state to the tests.
class TestView : public QtView {
public:
    TestView() : QtView(nullptr, "QtView") {}
    using QtView::advanceStatsGraph;
    using QtView::contextMenuEvent;
    using QtView::dragEnterEvent;
    using QtView::dragMoveEvent;
    using QtView::dropEvent;
    using QtView::droppedMaterialId;
    using QtView::drawMessageAtPosition;
    using QtView::handleObjectPicked;
    using QtView::incomingMessages;
    using QtView::keyPressEvent;
    using QtView::keyReleaseEvent;
    using QtView::lastRenderTime;
    using QtView::messages;
    using QtView::mouseMoveEvent;
    using QtView::mousePressEvent;
    using QtView::mouseReleaseEvent;
    using QtView::scaledStatsGraph;
    using QtView::statsGraph;
    using QtView::statsPeak;
    using QtView::statsPeakAge;
    using QtView::wheelEvent;
};

// Each test gets a fresh event manager and view. The scene stays null unless the test calls
// attachRecordingWindow, so tests without that call exercise the view with no window set.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt requires an application object before any widget is constructed, so this has to come
        // ahead of the view.
        velmaris::testing::qtApplication();
        events = boost::make_shared<EventManager>(false);
        view.reset(new TestView());
        view->setEventManager(events);
        // The height of 100 is what the input tests count on: a y of 20 from the top is expected
        // as 80 from the bottom.
        view->resize(200, 100);
    }
    void TearDown() override
    {
        // The view is destroyed before the scene is stopped. The scene pointer is null in tests
        // that attached no window, hence the check.
        view.reset();
        if (scene)
            scene->stop();
    }

    // A scene with one node holding one mesh instance, and a window giving it.
    boost::shared_ptr<RecordingWindow> attachRecordingWindow()
    {
        // Stored in the fixture rather than in a local so that TearDown can stop it after the test
        // body has ended. Tests that need geometry load it with loadOctahedron.
        scene = boost::make_shared<SceneManager>(events);
        auto window = boost::make_shared<RecordingWindow>(events);
        // The window receives its scene before the view receives the window, so the view is never
        // handed a window without one.
        window->attach(scene);
        view->setWindow(window);
        return window;
    }

    // The data is "text, x, y". On the GUI thread the view has handled the event by the time this
    // returns, which is why tests can check incomingMessages on the next line.
    void message(const std::string& data) { events->triggerEvent("DisplayMessageAt", data); }
    // Advances the fader by explicit calls, so tests count ticks instead of depending on elapsed
    // time.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            view->updateMessageDisplay();
    }

    boost::shared_ptr<EventManager> events;
    std::unique_ptr<TestView> view;
    boost::shared_ptr<SceneManager> scene;
};

// The tick counts are cumulative. Phase 0 lasts through tick 4, phase 1 runs from tick 5 to 45,
// and phase 2 from tick 46 until the message is removed on tick 72. Checks sit on both sides of
// each change, so a shift by a single tick is caught.
TEST_F(ViewTest, MessageFadesInHoldsAndFadesOutOverItsTicks)
{
    message("Hello, 10, 10");
    // A new message waits in incomingMessages and reaches messages only when a tick takes it in,
    // so the two lists are checked separately.
    ASSERT_EQ(view->incomingMessages.size(), 1u);
    tick(4);
    ASSERT_EQ(view->messages.size(), 1u);
    EXPECT_EQ(view->messages[0].phase, 0);
    tick(1); // 5th
    EXPECT_EQ(view->messages[0].phase, 1);
    EXPECT_FLOAT_EQ(view->messages[0].level, 1.0f);
    tick(40); // 45th
    EXPECT_EQ(view->messages[0].phase, 1);
    tick(1); // 46th
    EXPECT_EQ(view->messages[0].phase, 2);
    // The level jumps from the range of the fade in to about 5 when phase 2 starts, so it is not a
    // plain opacity between 0 and 1. The tolerance allows for float rounding.
    EXPECT_NEAR(view->messages[0].level, 5.1f, 1e-4);
    tick(25); // 71st
    ASSERT_EQ(view->messages.size(), 1u);
    EXPECT_EQ(view->messages[0].text, "Hello");
    tick(1); // 72nd: emptied and removed
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(ViewTest, CollidingMessagesSlideDownInStepsOfTen)
{
    message("first, 10, 10");
    tick(1);
    message("second, 10, 10");
    message("third, 10, 10");
    tick(1);
    message("fourth, 10, 10");
    tick(1);
    std::vector<QPoint> positions;
    for (const ViewMessage& m : view->messages)
        positions.push_back(m.position);
    // The two queued together both validate against the screen at arrival,
    // and again as the fader takes them in.
    EXPECT_EQ(positions, (std::vector<QPoint>{{10, 10}, {10, 20}, {10, 30}, {10, 40}}));

    // At y 2000 or more a position is taken as it is.
    message("low, 10, 1995");
    // The second message at 1995 collides with the first and moves to 2005. The third also
    // collides at 1995 and moves to 2005, but that is past the limit of 2000, so it stays there
    // although the place is taken. This limit is what ends the search for a free position.
    tick(1);
    message("lower, 10, 1995");
    tick(1);
    message("lowest, 10, 1995");
    tick(1);
    positions.clear();
    for (const ViewMessage& m : view->messages)
        positions.push_back(m.position);
    // The four earlier messages are still alive, since only six ticks have passed of the 72 a
    // message lasts. Only the last three entries belong to this part.
    EXPECT_EQ(std::vector<QPoint>(positions.end() - 3, positions.end()),
              (std::vector<QPoint>{{10, 1995}, {10, 2005}, {10, 2005}}));
}

// A bad message is dropped whole: a word or trailing letter in a coordinate, a missing field, an
// empty text or coordinate and empty data all leave the queue untouched. A leading plus sign is
// still a valid number, so "+5" becomes 5.
TEST_F(ViewTest, MalformedMessagesAddNothing)
{
    for (const char* data : {"text, ten, 10", "text, 10", "text, 10, 1x", ", 10, 10", "text, , 10", ""})
        message(data);
    EXPECT_TRUE(view->incomingMessages.empty());
    message("signed, +5, 7");
    ASSERT_EQ(view->incomingMessages.size(), 1u);
    EXPECT_EQ(view->incomingMessages[0].second, QPoint(5, 7));
}

TEST_F(ViewTest, MessageTextIsDrawnAtTwiceItsPosition)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read, so that drawing is finished
        // and the image is no longer in use by a paint device.
        QPainter painter(&image);
        view->drawMessageAtPosition(painter, nullptr, QPoint(30, 40), "MMMM", 1.0f);
    }
    // Start values lie at the opposite extremes, so the first bright pixel replaces them. If
    // nothing were drawn, left would stay 200 and bottom 0, and the checks below would fail.
    int left = 200, bottom = 0, top = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                bottom = std::max(bottom, y);
                top = std::min(top, y);
            }
    // Position (30, 40) is expected at pixel (60, 80). The text is all capital M, which has no
    // descender, so its lowest bright row marks the base line. The tolerances leave room for the
    // font's side bearing and for antialiasing.
    EXPECT_NEAR(left, 60, 3);
    EXPECT_NEAR(bottom, 80, 2) << "the base line";
    EXPECT_LT(top, 80);
    EXPECT_GT(top, 60);
}

TEST_F(ViewTest, StatsGraphsFirstStepTurnsItsNewestSegmentVertical)
{
    // The 100 points are 50 separate segments stored as pairs, newest first, each 3 wide: 0 and 1
    // span x 150 to 147, and 2 starts again at 147. Neighbouring segments therefore repeat their
    // shared point.
    ASSERT_EQ(view->statsGraph.size(), 100);
    EXPECT_EQ(view->statsGraph[0], QPointF(150, 0));
    EXPECT_EQ(view->statsGraph[1], QPointF(147, 0));
    EXPECT_EQ(view->statsGraph[2], QPointF(147, 0));
    EXPECT_EQ(view->statsGraph[99], QPointF(0, 0));

    view->lastRenderTime = 8;
    view->advanceStatsGraph();
    ASSERT_EQ(view->statsGraph.size(), 100);
    // A render time of 8 is stored as y -8, because y grows downward in Qt and the graph should
    // rise. Only the first point of the new pair takes the value, while the second stays at 0, so
    // both have x 147 and the segment is vertical.
    EXPECT_EQ(view->statsGraph[0], QPointF(147, -8));
    EXPECT_EQ(view->statsGraph[1], QPointF(147, 0));
    EXPECT_EQ(view->statsGraph[99], QPointF(0, 0)) << "the oldest segment left";
    EXPECT_EQ(view->statsPeak, 8);
    // Scaling returns a copy for drawing and changes y only. With a peak of 8, the -8 becomes -100
    // while x stays 147.
    const QVector<QPointF> drawn = view->scaledStatsGraph();
    EXPECT_EQ(drawn[0], QPointF(147, -100)) << "the peak reaches -100";
    EXPECT_EQ(drawn[1], QPointF(147, 0));
}

// Dividing by a peak of zero would give NaN or infinity, and neither compares equal to 0.0, so the
// loop over the points would catch it.
TEST_F(ViewTest, StatsGraphWithAPeakOfZeroIsFlat)
{
    view->advanceStatsGraph();
    view->advanceStatsGraph();
    EXPECT_EQ(view->statsPeak, 0);
    const QVector<QPointF> drawn = view->scaledStatsGraph();
    ASSERT_EQ(drawn.size(), 100);
    for (const QPointF& p : drawn)
        EXPECT_EQ(p.y(), 0.0);
}

TEST_F(ViewTest, StatsPeakIsRecomputedAfterAThousandUnchangedPaints)
{
    view->lastRenderTime = 40;
    view->advanceStatsGraph();
    view->lastRenderTime = 2;
    view->advanceStatsGraph();
    EXPECT_EQ(view->statsPeak, 40);
    EXPECT_EQ(view->statsPeakAge, 1);
    // The 40 has long left the graph (50 segments); the peak holds until
    // its age passes 1000.
    for (int i = 0; i < 1000; ++i)
        view->advanceStatsGraph();
    // The step that stored 2 and these 1000 make 1001 steps without a new peak, and 40 still
    // holds. The next one triggers the recomputation, which finds only 2s left in the graph.
    // Keeping an old peak this long stops the scale from jumping with each slow frame that leaves.
    EXPECT_EQ(view->statsPeak, 40);
    view->advanceStatsGraph();
    EXPECT_EQ(view->statsPeak, 2);
}

TEST_F(ViewTest, InputIsForwardedWithYFromTheBottom)
{
    auto window = attachRecordingWindow();
    const int shift = static_cast<int>(Qt::ShiftModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    view->mousePressEvent(&press);
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    view->mouseMoveEvent(&move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(36, 99), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    view->mouseReleaseEvent(&release);
    // The fractions are cut off, so 10.7 becomes 10 and 10.2 becomes 10, giving y 100 - 10 = 90.
    QWheelEvent up(QPointF(10.7, 10.2), QPointF(10.7, 10.2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    view->wheelEvent(&up);
    QWheelEvent none(QPointF(10, 90), QPointF(10, 90), QPoint(), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    view->wheelEvent(&none);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    view->keyPressEvent(&key);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    view->keyReleaseEvent(&keyUp);

    using Call = RecordingLogic::Call;
    const std::vector<Call> expected = {
        Call("mousePressed", Qt::LeftButton, 30, 80, shift),
        Call("mouseMoved", 35, 75, 0, 0),
        Call("mouseReleased", Qt::RightButton, 36, 1, 0),
        Call("mouseWheel", 1, 10, 90, 0),   // axis 0, up
        Call("mouseWheel", -1, 10, 10, 0),  // a delta of 0 goes down
        Call("keyPressed", Qt::Key_A, 0, 0, static_cast<int>(Qt::ControlModifier)),
        Call("keyReleased", Qt::Key_A, 0, 0, 0),
    };
    EXPECT_EQ(window->logic->calls, expected);
}

// Apart from the menu check, reaching the end without a crash is the result: each call has to cope
// with having no window.
TEST_F(ViewTest, WithoutAWindowInputAndMenusDoNothing)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    view->mousePressEvent(&press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    view->contextMenuEvent(&menu);
    // Menus are freed by deferred deletion. Delivering those events here means a menu found
    // afterwards would be one that stayed behind, not one still waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty());
    view->pauseAnimations();
    view->loadMaterial("defaultMaterial", "Node1", 0, 0);
}

TEST_F(ViewTest, ContextMenuListsCamerasAndIsFreedAfterUse)
{
    auto window = attachRecordingWindow();
    scene->createNewCamera(velmaris::scene::Camera::PERSPECTIVE, "cam_a", "");
    scene->createNewCamera(velmaris::scene::Camera::PERSPECTIVE, "cam_b", "");
    EventRecorder recorder(events, {"ActiveCamera"});

    // Opening the menu several times shows that menus do not pile up as children of the view: each
    // round finds exactly one while open and none after it is closed.
    for (int round = 0; round < 3; ++round) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        view->contextMenuEvent(&event);
        const QList<QMenu*> menus = view->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(menus.size(), 1);
        QMenu* menu = menus.front();
        QMenu* cameras = menu->actions().at(0)->menu();
        ASSERT_TRUE(cameras);
        ASSERT_EQ(cameras->actions().size(), 2);
        EXPECT_EQ(cameras->title(), "Cameras");
        QMenu* animations = menu->actions().at(2)->menu();
        ASSERT_TRUE(animations);
        ASSERT_EQ(animations->actions().size(), 2);
        EXPECT_EQ(animations->actions().at(0)->text(), "Resume");
        EXPECT_EQ(animations->actions().at(1)->text(), "Pause");
        // Action 1 belongs to the camera at index 1, so the event must carry that camera's SID.
        // Each round triggers it once, which gives the three recorded events.
        cameras->actions().at(1)->trigger();
        menu->hide();
        // Hiding the menu only schedules its deletion. With no event loop running, the deferred
        // delete has to be delivered by hand before the menu is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty()) << "round " << round;
    }
    ASSERT_EQ(recorder.get().size(), 3u);
    EXPECT_EQ(recorder.get()[0].second, scene->getCameraInstanceAt(1)->getSID());
    EXPECT_EQ(window->logic->calls.size(), 0u);

    // With a modifier from the last event, or in presentation mode, no menu.
    QMouseEvent shift(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    view->mouseMoveEvent(&shift);
    QContextMenuEvent held(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    view->contextMenuEvent(&held);
    EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty());
    // Clears the remembered Shift, so that presentation mode is the only thing left to suppress
    // the next menu.
    QMouseEvent plain(QEvent::MouseMove, QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    view->mouseMoveEvent(&plain);
    view->setPresentationMode(true);
    QContextMenuEvent presenting(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    view->contextMenuEvent(&presenting);
    EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty());
}

TEST_F(ViewTest, DragsFromOutsideTheMaterialPanelAreNotAccepted)
{
    auto window = attachRecordingWindow();
    QMimeData mime;
    mime.setText("brick");
    // A drag that no panel started (here: none at all).
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared first, so an accepted event could only be the work of the handler. The
    // same holds for the move and the drop below.
    enter.setAccepted(false);
    view->dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(12, 12), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    view->dragMoveEvent(&move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(12, 12), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    view->dropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());
    // The drop must neither ask the layout for a pick nor remember the text as a material id,
    // since a later pick answer would use that id.
    EXPECT_TRUE(window->layout->picks.empty());
    EXPECT_EQ(view->droppedMaterialId, "");
}

TEST_F(ViewTest, PauseAndResumeReachThePlayerUnderTheSceneLock)
{
    attachRecordingWindow();
    view->pauseAnimations(); // no player yet: nothing happens
    // Even an empty library creates the animation manager, which the calls after this line need.
    scene->setAnimationsLibrary({});
    ASSERT_TRUE(scene->getAnimationManager());
    view->resumeAnimations();
    EXPECT_FALSE(scene->getAnimationManager()->paused());
    view->pauseAnimations();
    EXPECT_TRUE(scene->getAnimationManager()->paused());
    view->resumeAnimations();
    EXPECT_FALSE(scene->getAnimationManager()->paused());
}

TEST_F(ViewTest, ActivateCameraRaisesActiveCameraWithTheSid)
{
    EventRecorder recorder(events, {"ActiveCamera"});
    view->activateCamera("camera_sid");
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, "camera_sid");
}

} // namespace

namespace {

// A node with the octahedron mesh, loaded as a host does.
std::string loadOctahedron(const boost::shared_ptr<SceneManager>& scene)
{
    // Loading changes the scene, so it happens under the scene lock. The lock is released before
    // the result is looked at, so a failed load does not leave it held.
    scene->lockScene();
    const bool loaded = velmaris::ply::PlyReader(VELMARIS_EXAMPLE_MODEL).loadScene(scene);
    scene->unlockScene();
    if (!loaded)
        return std::string();
    // Returns the id of the first node that holds geometry. An empty string stands for a failed
    // load or a scene with no such node, and the caller asserts against it.
    for (const boost::shared_ptr<velmaris::scene::Node>& node : scene->getNodeArray())
        if (node->getInstanceGeometryCount() > 0)
            return node->getID();
    return std::string();
}

// Delivers one event from inside a scene pass, where the scene lock is held.
class TriggerOnPass : public velmaris::scene::ISceneController {
public:
    TriggerOnPass(boost::shared_ptr<EventManager> events, std::string type, std::string data)
        : events(std::move(events)), type(std::move(type)), data(std::move(data))
    {
    }
    bool isReadOnly() override { return true; }
    void attach(boost::shared_ptr<SceneManager>) override {}
    bool update(boost::posix_time::time_duration) override
    {
        // Passes repeat, and the exchange lets only the first one raise the event. done turns true
        // before the event goes out, so a waiter learns that delivery has started, not that it has
        // finished.
        if (!done.exchange(true))
            events->triggerEvent(type, data);
        return false;
    }
    std::atomic<bool> done{false};

private:
    boost::shared_ptr<EventManager> events;
    std::string type;
    std::string data;
};

// The same answer arrives on the GUI thread, on the scene's thread with its lock held, and on an
// unrelated thread. In each case the material must be bound exactly once and the dropped id
// cleared.
TEST_F(ViewTest, PickedDropBindsTheMaterialWhereverTheAnswerIsDelivered)
{
    attachRecordingWindow();
    const std::string nodeID = loadOctahedron(scene);
    ASSERT_FALSE(nodeID.empty());
    scene->lockScene();
    scene->addMaterial(boost::make_shared<velmaris::scene::Material>("brick", "defaultEffect"));
    scene->unlockScene();
    EventRecorder recorder(events, {"NodeMaterialChanged"});
    // The fields are node id, two indices, two further numbers and the tag. The view uses the id,
    // the indices and the tag, and the event it raises joins them with the material:
    // nodeID,0,0,brick.
    const std::string answer = nodeID + ", 0, 0, 5, 1.5, DropMaterial";

    enum class From { GuiThread, SceneThread, OtherThread };
    for (From from : {From::GuiThread, From::SceneThread, From::OtherThread}) {
        recorder.clear();
        view->droppedMaterialId = "brick";
        if (from == From::GuiThread) {
            events->triggerEvent("ObjectPicked", answer);
        } else if (from == From::SceneThread) {
            auto trigger = boost::make_shared<TriggerOnPass>(events, "ObjectPicked", answer);
            scene->addSceneController(trigger);
            ASSERT_TRUE(processEventsUntil([&] { return trigger->done.load(); }));
            scene->removeSceneController(trigger);
        } else {
            // The GUI thread is blocked in join while the handler runs, so a handler that waited
            // for the GUI thread would hang here. The binding may be queued and is then picked up
            // by the wait below.
            std::thread([&] { events->triggerEvent("ObjectPicked", answer); }).join();
        }
        // Pumps Qt events while waiting, because the binding may be queued for the GUI thread.
        // recorder.clear at the start of the round makes a count of 1 mean this delivery alone.
        ASSERT_TRUE(processEventsUntil([&] { return recorder.get().size() == 1; })) << static_cast<int>(from);
        EXPECT_EQ(recorder.get()[0].second, nodeID + ",0,0,brick");
        EXPECT_EQ(view->droppedMaterialId, "");
    }

    // Other tags, a missing instance index or non-numeric indices are
    // ignored and keep the dropped id.
    recorder.clear();
    view->droppedMaterialId = "brick";
    for (const std::string& data :
         {nodeID + ", 0, 0, 5, 1.5, SelectClick", nodeID + ", , 0, 5, 1.5, DropMaterial",
          nodeID + ", one, 0, 5, 1.5, DropMaterial", nodeID + ", 0, 0x1, 5, 1.5, DropMaterial"})
        events->triggerEvent("ObjectPicked", data);
    // Gives wrongly queued work the chance to run. Without it, the empty recorder could just mean
    // that nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.get().empty());
    EXPECT_EQ(view->droppedMaterialId, "brick");

    // A missing material or node ends silently.
    view->loadMaterial("nosuch", nodeID, 0, 0);
    view->loadMaterial("brick", "nosuch", 0, 0);
    EXPECT_TRUE(recorder.get().empty());
    view->loadMaterial("brick", nodeID, 0, 0);
    // Called directly on the GUI thread, loadMaterial has raised its event by the time it returns,
    // so no pumping is needed.
    EXPECT_EQ(recorder.get().size(), 1u);
}

// Counts the queued calls the view receives and on which thread.
class MetaCallCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt delivers queued slot calls as MetaCall events, and an event filter runs in the thread
        // of the watched object. Plain ints are enough for that reason. Returning false lets the
        // call go on to the view.
        if (event->type() == QEvent::MetaCall) {
            ++calls;
            offGuiThread += QThread::currentThread() != QCoreApplication::instance()->thread();
        }
        return false;
    }
    int calls = 0;
    int offGuiThread = 0;
};

TEST_F(ViewTest, RepaintRequestsFromOtherThreadsReachTheGuiThreadQueued)
{
    MetaCallCounter counter;
    view->installEventFilter(&counter);
    std::thread([&] {
        events->triggerEvent("SyncScene", "");
        events->triggerEvent("UpdateViews", "");
    }).join();
    // The thread has been joined, but this one has not processed events since, so both requests
    // must still be queued. Each event then accounts for one of the two calls awaited next.
    EXPECT_EQ(counter.calls, 0) << "nothing runs on the other thread";
    ASSERT_TRUE(processEventsUntil([&] { return counter.calls == 2; }));
    EXPECT_EQ(counter.offGuiThread, 0);
    // The counter is a local and ends before TearDown destroys the view, so it is taken off first.
    view->removeEventFilter(&counter);
}

// Painting itself needs GL: the GL tests paint meanwhile.
TEST_F(ViewTest, SyncSceneAndMessagesFromOtherThreadsWhileTheFaderRuns)
{
    std::atomic<bool> stop(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            int i = 0;
            while (!stop.load()) {
                if (t == 0)
                    events->triggerEvent("SyncScene", "");
                else
                    events->triggerEvent("DisplayMessageAt", "msg" + std::to_string(i % 7) + ", 10, " +
                                                                 std::to_string(10 * (i % 5)));
                ++i;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400) {
        view->updateMessageDisplay();
        QCoreApplication::processEvents();
    }
    // The producers must be finished before the final ticks. After that no new message can arrive,
    // and 100 ticks exceed the 72 a message lasts, so even one queued at the last moment is gone.
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    tick(100);
    EXPECT_TRUE(view->messages.empty());
    EXPECT_TRUE(view->incomingMessages.empty());
}

} // namespace
