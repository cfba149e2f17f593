// The rendering engine's frame and pick costs.
//
// Run under a virtual X server with Mesa's software renderer, from the build
// folder:
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bench/velmaris_engine_bench
//
// EngineFrame: Window::update + Window::render + reading the 512 x 512
// colour target back, for the bunny (VELMARIS_DATA_DIR/ply/bun_zipper.ply,
// 69,451 triangles) and a grid of about 1,000,000 triangles. MinimalGL draws
// the same vertex and index buffers (the engine's layout: position, normal and
// texture coordinates per vertex, three indices per triangle) with one plain lit program into a target of the
// same size and reads it back: the engine should stay within 1.5 x of it.
// EngineUpdate is the CPU work of a frame in which nothing changed; it
// should not grow with the mesh. Pick answers a pick on the grid through the
// window (goal: under 16 ms).
//
// PlyFirstFrame opens a PLY file as the editor does: the reader's load, then
// a new window's first update + render + read-back, then two steady frames,
// all in one iteration, so that the first frame is compared with the load and
// the steady frames of the same run (goal: first frame within the load plus
// two steady frames). The file is VELMARIS_BENCH_PLY, else a grid of
// 1000 x 1000 vertices (1,996,002 triangles) written once into the temporary
// folder. Counters: load, first and steady frames; lockHeld, the longest wait
// of another thread for the scene lock during the first update (goal: under
// 5 ms); pickAnswered, from the first frame's end to the "ObjectPicked"
// answer of a pick asked for at once, updating every 1 ms; hierarchy, the
// picking hierarchy of the same mesh built alone (the answer should come
// within a frame of it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "core/utils/Angles.h"
#include "engine/detail/GL.h"
#include "engine/fx/FXRenderTarget.h"
#include "engine/scenegraph/detail/MeshBVH.h"
#include "engine/scenegraph/detail/RenderSceneData.h"
#include "engine/scenegraph/detail/SceneCopy.h"
#include "engine/window/Window.h"
#include "ply/PlyReader.h"
#include "scene/geometry/GeometryManager.h"
#include "support/EngineTestScene.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

using namespace velmaris;

namespace {

constexpr int frameSize = 512;
constexpr unsigned int gridSide = 708; // 2 x 708^2 = 1,002,528 triangles

struct GL {
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    bool valid = false;

    static GL& instance()
    {
        static GL gl;
        return gl;
    }

private:
    GL()
    {
        static int argc = 1;
        static char name[] = "velmaris_engine_bench";
        static char* argv[] = {name, nullptr};
        app.reset(new QGuiApplication(argc, argv));
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setDepthBufferSize(24);
        surface.reset(new QOffscreenSurface());
        surface->setFormat(format);
        surface->create();
        context.reset(new QOpenGLContext());
        context->setFormat(format);
        valid = context->create() && context->makeCurrent(surface.get());
    }
};

// One scene per model, kept for the whole run: loading the grid costs seconds.
struct Model {
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
    boost::shared_ptr<scene::Mesh> mesh;
    bool loaded = false;

    explicit Model(bool bunny)
    {
        if (bunny) {
            const std::string path = std::string(VELMARIS_DATA_DIR) + "/ply/bun_zipper.ply";
            loaded = ply::PlyReader(path).loadScene(scene);
            if (loaded) {
                std::vector<boost::shared_ptr<scene::IGeometry>> all;
                scene->getGeometryManager()->getGeometries(all);
                mesh = all.empty() ? boost::shared_ptr<scene::Mesh>() : boost::dynamic_pointer_cast<scene::Mesh>(all[0]);
                loaded = static_cast<bool>(mesh);
            }
        } else {
            mesh = testing::makeGrid("grid", gridSide, 1.0f);
            testing::addMeshNode(scene, mesh, "gridNode");
            loaded = true;
        }
    }
    ~Model() { scene->stop(); }

