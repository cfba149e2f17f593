/*
 * Checks that cameras and lights start with known values, take new ones through their setters and
 * announce those changes through their scene's event manager. An EventRecorder subscribes to the
 * named events before the setters run, and an entry's second field is compared with the identifier
 * of the sender. Both types reach the scene through a weak link, so the last tests drop the shared
 * owners and check what still works afterwards.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/NodeTestSupport.h"
#include "scene/Camera.h"
#include "scene/CameraInstance.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::EventRecorder;
using velmaris::testing::SceneFixture;

TEST(Camera, DefaultsDependOnTheType)
{
    // Only getYFov() depends on the type; the near and far distances are expected to be 0.1 and
    // 10000 for both.
    struct Case {
        Camera::Type type;
        float yFov;
    } cases[] = {{Camera::PERSPECTIVE, 45.0f}, {Camera::ORTHOGRAPHIC, 1.0f}};
    for (const Case& c : cases) {
        Camera camera(boost::shared_ptr<SceneManager>(), c.type, "cam", "name");
        EXPECT_EQ(camera.getCameraType(), c.type);
        EXPECT_EQ(camera.getID(), "cam");
        EXPECT_EQ(camera.getName(), "name");
        EXPECT_FLOAT_EQ(camera.getYFov(), c.yFov);
        EXPECT_FLOAT_EQ(camera.getZNear(), 0.1f);
        EXPECT_FLOAT_EQ(camera.getZFar(), 10000.0f);
    }
}

TEST(Camera, ProjectionSettersRaiseOneEventEachAndTheTypeNone)
{
    SceneFixture f;
    EventRecorder recorder(f.events, {"CameraUpdated"});
    Camera camera(f.scene, Camera::PERSPECTIVE, "cam1", "");

    camera.setZFar(500);
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, "cam1");
    EXPECT_FLOAT_EQ(camera.getZFar(), 500);

    camera.setCameraType(Camera::ORTHOGRAPHIC);
    EXPECT_EQ(recorder.count("CameraUpdated"), 1u);
    // The orthographic default of 1 applies at construction only, so a later switch must not
    // overwrite the 45.
    EXPECT_FLOAT_EQ(camera.getYFov(), 45) << "the values stay when the type changes";

    camera.setYFov(60);
    camera.setZNear(-1); // stored unchecked
    camera.setZNear(-1); // also when nothing changes
    // One event for setZFar, one for setYFov and two for setZNear, the second of which repeats the
    // value; setCameraType adds none.
    EXPECT_EQ(recorder.count("CameraUpdated"), 4u);
    EXPECT_FLOAT_EQ(camera.getZNear(), -1);
}

TEST(Light, DefaultsAndEvents)
{
    SceneFixture f;
    EventRecorder recorder(f.events, {"LightUpdated"});
    Light light(f.scene, Light::SPOT, "lamp", "Lamp");
    EXPECT_EQ(light.getID(), "lamp");
    EXPECT_EQ(light.getName(), "Lamp");
    EXPECT_EQ(light.getLightType(), Light::SPOT);
    EXPECT_EQ(light.getColor(), Eigen::Vector3f(1, 1, 1));
    EXPECT_EQ(light.getConstantAttenuation(), 1);
    EXPECT_EQ(light.getLinearAttenuation(), 0);
    EXPECT_EQ(light.getQuadraticAttenuation(), 0);
    EXPECT_EQ(light.getFallOffAngle(), 180);
    EXPECT_EQ(light.getFallOffExponent(), 0);

    light.setColor(0.5f, 0.5f, 0.5f);
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, "lamp");
    EXPECT_EQ(light.getColor(), Eigen::Vector3f(0.5f, 0.5f, 0.5f));

    light.setLightType(Light::POINT);
    EXPECT_EQ(recorder.count("LightUpdated"), 1u);
    EXPECT_EQ(light.getLightType(), Light::POINT);

    light.setColor(Eigen::Vector3f(0, 1, 0));
    // Three different numbers tell the arguments apart: constant 2, linear 3, quadratic 4.
    light.setAttenuation(2, 3, 4);
    light.setFallOff(45, 2);
    // Both setColor overloads, setAttenuation and setFallOff count one each, though the last two
    // store several values at once.
    EXPECT_EQ(recorder.count("LightUpdated"), 4u);
    EXPECT_EQ(light.getQuadraticAttenuation(), 4);
    EXPECT_EQ(light.getLinearAttenuation(), 3);
    EXPECT_EQ(light.getFallOffAngle(), 45);
    EXPECT_EQ(light.getFallOffExponent(), 2);
}

TEST(CameraLight, WithoutTheirSceneTheyStillTakeValues)
{
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    EventRecorder recorder(events, {"CameraUpdated", "LightUpdated"});
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    Camera camera(scene, Camera::PERSPECTIVE, "c", "");
    Light light(scene, Light::AMBIENT, "l", "");
    Camera copy = camera; // copies keep the weak scene link
    // The test keeps its own pointer to the event manager, so the missing events below come from
    // the lost scene and not from a destroyed manager.
    scene.reset();

    camera.setYFov(30);
    copy.setZFar(3);
    light.setFallOff(10, 1);
    EXPECT_FLOAT_EQ(camera.getYFov(), 30);
    EXPECT_FLOAT_EQ(copy.getZFar(), 3);
    EXPECT_FLOAT_EQ(light.getFallOffAngle(), 10);
    EXPECT_TRUE(recorder.get().empty());
}

TEST(CameraInstance, HoldsNeitherItsCameraNorItsNode)
{
    boost::shared_ptr<Camera> camera(new Camera(boost::shared_ptr<SceneManager>(), Camera::PERSPECTIVE, "c", ""));
    boost::shared_ptr<Node> node(new Node(boost::shared_ptr<SceneManager>()));
    CameraInstance instance(node, camera, "sid1");
    EXPECT_EQ(instance.getCamera(), camera);
    EXPECT_EQ(instance.getParentNode(), node);
    EXPECT_EQ(instance.getSID(), "sid1");
    instance.setSID("sid2");
    EXPECT_EQ(instance.getSID(), "sid2");

    // The instance is no owner, so dropping the last shared pointers empties both getters instead
    // of leaving them dangling.
    camera.reset();
    node.reset();
    EXPECT_FALSE(instance.getCamera());
    EXPECT_FALSE(instance.getParentNode());
}
