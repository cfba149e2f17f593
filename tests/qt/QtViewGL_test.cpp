// The view with a real GL context (virtual X server, Mesa's software
// renderer): what the engine draws through it, picks, effects, overlays.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/logic/LogicManager.h"
#include "engine/window/ILayout.h"
#include "engine/window/Window.h"
#include "ply/PlyReader.h"
#include "support/QtTestSupport.h"
#include "qt/QtView.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"
#include "support/GLView.h"

using velmaris::core::event::EventManager;
using velmaris::qt::QtView;
using velmaris::scene::SceneManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::GLView;
using velmaris::testing::processEventsUntil;

namespace {

// Every test gets its own event manager, scene and view. The view is created but not shown, so a
// test can still act on it before its GL context exists.
class ViewGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmaris::testing::qtApplication();
        events = boost::make_shared<EventManager>(false);
        scene = boost::make_shared<SceneManager>(events);
        view.reset(new GLView());
        view->setEventManager(events);
        // The pixel positions in the tests rest on this size: (160, 120) is the middle, and y from
        // the bottom is 240 minus y from the top.
        view->resize(320, 240);
    }
    void TearDown() override
    {
        // The view goes first, while the scene and event manager it uses still exist; only then is
        // the scene stopped.
        view.reset();
        scene->stop();
    }

    // Shows the view and waits for its engine window and a first frame.
    void showView()
    {
        view->show();
        // A window alone is not enough: the first frame shows that painting works, so tests can go
        // on from a running view.
        ASSERT_TRUE(processEventsUntil([&] { return view->getWindow() && view->frames > 0; }, 20000));
    }
    // Waits until n more frames have been presented.
    bool frames(int n)
    {
        // Counted from the present frame number, so frames painted earlier do not count.
        const int target = view->frames + n;
        return processEventsUntil([&] {
            // Asks for a repaint on each round until the target is reached, since a view with
            // nothing new to show need not paint by itself.
            if (view->frames < target)
                view->update();
            return view->frames >= target;
        }, 20000);
    }
    // Returns the id of the first node that has geometry. The result is empty both when the file
    // cannot be read and when no node has geometry, so callers check it with empty().
    std::string loadModel()
    {
        // The scene is locked while the reader fills it, as the engine may use it at the same
        // time.
        scene->lockScene();
        const bool loaded = velmaris::ply::PlyReader(VELMARIS_EXAMPLE_MODEL).loadScene(scene);
        scene->unlockScene();
        if (!loaded)
            return std::string();
        for (const boost::shared_ptr<velmaris::scene::Node>& node : scene->getNodeArray())
            if (node->getInstanceGeometryCount() > 0)
                return node->getID();
        return std::string();
    }
    // What a person sees: the window as the X server shows it.
    QImage onScreen()
    {
        // Reads the window from the screen and not from the view's framebuffer, so whatever is
        // painted over the engine's picture is included.
        return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QColor backgroundOf(const QtView& v)
    {
        // Only red, green and blue are used; the alpha part is left out, as near() does not
        // compare it either.
        const Eigen::Vector4f c = v.getWindow()->getBackgroundColor();
        return QColor::fromRgbF(c.x(), c.y(), c.z());
    }
    // Each channel is compared by itself, with the limit included. At the default of 6, (100, 100,
    // 100) is near (106, 94, 100) but not (107, 100, 100).
    static bool near(QColor a, QColor b, int tolerance = 6)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<SceneManager> scene;
    std::unique_ptr<GLView> view;
};

// The window is made on the first show, and attaching a scene works only from then on. A scene
// attached earlier is not remembered, so it has to be attached again.
TEST_F(ViewGLTest, TheEngineWindowIsMadeOnFirstShowAndNamedAfterTheView)
{
    view->attach(scene); // before the first show: no window, no effect
    EXPECT_FALSE(view->getWindow());
    showView();
    EXPECT_EQ(view->getWindow()->getName(), "QtView::window");
    // Shows that the first attach() was dropped and not put off until the window existed.
    EXPECT_FALSE(view->getWindow()->getSceneManager());
    view->attach(scene);
    EXPECT_EQ(view->getWindow()->getSceneManager(), scene);
}

