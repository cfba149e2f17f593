// The editor view's frame as a user has it, beside minimal GL programs
// drawing the same mesh, in the same run.
//
// Run under a virtual X server with Mesa's software renderer, from the build
// folder, once per llvmpipe thread count:
//   LP_NUM_THREADS=4 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 3840x1024x24" bench/velmaris_view_bench
//
// Every benchmark shows a top-level window of 1280 x 800 and times frames:
// a frame is update() until the window's frameSwapped. The model is
// VELMARIS_BENCH_PLY, else the bunny (VELMARIS_DATA_DIR/ply/bun_zipper.ply).
// ViewFrame: a QtView attached to the loaded scene (/1: with its statistics
// and shadow-map thumbnails shown). MinimalWindow: a
// QOpenGLWindow that clears and draws the mesh's vertex and index buffers
// (the engine's layout) with one plain lit program. MinimalWidget: the same
// drawing in a plain QOpenGLWidget, which pays the widget's own framebuffer
// and Qt's composition as the view does: the floor of any QOpenGLWidget.
// ViewBesideMinimal: the three side by side, timed a frame of each in turn,
// with the medians and ratios as counters. Goal: the view within 1.3 x of
// MinimalWindow at 4 and 8 threads and 1.6 x at 1. The machine's load moves
// the figures: read the ratios of ViewBesideMinimal, or compare runs of the
// same moment with repetitions (--benchmark_repetitions=5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <Eigen/Geometry>

#include <QApplication>
#include <QEventLoop>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QTimer>

#include "core/event/EventManager.h"
#include "core/utils/Angles.h"
#include "ply/PlyData.h"
#include "ply/PlyParser.h"
#include "ply/PlyReader.h"
#include "qt/QtView.h"
#include "scene/SceneManager.h"

using namespace velmaris;

namespace {

constexpr int viewWidth = 1280;
constexpr int viewHeight = 800;

QApplication& application()
{
    // QOpenGLWindow::update waits for Qt's update timer (5 ms by default);
    // without it the minimal window draws as soon as asked, like the widgets.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    static int argc = 1;
    static char name[] = "velmaris_view_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::string modelPath()
{
    if (const char* given = std::getenv("VELMARIS_BENCH_PLY"))
        return given;
    return std::string(VELMARIS_DATA_DIR) + "/ply/bun_zipper.ply";
}

// The model's triangles as the minimal programs draw them, in the engine's
// vertex layout (position 3, normal 3, texture coordinates 2 floats): one
// vertex per position the faces use, in the order of first use, with smooth
// normals (area-weighted face normals summed per position) where the file
// has none, as the engine makes them.
struct PeerMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    Eigen::Vector3f boundsMin = Eigen::Vector3f::Zero(), boundsMax = Eigen::Vector3f::Zero();

    bool read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ply::PlyData data;
        if (ply::PlyParser::parse(bytes.data(), bytes.size(), data) != ply::PlyParser::OK || data.positions.empty() ||
            !data.faces.allTriangles() || data.faces.indices.empty())
            return false;
        const std::size_t count = data.positions.size() / 3;
        const auto position = [&](std::size_t i) { return Eigen::Vector3f::Map(&data.positions[3 * i]); };
        std::vector<Eigen::Vector3f> normals(count, Eigen::Vector3f::Zero());
        if (data.normals.size() == data.positions.size()) {
            for (std::size_t i = 0; i < count; ++i)
                normals[i] = Eigen::Vector3f::Map(&data.normals[3 * i]);
        } else {
            for (std::size_t f = 0; f + 2 < data.faces.indices.size(); f += 3) {
                const unsigned a = data.faces.indices[f], b = data.faces.indices[f + 1], c = data.faces.indices[f + 2];
                const Eigen::Vector3f face = (position(b) - position(a)).cross(position(c) - position(a));
                normals[a] += face;
                normals[b] += face;
                normals[c] += face;
            }
        }
        // The positions the faces use, in the order of their first use.
        std::vector<std::uint32_t> slot(count, UINT32_MAX);
        indices.reserve(data.faces.indices.size());
        for (unsigned i : data.faces.indices) {
            if (slot[i] == UINT32_MAX) {
                slot[i] = static_cast<std::uint32_t>(vertices.size() / 8);
                const Eigen::Vector3f n = normals[i].norm() > 0.0f ? normals[i].normalized() : Eigen::Vector3f::UnitZ();
                vertices.insert(vertices.end(),
                    {position(i).x(), position(i).y(), position(i).z(), n.x(), n.y(), n.z(), 0.0f, 0.0f});
            }
            indices.push_back(slot[i]);
        }
        boundsMin = boundsMax = position(data.faces.indices[0]);
        for (unsigned i : data.faces.indices) {
            boundsMin = boundsMin.cwiseMin(position(i));
            boundsMax = boundsMax.cwiseMax(position(i));
        }
        return true;
    }
};

