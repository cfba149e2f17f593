/*
 * Renders small scenes into a real window's colour target and judges the result by reading single
 * pixels back. A test fills the fixture's scene, attaches it to the window, and calls frame(),
 * which updates, renders and copies the target into the shared pixel array that at(),
 * isBackground() and save() read. Changes made after that, by event, by input or under the scene
 * lock, are judged after another frame(), since the array holds the last frame read. Beside the
 * pixels, renderer counters, recorded events and log lines show how a frame came about.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>
#include <QImage>

#include "core/event/EventData.h"
#include "core/event/EventManager.h"
#include "engine/fx/FXEffect.h"
#include "engine/fx/FXManager.h"
#include "engine/light/LightManager.h"
#include "engine/logic/detail/InputCodes.h"
#include "engine/renderer/detail/Renderer.h"
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/window/Window.h"
#include "ply/PeakMemory.h"
#include "ply/PlyReader.h"
#include "scene/CameraInstance.h"
#include "scene/Light.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"
#include "support/DataDir.h"
#include "support/EngineTestScene.h"
#include "support/EventRecorder.h"
#include "support/GLTestContext.h"
#include "support/LargePng.h"

using namespace velmaris;
using velmaris::core::event::EventManager;
using velmaris::engine::window::Window;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;
namespace vt = velmaris::testing;

namespace {

using Pixel = std::array<int, 4>;

// Window and scene share one event manager, so an event triggered here reaches the window under
// test. A test adds its meshes to the scene and attaches it itself; SetUp() attaches nothing.
struct Render : ::testing::Test {
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
    boost::shared_ptr<Window> window;
    std::vector<std::uint8_t> pixels;
    static constexpr int size = 64;

    // The GL context has to be current before the window is initialised. A fatal failure here
    // skips the test body, but TearDown() still runs, possibly with a window that was never made.
    void SetUp() override
    {
        auto& gl = vt::GLTestContext::instance();
        ASSERT_TRUE(gl.isValid()) << "no GL context";
        gl.makeCurrent();
        window.reset(new Window(events, "test::window"));
        window->resize(size, size);
        ASSERT_TRUE(window->init());
        // Pure blue is what isBackground() compares with, so the two must change together.
        window->setBackgroundColor(Eigen::Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    }
    void TearDown() override
    {
        // The window goes first, while the scene it may still be attached to is running; only then
        // is the scene stopped.
        window.reset();
        scene->stop();
    }

    // A fatal assertion leaves only this function, not the calling test: after a failed read-back
    // the test goes on with whatever the pixel array holds.
    void frame()
    {
        window->update();
        window->render();
        ASSERT_TRUE(window->getColorRenderTarget()->readPixels(pixels));
    }
    // Pixels lie row by row, four bytes each, with row 0 at the bottom of the picture. In a window
    // 64 wide, (32, 32) starts at byte 4 * (32 * 64 + 32) = 8320. The width is asked from the
    // window, so this holds after a resize, once a new frame has been read. Nothing checks x and y
    // against the size.
    Pixel at(int x, int y) const
    {
        const std::size_t i = 4u * (static_cast<std::size_t>(y) * window->getSize().x() + x);
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // An exact match that ignores alpha. It means something only while the clear colour is the
    // blue from SetUp(); a test that sets another background compares the channels itself.
    bool isBackground(const Pixel& p) const { return p[0] == 0 && p[1] == 0 && p[2] == 255; }
    void changeParameter(const std::string& data) { events->triggerEvent("ChangeMaterialParameter", data); }

    // Writes the last frame where VELMARIS_SAVE_FRAMES names a folder, to look at.
    void save(const std::string& name) const
    {
        const char* folder = std::getenv("VELMARIS_SAVE_FRAMES");
        if (!folder)
            return;
        const Eigen::Vector2i s = window->getSize();
        // QImage wraps the pixel array without copying it, so the array must outlive the image.
        // mirrored() then returns a flipped copy, because image files start at the top row and the
        // array at the bottom one.
        QImage image(pixels.data(), s.x(), s.y(), QImage::Format_RGBA8888);
        image.mirrored().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

TEST_F(Render, DrawsTheModelInItsMaterialColourOverTheBackground)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    save("grid_default");
    const Pixel centre = at(size / 2, size / 2);
    EXPECT_FALSE(isBackground(centre));
    // The default material is grey: lit, but without a hue.
    EXPECT_GT(centre[0], 60);
    EXPECT_NEAR(centre[0], centre[1], 3);
    EXPECT_NEAR(centre[1], centre[2], 3);
    // One pixel in from the border at all four corners: the model must cover the centre without
    // filling the frame.
    for (const auto& corner : {at(1, 1), at(size - 2, 1), at(1, size - 2), at(size - 2, size - 2)})
        EXPECT_TRUE(isBackground(corner));

    // Created after the first frame and just before the change, so that exactly one recorded event
    // can be expected below.
    EventRecorder recorder(events, {"MaterialParameterUpdated"});
    changeParameter("defaultMaterial, diffuseColor, 1 0 0 1");
    frame();
    save("grid_red");
    const Pixel red = at(size / 2, size / 2);
    // The hue is checked by ratio because lighting scales the colour: with red at 180, green and
    // blue must stay below 90.
    EXPECT_GT(red[0], 100);
    EXPECT_LT(red[1], red[0] / 2);
    EXPECT_LT(red[2], red[0] / 2);
    ASSERT_EQ(recorder.get().size(), 1u);
    // The answering event names the material and parameter without the value, and without the
    // blank after the comma that the request had.
    EXPECT_EQ(recorder.get()[0].second, "defaultMaterial,diffuseColor");
}

TEST_F(Render, AnotherSceneIsDrawnFromItsOwnMaterials)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    changeParameter("defaultMaterial, diffuseColor, 1 0 0 1");
    frame();
    // The red must really have been on screen, or the grey check on the second scene would prove
    // nothing.
    ASSERT_GT(at(size / 2, size / 2)[0], 2 * at(size / 2, size / 2)[1]);

    auto other = boost::make_shared<scene::SceneManager>(events);
    // Mesh and node carry the same ids as in the first scene, so anything cached by id alone would
    // show up as red here.
    vt::addMeshNode(other, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(other);
    frame();
    const Pixel grey = at(size / 2, size / 2);
    EXPECT_FALSE(isBackground(grey));
    EXPECT_NEAR(grey[0], grey[1], 3) << "the red of the scene before does not carry over";
    EXPECT_NEAR(grey[1], grey[2], 3);
    // The window is moved back before the other scene is stopped, so it is never left attached to
    // a stopped one. TearDown() stops only the fixture's scene.
    window->attach(scene);
    other->stop();
}

TEST_F(Render, ADiffuseTextureParameterIsReadAndShown)
{
    // mkdtemp() writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/velmaris-texture-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    // A path with a comma: the event's value is everything after the name.
    const std::string path = std::string(folder) + "/green, plain.png";
    // One colour throughout, so neither texture coordinates nor filtering can influence the pixel
    // that is checked.
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(path)));

    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    changeParameter("defaultMaterial, diffuseTexture, " + path);
    frame();
    save("grid_textured");
    const Pixel p = at(size / 2, size / 2);
    EXPECT_GT(p[1], 100);
    EXPECT_LT(p[0], p[1] / 2);
    EXPECT_LT(p[2], p[1] / 2);

    // A file that cannot be read leaves the surface untextured.
    changeParameter("defaultMaterial, diffuseTexture, " + std::string(folder) + "/missing.png");
    frame();
    const Pixel plain = at(size / 2, size / 2);
    EXPECT_NEAR(plain[0], plain[1], 3);
    // The file goes first because rmdir() removes only empty folders.
    std::remove(path.c_str());
    ::rmdir(folder);
}

// A material's texture file is read once and kept: a later change of the
// file is seen when the effect is loaded again.
TEST_F(Render, ATextureIsReadOnceAndAgainWhenItsEffectIsReloaded)
{
    char folder[] = "/tmp/velmaris-texture-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string path = std::string(folder) + "/plain.png";
    // Writes to the same path each time, so the material's parameter stays the same and only the
    // file's content changes.
    auto writeColour = [&](QColor colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(QString::fromStdString(path));
    };
    ASSERT_TRUE(writeColour(QColor(0, 255, 0)));
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    changeParameter("defaultMaterial, diffuseTexture, " + path);
    frame();
    const Pixel green = at(size / 2, size / 2);
    ASSERT_GT(green[1], 2 * green[0]);

    // No event announces this change; the next frame has to come out as before, equal in all four
    // channels.
    ASSERT_TRUE(writeColour(QColor(255, 0, 0)));
    frame();
    EXPECT_EQ(at(size / 2, size / 2), green) << "the file is not read every frame";
    auto fx = window->getFXManager();
    // The effect is reached through the material that uses it, so the reload hits the one holding
    // the texture.
    ASSERT_TRUE(fx->reloadEffect(fx->getFXMaterial("defaultMaterial")->getFXEffect()));
    frame();
    const Pixel red = at(size / 2, size / 2);
    EXPECT_GT(red[0], 2 * red[1]) << "the reload reads the changed file";
    std::remove(path.c_str());
    ::rmdir(folder);
}

// A small file may hold an image whose decoded copies would take
// gigabytes: its size is read first, and past the bound it is refused.
TEST_F(Render, ATextureOfTooManyPixelsIsRefusedBeforeItIsDecoded)
{
    char folder[] = "/tmp/velmaris-texture-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string path = std::string(folder) + "/huge.png";
    // 12000 x 12000 is 144,000,000 pixels. One decoded copy at four bytes a pixel would take
    // 576,000,000 bytes, about 549 MiB, well over the 400 MiB allowed below.
    ASSERT_TRUE(vt::writeLargeGreyPng(path, 12000, 12000, 0));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_LT(info.st_size, 2 << 20) << "small on disk";

    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    // Taken before the texture is set, as the reference for an untextured surface.
    const Pixel plain = at(size / 2, size / 2);
    // Listening starts before the parameter changes, so the message is caught whether the event or
    // the frame produces it.
    LogRecorder log("Engine.log");
    changeParameter("defaultMaterial, diffuseTexture, " + path);
    const long long growth = vt::peakMemoryGrowth([&] { frame(); });
    // A negative growth means the peak cannot be measured here. Only the memory bound is dropped
    // then; the log and the pixel are still checked.
    if (growth >= 0) {
        EXPECT_LT(growth, 400LL << 20) << "peak memory rose by " << (growth >> 20) << " MiB";
    }
    bool logged = false;
    for (const std::string& line : log.messages())
        logged = logged || (line.find("huge.png") != std::string::npos && line.find("12000 x 12000") != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_EQ(at(size / 2, size / 2), plain) << "drawn untextured (a black texture would darken it)";
    std::remove(path.c_str());
    ::rmdir(folder);
}

TEST_F(Render, TheCameraMovesWithTheForwardedInput)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    ASSERT_FALSE(isBackground(at(size / 2, size / 2)));
    auto logic = window->getLogicManager();
    // A quarter turn to the side: the grid is seen edge-on and vanishes.
    logic->mousePressed(engine::logic::LeftButton, 10, 10, 0);
    // The drag covers 180 pixels, from 10 to 190, and makes the quarter turn that orbit(-90, 0)
    // takes back further down.
    logic->mouseMoved(190, 10, 0);
    logic->mouseReleased(engine::logic::LeftButton, 190, 10, 0);
    frame();
    int covered = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            covered += !isBackground(at(x, y));
    // Seen edge-on, the grid may leave a thin line: up to two columns of 64 pixels, so fewer than
    // 128 of 4096.
    EXPECT_LT(covered, size * 2);
    // Panning far to the side moves the grid out of the frame.
    window->getCameraInputHandler()->orbit(-90.0f, 0.0f);
    frame();
    // The grid must be back in view before panning, or its absence afterwards would say nothing
    // about the pan.
    EXPECT_FALSE(isBackground(at(size / 2, size / 2)));
    logic->mousePressed(engine::logic::MiddleButton, 0, 0, 0);
    logic->mouseMoved(1000, 0, 0);
    logic->mouseReleased(engine::logic::MiddleButton, 1000, 0, 0);
    frame();
    EXPECT_TRUE(isBackground(at(size / 2, size / 2)));
    // The wheel brings the camera closer: the grid fills the frame.
    window->getCameraInputHandler()->pan(2.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        logic->mouseWheel(0, 1, 32, 32, 0);
    frame();
    // This corner is background in the default view, so finding it covered shows that the camera
    // came closer.
    EXPECT_FALSE(isBackground(at(1, 1)));
}

TEST_F(Render, HiddenNodesAreNotDrawnAndCountsFollowTheFrame)
{
    auto node = vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    auto renderer = window->getLayout()->getViewport()->getSceneRenderer();
    // Four by four cells of two triangles make 32, and five by five grid points make 25.
    EXPECT_EQ(renderer->getTriangleCount(), 32u);
    EXPECT_EQ(renderer->getVertexCount(), 25u);

    // The node is changed under the scene lock, which is released again before the next frame is
    // drawn.
    scene->lockScene();
    node->addToLayer("hidden");
    scene->unlockScene();
    frame();
    EXPECT_TRUE(isBackground(at(size / 2, size / 2)));
    EXPECT_EQ(renderer->getTriangleCount(), 0u);
    EXPECT_EQ(renderer->getVertexCount(), 0u);
}

TEST_F(Render, MeshesAreUploadedOnceAndAgainOnlyWhenTheirGeometryChanges)
{
    auto mesh = vt::makeGrid("grid", 4, 0.5f);
    vt::addMeshNode(scene, mesh, "gridNode");
    window->attach(scene);
    // The upload counter is read through the concrete Renderer, hence the cast and the check that
    // it succeeded.
    auto renderer = boost::dynamic_pointer_cast<engine::renderer::Renderer>(
        window->getLayout()->getViewport()->getSceneRenderer());
    ASSERT_TRUE(renderer);
    frame();
    const unsigned long first = renderer->getUploadCount();
    EXPECT_EQ(first, 1u);
    frame();
    frame();
    EXPECT_EQ(renderer->getUploadCount(), first);

    // A stream replaced in place: the grid moves to the right half.
    scene->lockScene();
    auto positions = mesh->getStream("positions");
    std::vector<float> moved(positions->data.begin(), positions->data.end());
    // Positions are x, y, z triples, so a step of three touches x alone: -0.5 becomes 0.25 and 0.5
    // becomes 0.75.
    for (std::size_t i = 0; i < moved.size(); i += 3)
        moved[i] = moved[i] * 0.5f + 0.5f;
    positions->data = moved;
    scene->unlockScene();
    frame();
    EXPECT_EQ(renderer->getUploadCount(), first + 1);

    // An edit the streams do not show, announced by the geometry manager.
    events->triggerEvent("GeometryTopologyUpdate", "grid");
    // The arrays are unchanged this time, so the extra upload can come only from the event, which
    // names the mesh by its id. The frame after it shows that one announcement costs one upload.
    frame();
    EXPECT_EQ(renderer->getUploadCount(), first + 2);
    frame();
    EXPECT_EQ(renderer->getUploadCount(), first + 2);
}

TEST_F(Render, APickOnAMeshJustDrawnIsAnsweredOnceItsHierarchyIsBuilt)
{
    // 2 x 200^2 triangles: the hierarchy is built on the window's worker
    // from the arrays the first frame uploaded.
    vt::addMeshNode(scene, vt::makeGrid("large", 200, 0.5f), "largeNode");
    window->attach(scene);
    frame();
    // Set up before the request, so an answer cannot slip by unrecorded.
    EventRecorder recorder(events, {"ObjectPicked"});
    window->getLayout()->requestPick(size / 2, size / 2, "t");
    // The answer comes as an event in some later frame, so frames are drawn until it arrives. With
    // a pause of 1 ms in each of at most 10000 rounds, a missing answer fails after ten seconds or
    // more instead of hanging.
    for (int i = 0; i < 10000 && recorder.get().empty(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(recorder.get().size(), 1u);
    // The direct pick at the same pixel gives the triangle that the event must name. The tag "t"
    // given with the request comes back as argument 6.
    const auto expected = window->pick(size / 2, size / 2);
    ASSERT_TRUE(expected.hit);
    const velmaris::core::event::EventData data(recorder.get()[0].second);
    EXPECT_EQ(data.getArg(1), "largeNode");
    EXPECT_EQ(data.getArg(4), std::to_string(expected.triangleIndex));
    EXPECT_EQ(data.getArg(6), "t");
}

TEST_F(Render, AnotherSceneWithAMeshOfTheSameIdIsUploadedAfresh)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    frame();
    auto renderer = boost::dynamic_pointer_cast<engine::renderer::Renderer>(
        window->getLayout()->getViewport()->getSceneRenderer());
    const unsigned long uploads = renderer->getUploadCount();
    auto other = boost::make_shared<scene::SceneManager>(events);
    // Same mesh id but one cell instead of sixteen: reusing the first scene's buffers would draw
    // 32 triangles where 2 are expected.
    vt::addMeshNode(other, vt::makeGrid("grid", 1, 0.5f), "gridNode");
    window->attach(other);
    frame();
    EXPECT_EQ(renderer->getUploadCount(), uploads + 1);
    EXPECT_EQ(renderer->getTriangleCount(), 2u);
    window->attach(scene);
    other->stop();
}

TEST_F(Render, SeesTheSceneFromItsCameraAndSwitchesOnActiveCamera)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    scene->lockScene();
    // Camera "front" looks at the grid; camera "away" looks the other way.
    const std::string front = scene->createNewCamera(scene::Camera::PERSPECTIVE, "frontNode", "");
    scene->getNodeByID("frontNode")->setTranslation(Eigen::Translation3f(0.0f, 0.0f, 3.0f));
    const std::string away = scene->createNewCamera(scene::Camera::PERSPECTIVE, "awayNode", "");
    scene->getNodeByID("awayNode")->setTranslation(Eigen::Translation3f(0.0f, 0.0f, 3.0f));
    // Half a turn about the y axis. Both cameras stand at z = 3, so direction alone decides
    // whether the grid is seen.
    scene->getNodeByID("awayNode")->setRotation(Eigen::Matrix4f(Eigen::Affine3f(Eigen::AngleAxisf(3.14159265f, Eigen::Vector3f::UnitY())).matrix()));
    const std::string awaySID = scene->getCameraInstanceAt(1)->getSID();
    scene->unlockScene();
    window->attach(scene);
    frame();
    // Without an ActiveCamera event, the window uses the scene's first camera.
    EXPECT_EQ(window->getActiveCameraSID(), scene->getCameraInstanceAt(0)->getSID());
    EXPECT_FALSE(isBackground(at(size / 2, size / 2)));
    EXPECT_NEAR(window->getCameraInputHandler()->getEye().z(), 3.0f, 1e-4f);

    // The event identifies the camera by the SID of its instance, read above while the scene was
    // locked.
    events->triggerEvent("ActiveCamera", awaySID);
    frame();
    EXPECT_EQ(window->getActiveCameraSID(), awaySID);
    EXPECT_TRUE(isBackground(at(size / 2, size / 2)));
    (void)front;
    (void)away;
}

TEST_F(Render, EachSceneLightGetsARenderedShadowMap)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    scene->lockScene();
    scene->createNewLight(scene::Light::POINT, "lamp", "lampNode", "");
    scene->getNodeByName("lamp")->setTranslation(Eigen::Translation3f(0.0f, 0.0f, 2.0f));
    scene->createNewLight(scene::Light::DIRECTIONAL, "sun", "sunNode", "");
    scene->unlockScene();
    window->attach(scene);
    frame();
    auto graph = boost::dynamic_pointer_cast<engine::scenegraph::RenderSceneGraph>(window->getRenderScene());
    ASSERT_TRUE(graph);
    auto lights = graph->getLightManager();
    // Fatal, because the loop below asks for lights 0 and 1.
    ASSERT_EQ(lights->getLightCount(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        auto light = lights->getLightAt(i);
        EXPECT_TRUE(light->isInited());
        ASSERT_TRUE(light->getShadowMap());
        // OpenGL never hands out 0 as a texture name, so any other value means a texture was
        // created.
        EXPECT_NE(light->getShadowMap()->getTextureID(), 0u);
        EXPECT_EQ(light->getShadowMap()->getKind(), engine::fx::FXRenderTarget::Kind::Depth);
    }
    EXPECT_FALSE(isBackground(at(size / 2, size / 2)));
}

TEST_F(Render, AFullScreenEffectTurnsTheFrameGrey)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    changeParameter("defaultMaterial, diffuseColor, 1 0 0 1");
    frame();
    ASSERT_GT(at(size / 2, size / 2)[0], 2 * at(size / 2, size / 2)[1]);

    const std::string file = std::string(VELMARIS_EXAMPLES_DATA) + "/grayscale.cgfx";
    boost::shared_ptr<scene::Effect> effect(new scene::Effect("greyFx", file, ""));
    // The material refers to its effect by the id "greyFx", so the effect is added to the manager
    // before an instance is made from the material.
    boost::shared_ptr<scene::Material> material(new scene::Material("greyMaterial", "greyFx"));
    auto fx = window->getFXManager();
    ASSERT_TRUE(fx->addEffect(effect));
    EXPECT_EQ(fx->getFXEffect("greyFx")->getScriptClass(), "scene");
    window->getFXPipeline()->pushBack(fx->addSceneEffectInstance(material));
    frame();
    save("grid_grey");
    const Pixel p = at(size / 2, size / 2);
    EXPECT_NEAR(p[0], p[1], 2);
    EXPECT_NEAR(p[1], p[2], 2);
    // A black frame would also have equal channels; this rules it out.
    EXPECT_GT(p[0], 10);
}

TEST_F(Render, TintAndVignettePassesFollowTheirParameters)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 4, 0.5f), "gridNode");
    window->attach(scene);
    // On white the tint can be read off exactly: 1 0 0 1 must give 255, 0, 0.
    window->setBackgroundColor(Eigen::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    auto fx = window->getFXManager();
    for (const char* name : {"tint", "vignette"}) {
        boost::shared_ptr<scene::Effect> effect(
            new scene::Effect(std::string(name) + "Fx", std::string(VELMARIS_EXAMPLES_DATA) + "/" + name + ".cgfx", ""));
        ASSERT_TRUE(fx->addEffect(effect));
    }
    // Both instances exist from here on, but a pass takes part in the frame only once it is pushed
    // onto the pipeline.
    auto tint = fx->addSceneEffectInstance(boost::make_shared<scene::Material>("tintMaterial", "tintFx"));
    auto vignette = fx->addSceneEffectInstance(boost::make_shared<scene::Material>("vignetteMaterial", "vignetteFx"));
    window->getFXPipeline()->pushBack(tint);
    changeParameter("tintMaterial, tint, 1 0 0 1");
    frame();
    Pixel corner = at(1, 1);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 0);

    // Both passes in order: the red background darkens towards the corners.
    window->getFXPipeline()->pushBack(vignette);
    changeParameter("vignetteMaterial, vignette, 1");
    frame();
    save("grid_tint_vignette");
    corner = at(1, 1);
    const Pixel edge = at(size / 2, 1);
    // The corner lies farther from the centre than the middle of the same row, so the vignette
    // must darken it more. Green staying at 0 shows that the tint still applies.
    EXPECT_LT(corner[0], edge[0]);
    EXPECT_EQ(edge[1], 0);
    window->getFXPipeline()->remove(tint);
    window->getFXPipeline()->remove(vignette);
    frame();
    // With both passes removed the plain white returns. isBackground() would not do here, as it
    // looks for blue.
    EXPECT_EQ(at(1, 1), (Pixel{255, 255, 255, 255}));
}

TEST_F(Render, TheBunnyIsDrawnFromItsCamera)
{
    if (!vt::dataDirAvailable())
        GTEST_SKIP() << "no PLY data folder";
    ASSERT_TRUE(ply::PlyReader(vt::plyDataFile("bun_zipper.ply")).loadScene(scene));
    // Resized before the first frame, so at() and the loops below work on 256 x 256 pixels.
    window->resize(256, 256);
    window->attach(scene);
    frame();
    save("bunny");
    // The reader's camera stands in front of the model, which fills a good
    // part of the frame but not its lower corners.
    int covered = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            covered += !isBackground(at(x, y));
    // A tenth of the frame is 6553 of 65536 pixels.
    EXPECT_GT(covered, 256 * 256 / 10);
    EXPECT_TRUE(isBackground(at(2, 2)));
    EXPECT_TRUE(isBackground(at(253, 2)));
    // The number of faces in the file, which are all triangles, so the whole model was drawn.
    EXPECT_EQ(window->getLayout()->getViewport()->getSceneRenderer()->getTriangleCount(), 69451u);
}

} // namespace
