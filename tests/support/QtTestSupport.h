#pragma once

// Shared by the widget tests: waiting while the GUI thread's queued work
// runs, and small scenes.

#include <chrono>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "core/event/EventManager.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace testing {

// Runs the GUI thread's events until done() holds; false after millis.
template <typename Predicate>
bool processEventsUntil(Predicate done, int millis = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the events queued so far, and those they queue in turn.
inline void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A node with that id (and name) under parent.
inline boost::shared_ptr<scene::Node> addChild(const boost::shared_ptr<scene::SceneManager>& scene,
                                               const boost::shared_ptr<scene::Node>& parent, const std::string& id,
                                               const std::string& name = std::string())
{
    auto node = boost::make_shared<scene::Node>(scene);
    node->setID(id);
    node->setName(name);
    parent->addNode(node);
    return node;
}

// A chain of depth nodes below a new node, which is returned unattached;
// the ids are prefix + "0" (the top) to prefix + (depth - 1). Node::addNode
// walks the whole chain to refuse cycles, so adding node below node would
// cost quadratic time: each step instead adds a fresh leaf under a fresh
// node and makes the leaf a copy of the chain so far (children are shared
// by a copy). Parent links inside the chain are not kept.
inline boost::shared_ptr<scene::Node> deepChain(const boost::shared_ptr<scene::SceneManager>& scene,
                                                const std::string& prefix, int depth)
{
    auto chain = boost::make_shared<scene::Node>(scene);
    chain->setID(prefix + std::to_string(depth - 1));
    for (int i = depth - 2; i >= 0; --i) {
        auto top = boost::make_shared<scene::Node>(scene);
        top->setID(prefix + std::to_string(i));
        auto slot = boost::make_shared<scene::Node>(scene);
        top->addNode(slot);
        *slot = *chain;
        chain = top;
    }
    return chain;
}

// Takes a subtree apart from the bottom, so that no node's destructor has
// to free a deep chain by recursion.
inline void dismantle(const boost::shared_ptr<scene::Node>& top)
{
    std::vector<boost::shared_ptr<scene::Node>> order(1, top);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (unsigned int c = 0; c < order[i]->getChildCount(); ++c)
            order.push_back(order[i]->getChildNode(c));
    for (std::size_t i = order.size(); i-- > 0;)
        while (order[i]->getChildCount() > 0)
            order[i]->removeChild(order[i]->getChildNode(order[i]->getChildCount() - 1));
}

} // namespace testing
} // namespace velmaris