    static Model& get(bool bunny)
    {
        static Model bunnyModel(true);
        static Model gridModel(false);
        return bunny ? bunnyModel : gridModel;
    }
};

std::unique_ptr<engine::window::Window> makeWindow(Model& model)
{
    std::unique_ptr<engine::window::Window> window(new engine::window::Window(model.events, "bench::window"));
    window->resize(frameSize, frameSize);
    if (!window->init())
        return nullptr;
    window->attach(model.scene);
    window->update();
    window->render();
    return window;
}

bool prepare(benchmark::State& state, bool bunny)
{
    if (!GL::instance().valid) {
        state.SkipWithError("no GL context");
        return false;
    }
    GL::instance().context->makeCurrent(GL::instance().surface.get());
    if (!Model::get(bunny).loaded) {
        state.SkipWithError("model not available (VELMARIS_DATA_DIR)");
        return false;
    }
    return true;
}

void EngineFrame(benchmark::State& state)
{
    const bool bunny = state.range(0) == 0;
    if (!prepare(state, bunny))
        return;
    auto window = makeWindow(Model::get(bunny));
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        window->update();
        window->render();
        window->getColorRenderTarget()->readPixels(pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["triangles"] = window->getLayout()->getViewport()->getSceneRenderer()->getTriangleCount();
    state.SetLabel(bunny ? "bunny" : "grid 1M");
}

const char* const minimalVertex = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
uniform mat4 uMatrix;
varying float vLight;
void main()
{
    vLight = max(dot(normalize(aNormal), vec3(0.0, 0.0, 1.0)), 0.0);
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

const char* const minimalFragment = R"(#version 120
varying float vLight;
void main()
{
    gl_FragColor = vec4(vec3(0.1 + 0.8 * vLight), 1.0);
}
)";

GLuint minimalProgram()
{
    auto compile = [](GLenum kind, const char* source) {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, minimalVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, minimalFragment));
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aNormal");
    glLinkProgram(program);
    return program;
}

// The same view as the engine's: what its window's camera sees.
void MinimalGL(benchmark::State& state)
{
    const bool bunny = state.range(0) == 0;
    if (!prepare(state, bunny))
        return;
    Model& model = Model::get(bunny);
    auto window = makeWindow(model);

    // The engine's vertex layout, built by the engine's own copy.
    engine::scenegraph::RenderMesh copy;
    model.scene->lockScene();
    engine::scenegraph::scenecopy::copyMesh(*model.mesh, copy);
    model.scene->unlockScene();
    if (copy.primitives.size() != 1) {
        state.SkipWithError("one primitive expected");
        return;
    }
    const auto& primitive = copy.primitives[0];
    const std::size_t corners = primitive.indices.size();
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(primitive.vertices.size() * sizeof(float)),
        primitive.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners * sizeof(std::uint32_t)),
        primitive.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLuint program = minimalProgram();
    const GLint matrixLocation = glGetUniformLocation(program, "uMatrix");
    engine::fx::FXRenderTarget target;
    target.resize(frameSize, frameSize);

    // View and projection like the engine's fitted or scene camera.
    auto camera = window->getCameraInputHandler();
    const Eigen::Vector3f eye = camera->getEye();
    const float distance = (camera->getTarget() - eye).norm();
    const float f = 1.0f / std::tan(22.5f * core::utils::kPiFloat / 180.0f);
    const float znear = distance * 0.01f, zfar = distance * 4.0f;
    Eigen::Matrix4f projection = Eigen::Matrix4f::Zero();
    projection(0, 0) = f;
    projection(1, 1) = f;
    projection(2, 2) = (zfar + znear) / (znear - zfar);
    projection(2, 3) = 2.0f * zfar * znear / (znear - zfar);
    projection(3, 2) = -1.0f;
    const Eigen::Matrix4f matrix = projection * camera->getViewMatrix();

    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        target.bind();
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glUseProgram(program);
        glUniformMatrix4fv(matrixLocation, 1, GL_FALSE, matrix.data());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(corners), GL_UNSIGNED_INT, nullptr);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        target.readPixels(pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
    target.release();
    state.counters["triangles"] = static_cast<double>(corners / 3);
    state.SetLabel(bunny ? "bunny" : "grid 1M");
}

void EngineUpdate(benchmark::State& state)
{
    const bool bunny = state.range(0) == 0;
    if (!prepare(state, bunny))
        return;
    auto window = makeWindow(Model::get(bunny));
    for (auto _ : state)
        window->update();
    state.SetLabel(bunny ? "bunny" : "grid 1M");
}

struct PickCounter : core::event::EventListener {
    std::atomic<int> answers{0};
    void handleEvent(core::event::Event) override { ++answers; }
};

