// One scene-thread tick of the animation player over many animated nodes,
// against a plain Eigen loop that blends and composes the same keys.
//
// The second argument is the scene's event manager: 0 none, 1 a synchronous
// one that nobody listens to for the node events (a scene without an open
// properties panel), 2 the same with one listener counting them, so every
// event is made and delivered, 3 a listener that also reads each node id,
// as the properties panel does to find the node it shows.

#include <atomic>
#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/transform/TransformationMatrix.h"

using namespace velmaris::scene;

namespace {

Eigen::Matrix4f keyMatrix(int node, int key)
{
    Eigen::Affine3f m = Eigen::Affine3f::Identity();
    m.translate(Eigen::Vector3f(float(node % 97), float(key), float(node % 13)));
    m.rotate(Eigen::AngleAxisf(0.3f * float(key + 1) + 0.001f * float(node), Eigen::Vector3f(1, 2, 3).normalized()));
    m.scale(1.0f + 0.5f * float(key));
    return m.matrix();
}

struct CountingListener : velmaris::core::event::EventListener {
    std::atomic<long> count{0};
    bool readsId = false;
    std::string shown = "Node-shown";
    void handleEvent(velmaris::core::event::Event event) override
    {
        count.fetch_add(1, std::memory_order_relaxed);
        if (readsId && event.getEventData().getArg(1) == shown)
            count.fetch_add(1, std::memory_order_relaxed);
    }
};

boost::shared_ptr<velmaris::core::event::EventManager> eventsFor(int mode)
{
    return mode == 0 ? boost::shared_ptr<velmaris::core::event::EventManager>()
                     : boost::make_shared<velmaris::core::event::EventManager>(false);
}

// A scene of n nodes under the root, each keyed at 0 s and 1 s.
struct AnimatedScene {
    boost::shared_ptr<velmaris::core::event::EventManager> events;
    boost::shared_ptr<SceneManager> scene;
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "");
    boost::shared_ptr<AnimationManager> player = boost::make_shared<AnimationManager>();
    CountingListener listener;

    AnimatedScene(int n, int mode) : events(eventsFor(mode)), scene(boost::make_shared<SceneManager>(events))
    {
        boost::shared_ptr<Node> root = scene->getRoot();
        for (int i = 0; i < n; ++i) {
            auto node = boost::make_shared<Node>(scene);
            root->addNode(node);
            for (int key = 0; key < 2; ++key) {
                node->setTransformations(keyMatrix(i, key));
                clip->insertKeyFrame(node, float(key));
            }
        }
        // Attached without being a controller: the benchmark is the tick.
        player->attach(scene);
        player->setAnimation(clip);
        player->resume();
        if (mode >= 2) {
            listener.readsId = mode == 3;
            events->registerEventListener(&listener, "NodeTransformationUpdate");
            events->registerEventListener(&listener, "SceneUpdate");
        }
    }
    ~AnimatedScene()
    {
        if (events)
            events->removeEventListener(&listener);
    }
};

void perNode(benchmark::State& state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_node"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayerTick(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    AnimatedScene animated(n, static_cast<int>(state.range(1)));
    animated.player->update(boost::posix_time::milliseconds(1)); // prepares the clip once
    for (auto _ : state) {
        const bool wrote = animated.player->update(boost::posix_time::milliseconds(7));
        benchmark::DoNotOptimize(wrote);
    }
    perNode(state, n);
}
BENCHMARK(BM_PlayerTick)
    ->ArgNames({"nodes", "events"})
    ->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// Only the two node writes of a tick (setTransformations, then setScale),
// which every animated node gets: the part of a tick that is the node's.
void BM_NodeWritesOnly(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    AnimatedScene animated(n, static_cast<int>(state.range(1)));
    std::vector<boost::shared_ptr<Node>> nodes = animated.scene->getNodeArray();
    nodes.erase(nodes.begin()); // the root is not animated
    const Eigen::Matrix4f m = keyMatrix(1, 1);
    for (auto _ : state) {
        for (const boost::shared_ptr<Node>& node : nodes) {
            node->setTransformations(m);
            node->setScale(Eigen::Vector3f(1.5f, 1.5f, 1.5f));
        }
        benchmark::ClobberMemory();
    }
    perNode(state, n);
}
BENCHMARK(BM_NodeWritesOnly)
    ->ArgNames({"nodes", "events"})
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The same blend with everything laid out for it: translation lerp, rotation
// slerp, scale lerp, composed into one matrix per node.
void BM_PlainEigenLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    struct Key {
        Eigen::Vector3f translation;
        Eigen::Quaternionf rotation;
        Eigen::Vector3f scale;
    };
    std::vector<Key> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        for (int key = 0; key < 2; ++key) {
            const Eigen::Affine3f m(keyMatrix(i, key));
            Key& k = key == 0 ? a[i] : b[i];
            k.translation = m.translation();
            k.rotation = Eigen::Quaternionf(m.rotation());
            k.scale = m.linear().colwise().norm().transpose();
        }
    }
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> out(n);
    float s = 0.0f;
    for (auto _ : state) {
        s += 0.007f;
        if (s >= 1.0f)
            s -= 1.0f;
        for (int i = 0; i < n; ++i) {
            Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
            m.topLeftCorner<3, 3>() = a[i].rotation.slerp(s, b[i].rotation).toRotationMatrix() *
                                      (a[i].scale + (b[i].scale - a[i].scale) * s).asDiagonal();
            m.block<3, 1>(0, 3) = a[i].translation + (b[i].translation - a[i].translation) * s;
            out[i] = m;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perNode(state, n);
}
BENCHMARK(BM_PlainEigenLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