TEST_F(ViewGLTest, ALoadedModelIsDrawnWhereItStandsOverTheBackground)
{
    // The model is loaded before the scene is attached, so the window finds it complete.
    ASSERT_FALSE(loadModel().empty());
    showView();
    view->attach(scene);
    ASSERT_TRUE(frames(3));
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QColor background = backgroundOf(*view);
    EXPECT_TRUE(near(image.pixelColor(3, 3), background)) << "a corner shows the background";
    // The comparison is with the background and not with a fixed model colour, so the model's
    // shading does not matter.
    EXPECT_FALSE(near(image.pixelColor(160, 120), background)) << "the model stands in the middle";
    EXPECT_NE(image.pixelColor(160, 120), QColor(255, 0, 0)) << "the engine's picture covers the clear colour";
}

// The view draws the engine's picture into its own framebuffer: it must
// show what the engine draws into its colour target, pixel for pixel, with
// and without a full-screen pass.
TEST_F(ViewGLTest, TheViewShowsThePictureTheEngineDrawsIntoItsColourTarget)
{
    ASSERT_FALSE(loadModel().empty());
    showView();
    view->attach(scene);
    velmaris::engine::window::Window& window = *view->getWindow();
    auto fx = window.getFXManager();
    ASSERT_TRUE(fx->addEffect(boost::make_shared<velmaris::scene::Effect>(
        "vignetteFx", std::string(VELMARIS_EXAMPLES_DATA) + "/vignette.cgfx", "")));
    auto vignette = fx->addSceneEffectInstance(boost::make_shared<velmaris::scene::Material>("vignetteMaterial", "vignetteFx"));
    // The case without the pass has to come first, because the pass stays in the pipeline once it
    // has been added.
    for (bool withPass : {false, true}) {
        SCOPED_TRACE(withPass ? "with a vignette pass" : "no pass");
        if (withPass) {
            window.getFXPipeline()->pushBack(vignette);
            // The data holds the material's id, the parameter's name and the new value, here 1 for
            // "vignette".
            events->triggerEvent("ChangeMaterialParameter", "vignetteMaterial, vignette, 1");
        }
        ASSERT_TRUE(frames(2));
        const QImage shown = view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        // Rendering and reading back happen outside the view's own paint, so its GL context has to
        // be made current by hand and released afterwards.
        view->makeCurrent();
        // Draws the same state once more, so the colour target can be compared with the picture
        // grabbed just before.
        window.render();
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(window.getColorRenderTarget()->readPixels(rgba));
        view->doneCurrent();
        // Four bytes per pixel. This check has to be fatal, because the loop below computes
        // positions in the buffer from the image's size.
        ASSERT_EQ(rgba.size(), std::size_t(shown.width()) * shown.height() * 4);
        int differing = 0;
        // Image row 0 is the top and is compared with the target's last row: at a height of 240,
        // row 0 pairs with 239 and row 239 with 0. Each row counts once, however many of its bytes
        // differ.
        for (int y = 0; y < shown.height(); ++y) // the target's rows run from the bottom
            differing += std::memcmp(shown.constScanLine(y), &rgba[std::size_t(shown.height() - 1 - y) * shown.width() * 4],
                             std::size_t(shown.width()) * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows that differ";
    }
}

TEST_F(ViewGLTest, InputReachesTheEnginesLogicManagerWithYFromTheBottom)
{
    showView();
    QTest::mouseMove(view.get(), QPoint(40, 30));
    // The move may arrive only after some events have run, hence the wait. From the top y is 30,
    // so the engine must see 240 - 30 = 210.
    ASSERT_TRUE(processEventsUntil([&] {
        return view->getWindow()->getLogicManager()->getMousePosition() == Eigen::Vector2i(40, 210);
    }));
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    // The press brings its own position, so the mouse position changes without a separate move:
    // 240 - 60 = 180.
    EXPECT_EQ(view->getWindow()->getLogicManager()->getMousePosition(), Eigen::Vector2i(50, 180));
    EXPECT_TRUE(view->getWindow()->getLogicManager()->isButtonPressed(Qt::LeftButton));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    EXPECT_FALSE(view->getWindow()->getLogicManager()->isButtonPressed(Qt::LeftButton));
}

TEST_F(ViewGLTest, APickedDropBindsTheMaterialToTheObjectUnderThePoint)
{
    const std::string nodeID = loadModel();
    ASSERT_FALSE(nodeID.empty());
    scene->lockScene();
    // The material has to be in the scene under the id "brick", the id the drop passes on.
    scene->addMaterial(boost::make_shared<velmaris::scene::Material>("brick", "defaultEffect"));
    scene->unlockScene();
    showView();
    view->attach(scene);
    ASSERT_TRUE(frames(2));

    EventRecorder picks(events, {"ObjectPicked"});
    EventRecorder bound(events, {"NodeMaterialChanged"});
    // What the drop does: a pick at the drop point, then the id kept.
    view->getWindow()->getLayout()->requestPick(160, 120, "DropMaterial");
    // The id waits here until the pick is answered, because the object under the point is known
    // only then.
    view->droppedMaterialId = "brick";
    // Repaints on each round, so that the pick gets the frames it needs to be answered.
    ASSERT_TRUE(processEventsUntil([&] {
        view->update();
        return !bound.get().empty();
    }, 20000));
    ASSERT_EQ(picks.get().size(), 1u);
    velmaris::core::event::EventData answer(picks.get()[0].second);
    EXPECT_EQ(answer.getArg(1), nodeID);
    EXPECT_EQ(answer.getArg(6), "DropMaterial");
    // Node id and arguments 2 and 3 are taken over from the pick's answer and the kept material id
    // is added, joined by commas without spaces.
    EXPECT_EQ(bound.get()[0].second, nodeID + "," + answer.getArg(2) + "," + answer.getArg(3) + ",brick");
    // Cleared after use, so a later pick does not bind the same material again.
    EXPECT_EQ(view->droppedMaterialId, "");

    // A miss answers nothing and binds nothing.
    picks.clear();
    // (2, 2) lies in a corner, where only the background shows.
    view->getWindow()->getLayout()->requestPick(2, 2, "DropMaterial");
    ASSERT_TRUE(frames(3));
    EXPECT_TRUE(picks.get().empty());
}

TEST_F(ViewGLTest, LoadedEffectsRunInOrderAtTheNextPaintAndReuseAKnownFile)
{
    const std::string nodeID = loadModel();
    ASSERT_FALSE(nodeID.empty());
    showView();
    view->attach(scene);
    ASSERT_TRUE(frames(1));
    // Scene and model may bring effects and materials of their own, so the checks count from these
    // starting sizes.
    const std::size_t effectsBefore = scene->getEffectLibrary().size();
    const std::size_t materialsBefore = scene->getMaterialList().size();
    EventRecorder bound(events, {"NodeMaterialChanged"});

    view->loadEffect("first.cgfx", nodeID, 0, 0);
    // The same file a second time: it must lead to a second material but not to a second effect.
    view->loadEffect("first.cgfx", nodeID, 0, 0);
    view->loadEffect("second.cgfx", nodeID, 0, 0);
    // loadEffect() only queues the work; the scene stays unchanged until the view paints.
    EXPECT_EQ(scene->getMaterialList().size(), materialsBefore) << "nothing before the paint";
    ASSERT_TRUE(frames(1)); // needsUpdate asked for it

    // Both lists are copied under the lock, so the checks below can read them after it is
    // released.
    scene->lockScene();
    const auto effects = scene->getEffectLibrary();
    const auto materials = scene->getMaterialList();
    scene->unlockScene();
    // Three calls with two different files give 2 new effects and 3 new materials. The first two
    // materials share the first effect, and the order follows the calls.
    ASSERT_EQ(effects.size(), effectsBefore + 2);
    ASSERT_EQ(materials.size(), materialsBefore + 3);
    EXPECT_EQ(effects[effectsBefore]->getFilename(), "first.cgfx");
    EXPECT_EQ(effects[effectsBefore + 1]->getFilename(), "second.cgfx");
    EXPECT_EQ(materials[materialsBefore]->getEffectID(), effects[effectsBefore]->getID());
    EXPECT_EQ(materials[materialsBefore + 1]->getEffectID(), effects[effectsBefore]->getID());
    EXPECT_EQ(materials[materialsBefore + 2]->getEffectID(), effects[effectsBefore + 1]->getID());
    ASSERT_EQ(bound.get().size(), 3u);
    EXPECT_EQ(bound.get()[2].second, nodeID + ",0,0," + materials[materialsBefore + 2]->getMaterialID());
}

// Loads one more effect from inside the run of a queued one.
class LoadEffectOnMaterialList : public velmaris::core::event::EventListener {
public:
    // Keeps a reference to the view, so the view has to outlive the listener.
    LoadEffectOnMaterialList(QtView& view, std::string nodeID) : view(view), nodeID(std::move(nodeID)) {}
    void handleEvent(velmaris::core::event::Event event) override
    {
        if (event.getEventData().getArg(1) == "MaterialList" && !done) {
            // Set before the call, so a further MaterialList event, such as the one the nested
            // effect causes, does not queue another.
            done = true;
            view.loadEffect("nested.cgfx", nodeID, 0, 0);
        }
    }
    bool done = false;

private:
    QtView& view;
    std::string nodeID;
};

// The listener calls loadEffect() while the view is working through its queue. The new call must
// neither be lost nor disturb the run in progress.
TEST_F(ViewGLTest, AQueuedCallMayQueueAnotherForTheNextPaint)
{
    const std::string nodeID = loadModel();
    ASSERT_FALSE(nodeID.empty());
    showView();
    view->attach(scene);
    ASSERT_TRUE(frames(1));
    LoadEffectOnMaterialList nested(*view, nodeID);
    // The manager gets a pointer to a local object, which is why the listener is removed at the
    // end of the test.
    events->registerEventListener(&nested, velmaris::core::event::EventType("SceneUpdate"));

    view->loadEffect("outer.cgfx", nodeID, 0, 0);
    ASSERT_TRUE(frames(1));
    EXPECT_TRUE(nested.done);
    // The wait does not call update(), so the nested call itself must have led to another paint.
    ASSERT_TRUE(processEventsUntil([&] {
        scene->lockScene();
        const bool loaded = bool(scene->getEffectByFilename("nested.cgfx"));
        scene->unlockScene();
        return loaded;
    }, 20000)) << "the nested call ran at a later paint";
    events->removeEventListener(&nested);
}

TEST_F(ViewGLTest, TheLogoStandsInTheLowerRightCorner)
{
    showView();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 255, 0));
    view->setLogo(logo);
    ASSERT_TRUE(frames(2));
    // The samples are (290, 220) inside the logo, (290, 200) above it and (260, 220) to the left
    // of it. The last two show that it is neither higher nor wider than expected.
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // x from 320 - 40 - 10 = 270 to 310, y from 10 to 30 above the bottom.
    EXPECT_EQ(image.pixelColor(290, 240 - 20), QColor(0, 255, 0));
    EXPECT_NE(image.pixelColor(290, 240 - 40), QColor(0, 255, 0));
    EXPECT_NE(image.pixelColor(260, 240 - 20), QColor(0, 255, 0));
    // Switching the logo off must take effect on a view that has already drawn it.
    view->enableLogo(false);
    ASSERT_TRUE(frames(2));
    EXPECT_NE(view->grabFramebuffer().convertToFormat(QImage::Format_RGB32).pixelColor(290, 240 - 20),
              QColor(0, 255, 0));
}