// requestPick, then the update that answers it with "ObjectPicked".
void Pick(benchmark::State& state)
{
    if (!prepare(state, false))
        return;
    Model& model = Model::get(false);
    auto window = makeWindow(model);
    // The steady answer: once the hierarchy the first frame handed to the
    // window's worker is built (the window's own pick waits for it).
    window->pick(frameSize / 2, frameSize / 2);
    PickCounter counter;
    model.events->registerEventListener(&counter, "ObjectPicked");
    int k = 0;
    for (auto _ : state) {
        // Points spread over the middle of the frame, all on the grid.
        const int x = 128 + (k * 37) % 256, y = 128 + (k * 91) % 256;
        ++k;
        window->getLayout()->requestPick(x, y, "bench");
        window->update();
    }
    model.events->removeEventListener(&counter);
    if (counter.answers != k)
        state.SkipWithError("a pick went unanswered");
    state.SetLabel("grid 1M");
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The PLY file to open: VELMARIS_BENCH_PLY, else the generated grid.
std::string benchPlyPath()
{
    if (const char* given = std::getenv("VELMARIS_BENCH_PLY"))
        return given;
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/velmaris_bench_grid_1000.ply";
    if (std::FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        return path;
    }
    constexpr unsigned side = 1000;
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (!file)
        return std::string();
    const unsigned faces = 2 * (side - 1) * (side - 1);
    std::fprintf(file, "ply\nformat ascii 1.0\nelement vertex %u\nproperty float x\nproperty float y\nproperty float z\n"
                       "element face %u\nproperty list uchar int vertex_indices\nend_header\n",
        side * side, faces);
    for (unsigned j = 0; j < side; ++j)
        for (unsigned i = 0; i < side; ++i)
            std::fprintf(file, "%g %g %g\n", i / 999.0 - 0.5, j / 999.0 - 0.5, 0.02 * std::sin(i * 0.05) * std::cos(j * 0.07));
    for (unsigned j = 0; j + 1 < side; ++j)
        for (unsigned i = 0; i + 1 < side; ++i) {
            const unsigned a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            std::fprintf(file, "3 %u %u %u\n3 %u %u %u\n", a, b, d, a, d, c);
        }
    std::fclose(file);
    std::rename(partial.c_str(), path.c_str());
    return path;
}

// The longest time another thread waited for the scene lock while it ran.
class LockProbe {
public:
    explicit LockProbe(scene::SceneManager& scene) : thread([this, &scene] {
        while (!done.load()) {
            const Clock::time_point start = Clock::now();
            scene.lockScene();
            const double waited = millisecondsSince(start);
            scene.unlockScene();
            longest = std::max(longest, waited);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    })
    {
    }
    double stop()
    {
        done = true;
        thread.join();
        return longest;
    }

private:
    std::atomic<bool> done{false};
    double longest = 0.0;
    std::thread thread;
};

void PlyFirstFrame(benchmark::State& state)
{
    if (!GL::instance().valid) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::instance().context->makeCurrent(GL::instance().surface.get());
    const std::string path = benchPlyPath();
    double load = 0, first = 0, steady = 0, lockHeld = 0, pickAnswered = 0, hierarchy = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        auto events = boost::make_shared<core::event::EventManager>(false);
        auto scene = boost::make_shared<scene::SceneManager>(events);
        Clock::time_point start = Clock::now();
        if (!ply::PlyReader(path).loadScene(scene)) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        load += millisecondsSince(start);

        PickCounter counter;
        events->registerEventListener(&counter, "ObjectPicked");
        std::vector<std::uint8_t> pixels;
        {
            start = Clock::now();
            engine::window::Window window(events, "bench::window");
            window.resize(frameSize, frameSize);
            window.init();
            window.attach(scene);
            LockProbe probe(*scene);
            window.update();
            lockHeld += probe.stop();
            window.render();
            window.getColorRenderTarget()->readPixels(pixels);
            first += millisecondsSince(start);
            triangles = window.getLayout()->getViewport()->getSceneRenderer()->getTriangleCount();

            // The pick asked for right after the first frame, answered once
            // the engine can; the host updates every millisecond meanwhile.
            const Clock::time_point shown = Clock::now();
            window.getLayout()->requestPick(frameSize / 2, frameSize / 2, "bench");
            while (counter.answers == 0 && millisecondsSince(shown) < 10000.0) {
                window.update();
                if (counter.answers == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            pickAnswered += millisecondsSince(shown);

            start = Clock::now();
            for (int frame = 0; frame < 2; ++frame) {
                window.update();
                window.render();
                window.getColorRenderTarget()->readPixels(pixels);
            }
            steady += millisecondsSince(start) / 2.0;
        }
        events->removeEventListener(&counter);
        if (counter.answers != 1)
            state.SkipWithError("the pick went unanswered");

        std::vector<boost::shared_ptr<scene::IGeometry>> geometries;
        scene->getGeometryManager()->getGeometries(geometries);
        if (auto mesh = geometries.empty() ? nullptr : boost::dynamic_pointer_cast<scene::Mesh>(geometries[0])) {
            engine::scenegraph::RenderMesh copy;
            scene->lockScene();
            engine::scenegraph::scenecopy::copyMesh(*mesh, copy);
            scene->unlockScene();
            start = Clock::now();
            engine::scenegraph::MeshBVH bvh(copy);
            hierarchy += millisecondsSince(start);
            benchmark::DoNotOptimize(bvh.getTriangleCount());
        }
        scene->stop();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n;
    state.counters["first_ms"] = first / n;
    state.counters["steady_ms"] = steady / n;
    state.counters["goal_ms"] = (load + 2.0 * steady) / n;
    state.counters["lockHeld_ms"] = lockHeld / n;
    state.counters["pickAnswered_ms"] = pickAnswered / n;
    state.counters["hierarchy_ms"] = hierarchy / n;
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetLabel(path);
}

BENCHMARK(EngineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MinimalGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pick)->Unit(benchmark::kMillisecond);
BENCHMARK(PlyFirstFrame)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
