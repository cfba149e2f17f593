// The scene tree widget, headless: how soon it shows nodes a host thread
// adds one by one (each raising its events), and what a reload costs per
// node at two sizes.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "qt/QtScene.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"

using namespace velmaris;
using Clock = std::chrono::steady_clock;

namespace {

// The application is never destroyed: a static one would be torn down after
// Qt's own statics at exit, and end the run with a crash.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velmaris_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

boost::shared_ptr<scene::Node> addChild(const boost::shared_ptr<scene::SceneManager>& scene,
                                        const boost::shared_ptr<scene::Node>& parent, const std::string& id)
{
    auto node = boost::make_shared<scene::Node>(scene);
    node->setID(id);
    parent->addNode(node);
    return node;
}

// Nodes added from a host thread, each under the scene lock and raising its
// events; measured: from the last addition until the tree shows them all.
void BM_TreeShowsNodesAddedFromAHostThread(benchmark::State& state)
{
    ensureApplication();
    const int count = static_cast<int>(state.range(0));
    double worst = 0;
    for (auto _ : state) {
        auto events = boost::make_shared<core::event::EventManager>();
        auto sceneManager = boost::make_shared<scene::SceneManager>(events);
        auto root = sceneManager->getRoot();
        qt::QtScene widget;
        widget.setSceneManager(sceneManager);
        widget.setEventManager(events);
        widget.show();
        QTreeWidget* tree = widget.findChild<QTreeWidget*>();

        std::atomic<bool> added{false};
        Clock::time_point lastAddition;
        std::thread host([&] {
            for (int i = 0; i < count; ++i) {
                sceneManager->lockScene();
                addChild(sceneManager, root, "n" + std::to_string(i));
                sceneManager->unlockScene();
            }
            lastAddition = Clock::now();
            added = true;
        });
        auto shown = [&] {
            return added && tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() == count;
        };
        while (!shown())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const Clock::time_point done = Clock::now();
        host.join();
        const double seconds = std::chrono::duration<double>(done - lastAddition).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        widget.setEventManager(boost::shared_ptr<core::event::EventManager>());
        sceneManager->stop();
    }
    state.counters["worst_ms_after_last"] = worst * 1000.0;
}
BENCHMARK(BM_TreeShowsNodesAddedFromAHostThread)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A reload of the whole tree, laid out once as it would be on screen.
// range(1): 0 every node under the root, 1 ten children per node.
void BM_TreeReload(benchmark::State& state)
{
    ensureApplication();
    const int count = static_cast<int>(state.range(0));
    const bool branching = state.range(1) != 0;
    auto sceneManager = boost::make_shared<scene::SceneManager>();
    std::vector<boost::shared_ptr<scene::Node>> nodes(1, sceneManager->getRoot());
    for (int i = 1; i <= count; ++i)
        nodes.push_back(addChild(sceneManager, nodes[branching ? (i - 1) / 10 : 0], "n" + std::to_string(i)));
    qt::QtScene widget;
    widget.show();
    QCoreApplication::processEvents();
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        widget.setSceneManager(sceneManager);
        QCoreApplication::processEvents(); // the view's layout
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ns_per_node"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * (count + 1));
    sceneManager->stop();
}
BENCHMARK(BM_TreeReload)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