// A logo set before the first show waits for the GL context; whichever of
// setLogo and enableLogo came last decides whether it is drawn.
TEST_F(ViewGLTest, BeforeTheFirstShowTheLastLogoCallWins)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 255, 0));
    const struct {
        const char* order;
        // Selects which call comes first: true means setLogo() and then enableLogo(false), with a
        // final enableLogo(true) if the logo should be drawn; false means enableLogo(false) and
        // then setLogo().
        bool enableFirst;
        bool drawn;
    } cases[] = {{"enableLogo(false), then setLogo", false, true},
                 {"setLogo, then enableLogo(false)", true, false},
                 {"setLogo, enableLogo(false), enableLogo(true)", true, true}};
    for (const auto& c : cases) {
        // Each case needs a new view, as only one that has not been shown lacks its GL context.
        view.reset(new GLView());
        view->setEventManager(events);
        view->resize(320, 240);
        if (c.enableFirst) {
            view->setLogo(logo);
            view->enableLogo(false);
            if (c.drawn)
                view->enableLogo(true);
        } else {
            view->enableLogo(false);
            view->setLogo(logo);
        }
        showView();
        ASSERT_TRUE(frames(2));
        const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        // The sample point lies inside the logo's rectangle, so it is pure green exactly when the
        // logo was drawn.
        EXPECT_EQ(image.pixelColor(290, 240 - 20) == QColor(0, 255, 0), c.drawn) << c.order;
    }
}