// The model's scene, and its mesh for the minimal programs, kept for the
// whole run.
struct Model {
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
    PeerMesh mesh;
    bool loaded = false;

    Model() { loaded = ply::PlyReader(modelPath()).loadScene(scene) && mesh.read(modelPath()); }
    ~Model() { scene->stop(); }

    static Model& get()
    {
        static Model model;
        return model;
    }
};

// Runs the event loop until `swapped` fires once, at most a few seconds.
template <typename Object, typename Signal>
bool waitForSwap(Object* object, Signal swapped)
{
    QEventLoop loop;
    bool done = false;
    const auto connection = QObject::connect(object, swapped, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return done;
}

// A plain lit drawing of the mesh, the engine's vertex layout.
class MinimalDrawing : protected QOpenGLFunctions {
public:
    void initialize()
    {
        initializeOpenGLFunctions();
        const PeerMesh& primitive = Model::get().mesh;
        corners = static_cast<GLsizei>(primitive.indices.size());
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(primitive.vertices.size() * sizeof(float)),
            primitive.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(primitive.indices.size() * sizeof(std::uint32_t)),
            primitive.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
        glBindAttribLocation(program, 0, "aPosition");
        glBindAttribLocation(program, 1, "aNormal");
        glLinkProgram(program);
        matrixLocation = glGetUniformLocation(program, "uMatrix");

        // Looking at the mesh's box from +z, as the engine's fitted camera.
        const auto& model = Model::get().mesh;
        const Eigen::Vector3f center = 0.5f * (model.boundsMin + model.boundsMax);
        const float radius = std::max(0.5f * (model.boundsMax - model.boundsMin).norm(), 1e-3f);
        const float distance = radius / std::sin(22.5f * core::utils::kPiFloat / 180.0f) * 1.1f;
        const float f = 1.0f / std::tan(22.5f * core::utils::kPiFloat / 180.0f);
        const float aspect = static_cast<float>(viewWidth) / viewHeight;
        const float znear = distance - 2.0f * radius, zfar = distance + 2.0f * radius;
        Eigen::Matrix4f projection = Eigen::Matrix4f::Zero();
        projection(0, 0) = f / aspect;
        projection(1, 1) = f;
        projection(2, 2) = (zfar + znear) / (znear - zfar);
        projection(2, 3) = 2.0f * zfar * znear / (znear - zfar);
        projection(3, 2) = -1.0f;
        Eigen::Matrix4f view = Eigen::Matrix4f::Identity();
        view.block<3, 1>(0, 3) = -(center + Eigen::Vector3f(0.0f, 0.0f, distance));
        matrix = projection * view;
    }

    void draw(int width, int height)
    {
        glViewport(0, 0, width, height);
        glClearColor(0.18f, 0.2f, 0.24f, 1.0f);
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
        glDrawElements(GL_TRIANGLES, corners, GL_UNSIGNED_INT, nullptr);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glDisable(GL_DEPTH_TEST);
    }

    void release()
    {
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
    }

private:
    GLuint compile(GLenum kind, const char* source)
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    static constexpr const char* vertexSource = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
uniform mat4 uMatrix;
varying float vLight;
void main()
{
    vLight = abs(dot(normalize(aNormal), vec3(0.0, 0.0, 1.0)));
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";
    static constexpr const char* fragmentSource = R"(#version 120
varying float vLight;
void main()
{
    gl_FragColor = vec4(vec3(0.1 + 0.8 * vLight), 1.0);
}
)";

    GLuint buffers[2] = {0, 0};
    GLuint program = 0;
    GLint matrixLocation = -1;
    GLsizei corners = 0;
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
};

class MinimalWindow : public QOpenGLWindow {
public:
    ~MinimalWindow() override
    {
        makeCurrent();
        drawing.release();
        doneCurrent();
    }

protected:
    void initializeGL() override { drawing.initialize(); }
    void paintGL() override { drawing.draw(static_cast<int>(width() * devicePixelRatio()), static_cast<int>(height() * devicePixelRatio())); }

private:
    MinimalDrawing drawing;
};

class MinimalWidget : public QOpenGLWidget {
public:
    ~MinimalWidget() override
    {
        makeCurrent();
        drawing.release();
        doneCurrent();
    }

protected:
    void initializeGL() override { drawing.initialize(); }
    void paintGL() override { drawing.draw(static_cast<int>(width() * devicePixelRatioF()), static_cast<int>(height() * devicePixelRatioF())); }

private:
    MinimalDrawing drawing;
};

bool ready(benchmark::State& state)
{
    application();
    if (!Model::get().loaded) {
        state.SkipWithError(("cannot load " + modelPath()).c_str());
        return false;
    }
    return true;
}

// What the minimal programs ask of GL, as the view has it.
QSurfaceFormat minimalFormat()
{
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    return format;
}

// Shows the view and attaches the model's scene once its engine window is made.
bool showView(benchmark::State& state, qt::QtView& view)
{
    view.setEventManager(Model::get().events);
    view.show();
    for (int i = 0; i < 100 && !view.getWindow(); ++i)
        waitForSwap(&view, &QOpenGLWidget::frameSwapped);
    if (!view.getWindow()) {
        state.SkipWithError("the view made no engine window");
        return false;
    }
    view.attach(Model::get().scene);
    return true;
}

void labelThreads(benchmark::State& state)
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
}

