/*
 * Feeds made-up mouse, wheel and key calls to the input code and checks the camera they leave
 * behind. The first test covers the record of held input by itself. The Camera fixture then works
 * on a bare handler from a known view, and the last test sends input through a window's logic
 * manager and reads that window's camera, which shows the two are connected. Turns and pans are
 * checked by distance and absolute value, so their sign is left open.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/logic/CameraInputHandler.h"
#include "engine/logic/detail/InputCodes.h"
#include "engine/logic/LogicManager.h"
#include "engine/window/Window.h"

using namespace velmaris::engine::logic;
using velmaris::core::event::EventManager;
using velmaris::engine::window::Window;

namespace {

TEST(LogicManager, KeepsTheForwardedInputUntilReset)
{
    LogicManager logic;
    logic.mousePressed(LeftButton, 10, 20, ShiftModifier);
    logic.keyPressed(Key_W, NoModifier);
    EXPECT_TRUE(logic.isButtonPressed(LeftButton));
    EXPECT_FALSE(logic.isButtonPressed(MiddleButton));
    EXPECT_TRUE(logic.isKeyPressed(Key_W));
    EXPECT_EQ(logic.getMousePosition(), Eigen::Vector2i(10, 20));
    logic.mouseMoved(30, 5, ControlModifier);
    EXPECT_EQ(logic.getMousePosition(), Eigen::Vector2i(30, 5));
    EXPECT_EQ(logic.getModifiers(), ControlModifier);
    logic.mouseWheel(0, -1, 7, 8, NoModifier);
    EXPECT_EQ(logic.getMousePosition(), Eigen::Vector2i(7, 8));

    // The left button and W are still held at this point, with no release sent, so it is the reset
    // that has to clear them.
    logic.resetInputState();
    EXPECT_FALSE(logic.isButtonPressed(LeftButton));
    EXPECT_FALSE(logic.isKeyPressed(Key_W));
    EXPECT_EQ(logic.getModifiers(), NoModifier);
    // The position is where the mouse is, not held input.
    EXPECT_EQ(logic.getMousePosition(), Eigen::Vector2i(7, 8));

    logic.mousePressed(MiddleButton, 1, 1, NoModifier);
    logic.mouseReleased(MiddleButton, 2, 2, NoModifier);
    // The reset has already cleared W, so this release arrives without a matching press and has to
    // be accepted.
    logic.keyReleased(Key_W, NoModifier);
    EXPECT_FALSE(logic.isButtonPressed(MiddleButton));
}

// Looks along negative z from ten units away with y up, so expected distances are simple multiples
// of 10.
struct Camera : ::testing::Test {
    CameraInputHandler camera;
    const Eigen::Vector3f eye{0.0f, 0.0f, 10.0f};
    const Eigen::Vector3f target{0.0f, 0.0f, 0.0f};
    Camera() { camera.setView(eye, target, Eigen::Vector3f::UnitY()); }
    float distance() const { return (camera.getEye() - camera.getTarget()).norm(); }
    // One whole gesture. The move is measured from the press at (100, 100), and the release ends
    // it, so a second drag builds on the view the first one left.
    void drag(int button, int dx, int dy)
    {
        camera.mousePressed(button, 100, 100, 0);
        camera.mouseMoved(100 + dx, 100 + dy, 0);
        camera.mouseReleased(button, 100 + dx, 100 + dy, 0);
    }
};

TEST_F(Camera, LeftDragOrbitsAroundTheTarget)
{
    drag(LeftButton, 180, 0); // 90 degrees at half a degree per pixel
    EXPECT_NEAR(distance(), 10.0f, 1e-3f);
    EXPECT_TRUE(camera.getTarget().isApprox(target));
    // A quarter turn about y carries the eye from (0, 0, 10) to 10 or -10 on the x axis.
    EXPECT_NEAR(std::fabs(camera.getEye().x()), 10.0f, 1e-3f);
    EXPECT_NEAR(camera.getEye().z(), 0.0f, 1e-3f);
    // Starts from the eye on the x axis: 90 pixels tilt it by 45 degrees, so |y| becomes 10 *
    // sqrt(0.5), about 7.07.
    drag(LeftButton, 0, 90); // pitch 45 degrees
    EXPECT_NEAR(distance(), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(camera.getEye().y()), 10.0f * std::sqrt(0.5f), 1e-3f);
}

TEST_F(Camera, MiddleDragPansAndTheWheelZooms)
{
    drag(MiddleButton, 50, 0);
    EXPECT_NEAR(distance(), 10.0f, 1e-4f);
    // A pan shifts eye and target by the same vector, so their difference stays (0, 0, 10).
    EXPECT_TRUE((camera.getEye() - camera.getTarget()).isApprox(eye - target));
    EXPECT_GT(std::fabs(camera.getTarget().x()), 0.1f);
    EXPECT_NEAR(camera.getTarget().y(), 0.0f, 1e-5f);

    const float before = distance();
    camera.mouseWheel(0, 1, 0, 0, 0);
    EXPECT_NEAR(distance(), before * 0.9f, 1e-4f);
    // The step back divides by 0.9 instead of multiplying by 1.1: 10 goes to 9 and returns to 10,
    // not to 9.9.
    camera.mouseWheel(0, -1, 0, 0, 0);
    EXPECT_NEAR(distance(), before, 1e-4f);
    // Moving the mouse with no button held, or with the right one, moves nothing.
    const Eigen::Vector3f still = camera.getEye();
    camera.mouseMoved(300, 300, 0);
    drag(RightButton, 40, 40);
    EXPECT_TRUE(camera.getEye().isApprox(still));
}

TEST_F(Camera, KeysOrbitZoomAndPan)
{
    struct Case {
        int key;
        float distanceFactor; // 1: the distance stays
        bool targetMoves;
    };
    const Case cases[] = {{Key_Left, 1.0f, false}, {Key_Right, 1.0f, false}, {Key_Up, 1.0f, false},
        {Key_Down, 1.0f, false}, {Key_W, 0.9f, false}, {Key_Plus, 0.9f, false}, {Key_S, 1.0f / 0.9f, false},
        {Key_Minus, 1.0f / 0.9f, false}, {Key_A, 1.0f, true}, {Key_D, 1.0f, true}, {Key_Q, 1.0f, true},
        {Key_E, 1.0f, true}};
    for (const Case& c : cases) {
        // Without a fresh view the zooms would add up: W and then Plus would leave 8.1 instead of
        // 9.
        camera.setView(eye, target, Eigen::Vector3f::UnitY());
        // Read after setView, so the key press alone has to account for the higher revision.
        const unsigned long revision = camera.getRevision();
        camera.keyPressed(c.key, 0);
        EXPECT_GT(camera.getRevision(), revision) << c.key;
        EXPECT_NEAR(distance(), 10.0f * c.distanceFactor, 1e-3f) << c.key;
        EXPECT_EQ(!camera.getTarget().isApprox(target), c.targetMoves) << c.key;
        EXPECT_FALSE(camera.getEye().isApprox(eye)) << c.key;
    }
    camera.setView(eye, target, Eigen::Vector3f::UnitY());
    camera.keyPressed(0x20, 0); // space: not a camera key
    EXPECT_TRUE(camera.getEye().isApprox(eye));
}

TEST_F(Camera, TheViewMatrixLooksFromTheEyeAtTheTarget)
{
    const Eigen::Matrix4f view = camera.getViewMatrix();
    const Eigen::Vector4f targetInView = view * Eigen::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    // View space looks along negative z, so a target ten units ahead lands at z = -10.
    EXPECT_NEAR(targetInView.z(), -10.0f, 1e-4f);
    EXPECT_NEAR(targetInView.x(), 0.0f, 1e-4f);
    const Eigen::Vector4f above = view * Eigen::Vector4f(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(above.y(), 1.0f, 1e-4f);
}

TEST(WindowInput, ForwardedInputMovesTheWindowCamera)
{
    auto events = boost::make_shared<EventManager>(false);
    Window window(events, "input::window");
    auto camera = window.getCameraInputHandler();
    camera->setView(Eigen::Vector3f(0.0f, 0.0f, 4.0f), Eigen::Vector3f::Zero(), Eigen::Vector3f::UnitY());
    auto logic = window.getLogicManager();
    logic->mousePressed(LeftButton, 10, 10, 0);
    logic->mouseMoved(30, 10, 0);
    logic->mouseReleased(LeftButton, 30, 10, 0);
    EXPECT_FALSE(camera->getEye().isApprox(Eigen::Vector3f(0.0f, 0.0f, 4.0f)));
    EXPECT_NEAR(camera->getEye().norm(), 4.0f, 1e-4f);
    EXPECT_EQ(logic->getMousePosition(), Eigen::Vector2i(30, 10));
    logic->mouseWheel(0, 1, 30, 10, 0);
    // The orbit kept the distance at 4, so one wheel step gives 4 * 0.9 = 3.6.
    EXPECT_NEAR(camera->getEye().norm(), 3.6f, 1e-4f);
}

} // namespace