TEST_F(ViewGLTest, StatisticsShadowMapsAndCursorTextAreDrawnOverTheScene)
{
    // The thumbnails show the shadow maps of lights, so the scene needs at least one light.
    scene->createNewLight(velmaris::scene::Light::POINT, "lamp", "lamp_node", "");
    ASSERT_EQ(scene->getLightLibrary().size(), 1u);
    showView();
    view->attach(scene);
    ASSERT_TRUE(frames(2));
    const QColor background = backgroundOf(*view);
    // Counts the pixels with a gray value above 200. QRect's bottom() and right() are still inside
    // the area, hence the <= in both loops: a top of 16 and a height of 24 cover rows 16 to 39.
    auto brightIn = [](const QImage& image, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(image.pixel(x, y)) > 200;
        return n;
    };
    // Thumbnail slot 0 spans x 110 to 310 and 11 to 210 below the top.
    const QRect statsTitle(16, 16, 150, 24);
    // Taken before anything is switched on, to show that the places examined later are plain
    // background at first.
    const QImage before = onScreen();
    EXPECT_TRUE(near(before.pixelColor(200, 100), background));
    EXPECT_EQ(brightIn(before, statsTitle), 0);

    view->setShowStats(true);
    view->showStringAtCursor("Here");
    // The cursor text follows the mouse. The sample at (62, 152) lies 2 pixels right of and below
    // this position, just inside the box.
    QTest::mouseMove(view.get(), QPoint(60, 150));
    ASSERT_TRUE(frames(3));
    const QImage after = onScreen();
    EXPECT_FALSE(near(after.pixelColor(200, 100), background)) << "the light's shadow map";
    EXPECT_GT(brightIn(after, statsTitle), 10) << "the statistics title";
    // The cursor box: (180, 180, 200) fill from the mouse position down.
    EXPECT_TRUE(near(after.pixelColor(62, 152), QColor(180, 180, 200), 40));
}