// One frame, update() until swapped: its milliseconds, negative when none came.
template <typename Object, typename Signal>
double timeFrame(Object* object, Signal swapped)
{
    const auto start = std::chrono::steady_clock::now();
    object->update();
    if (!waitForSwap(object, swapped))
        return -1.0;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Frames after a few to settle (first upload, first composition).
template <typename Object, typename Signal>
void timeFrames(benchmark::State& state, Object* object, Signal swapped)
{
    for (int i = 0; i < 3; ++i)
        timeFrame(object, swapped);
    for (auto _ : state) {
        if (timeFrame(object, swapped) < 0) {
            state.SkipWithError("no frame swapped");
            return;
        }
    }
    labelThreads(state);
}

void ViewFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    qt::QtView view(nullptr, "bench");
    view.resize(viewWidth, viewHeight);
    if (!showView(state, view))
        return;
    view.setShowStats(state.range(0) != 0);
    timeFrames(state, &view, &QOpenGLWidget::frameSwapped);
}

void MinimalWindowFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    MinimalWindow window;
    window.setFormat(minimalFormat());
    window.resize(viewWidth, viewHeight);
    window.show();
    timeFrames(state, &window, &QOpenGLWindow::frameSwapped);
}

void MinimalWidgetFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    MinimalWidget widget;
    widget.setFormat(minimalFormat());
    widget.resize(viewWidth, viewHeight);
    widget.show();
    timeFrames(state, &widget, &QOpenGLWidget::frameSwapped);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The three side by side, a frame of each in turn: the ratios come from
// frames a few milliseconds apart, so the machine's drift (load, clock)
// moves the peers with the view. Needs a screen 3840 pixels wide.
void ViewBesideMinimal(benchmark::State& state)
{
    if (!ready(state))
        return;
    qt::QtView view(nullptr, "bench");
    MinimalWindow window;
    window.setFormat(minimalFormat());
    MinimalWidget widget;
    widget.setFormat(minimalFormat());
    view.setGeometry(0, 0, viewWidth, viewHeight);
    window.setGeometry(viewWidth, 0, viewWidth, viewHeight);
    widget.setGeometry(2 * viewWidth, 0, viewWidth, viewHeight);
    window.show();
    widget.show();
    if (!showView(state, view))
        return;
    enum { View, Window, Widget, Kinds };
    const auto frame = [&](int kind) {
        switch (kind) {
        case View:
            return timeFrame(&view, &QOpenGLWidget::frameSwapped);
        case Window:
            return timeFrame(&window, &QOpenGLWindow::frameSwapped);
        default:
            return timeFrame(&widget, &QOpenGLWidget::frameSwapped);
        }
    };
    for (int i = 0; i < 3 * Kinds; ++i)
        frame(i % Kinds);
    std::vector<double> times[Kinds];
    unsigned round = 0;
    for (auto _ : state) {
        // Each round starts with the next of the three, so none always follows the same one.
        for (int k = 0; k < Kinds; ++k) {
            const int kind = static_cast<int>((round + k) % Kinds);
            const double milliseconds = frame(kind);
            if (milliseconds < 0) {
                state.SkipWithError("no frame swapped");
                return;
            }
            times[kind].push_back(milliseconds);
        }
        ++round;
    }
    const double v = median(times[View]), w = median(times[Window]), g = median(times[Widget]);
    state.counters["view_ms"] = v;
    state.counters["window_ms"] = w;
    state.counters["widget_ms"] = g;
    state.counters["view_x_window"] = w > 0 ? v / w : 0.0;
    state.counters["widget_x_window"] = w > 0 ? g / w : 0.0;
    labelThreads(state);
}

BENCHMARK(ViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(MinimalWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(MinimalWidgetFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ViewBesideMinimal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

} // namespace