// The message's position is doubled on the way to the screen: (20, 30) in the event becomes (40,
// 60) in the window.
TEST_F(ViewGLTest, AMessageIsShownOnScreenWhileItLasts)
{
    showView();
    view->attach(scene);
    // The data holds the text and then x and y. A row of wide letters leaves enough bright pixels
    // to count.
    events->triggerEvent("DisplayMessageAt", "MMMMMMMM, 20, 30");
    // Fully faded in after 5 ticks of 50 ms.
    ASSERT_TRUE(processEventsUntil([&] { return !view->messages.empty() && view->messages[0].phase == 1; }));
    ASSERT_TRUE(frames(2));
    const QImage image = onScreen();
    int bright = 0;
    // Rows 45 to 61 take in the letters standing on the base line at 60, and the columns start
    // where the text starts, at x = 40.
    for (int y = 45; y <= 61; ++y)
        for (int x = 40; x < 140; ++x)
            bright += qGray(image.pixel(x, y)) > 230;
    EXPECT_GT(bright, 20) << "the text's base line at twice the position, (40, 60)";
}

// Two threads raise events without pause while the GUI thread paints, to show that requests from
// other threads neither stop nor break painting.
TEST_F(ViewGLTest, SyncSceneAndMessagesFromOtherThreadsWhilePainting)
{
    ASSERT_FALSE(loadModel().empty());
    showView();
    view->attach(scene);
    view->setShowStats(true);
    std::atomic<bool> stop(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // t is captured by value because the loop changes it while the threads run. Thread 0
            // asks for scene syncs, thread 1 sends messages.
            int i = 0;
            while (!stop.load()) {
                if (t == 0)
                    events->triggerEvent("SyncScene", "");
                else
                    events->triggerEvent("DisplayMessageAt", "busy " + std::to_string(i % 9) + ", 10, 10");
                ++i;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    const int start = view->frames;
    QElapsedTimer timer;
    timer.start();
    // Painting happens only inside this loop, on the GUI thread, for about 1.5 seconds. It does
    // not call update(), so it adds no repaint requests of its own.
    while (timer.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The threads use stop and the fixture by reference, so they have to be stopped and joined
    // before the test ends.
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(view->frames - start, 2) << "the repaint requests were painted";
    // At least one message from the second thread must have reached the view and still be showing.
    EXPECT_FALSE(view->messages.empty());
}

} // namespace
