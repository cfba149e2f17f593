/*
 * Exercises event delivery through EventManager and EventBase with small listeners that count
 * their calls, block until told otherwise, or keep the arguments they receive. A manager built
 * with false must have delivered by the time triggerEvent returns, so those tests check at once.
 * One built with true delivers on a thread of its own, so the test first calls waitUntilDelivered
 * or spins on a flag. Listeners are registered by address, and the tests take their stack
 * listeners off the manager again before these go out of scope. Several tests have no expectation
 * about the outcome and only drive threads against each other, for a crash or a sanitizer report
 * to show a race.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "core/event/EventBase.h"
#include "core/event/EventManager.h"
#include "support/EventRecorder.h"

using namespace velmaris::core::event;
using velmaris::testing::EventRecorder;

namespace {

// The count is atomic because a delivery may run on another thread than the one that reads the
// count or owns the listener.
class Counter : public EventListener {
public:
    void handleEvent(Event) override { ++calls; }
    std::atomic<int> calls{0};
};

// A listener whose handler blocks until released, to catch removal while a
// delivery runs.
class SlowListener : public EventListener {
public:
    void handleEvent(Event) override
    {
        // Set first, so that a test seeing it knows the delivery is under way and not merely
        // queued.
        entered = true;
        while (!release)
            std::this_thread::yield();
        // Set last, after the release: a test that reads true knows the handler has run to its
        // end.
        finished = true;
    }
    std::atomic<bool> entered{false}, release{false}, finished{false};
};

} // namespace

TEST(EventManager, DeliversToEveryListenerOfTheTypeOnce)
{
    // The same expectations must hold for both ways of delivery. With a thread of its own, the
    // counts mean something only after waitUntilDelivered.
    for (bool ownThread : {false, true}) {
        auto manager = boost::make_shared<EventManager>(ownThread);
        Counter a, b, other;
        manager->registerEventListener(&a, EventType("Ping"));
        manager->registerEventListener(&a, EventType("Ping")); // twice: still once
        manager->registerEventListener(&b, EventType("Ping"));
        manager->registerEventListener(&other, EventType("Pong"));
        manager->triggerEvent("Ping", "x, y");
        manager->waitUntilDelivered();
        EXPECT_EQ(a.calls, 1) << ownThread;
        EXPECT_EQ(b.calls, 1);
        EXPECT_EQ(other.calls, 0);
        // Removal without a type takes the listener off entirely, so the second Ping raises b from
        // 1 to 2 and leaves a at 1.
        manager->removeEventListener(&a);
        manager->triggerEvent(Event(EventType("Ping"), EventData(""), ""));
        manager->waitUntilDelivered();
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(b.calls, 2);
        manager->removeEventListener(&b);
        manager->removeEventListener(&other);
    }
}

TEST(EventManager, OwnThreadKeepsTriggerOrder)
{
    auto manager = boost::make_shared<EventManager>(true);
    EventRecorder recorder(manager, {"A", "B"});
    // Even numbers go out as B and odd ones as A, so the order must hold across types and not just
    // within one: "0" as B, "1" as A, "2" as B.
    for (int i = 0; i < 100; ++i)
        manager->triggerEvent(i % 2 ? "A" : "B", std::to_string(i));
    manager->waitUntilDelivered();
    const auto events = recorder.get();
    ASSERT_EQ(events.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(events[i].second, std::to_string(i));
}

TEST(EventManager, RemovalWaitsForARunningDelivery)
{
    auto manager = boost::make_shared<EventManager>(true);
    SlowListener slow;
    manager->registerEventListener(&slow, EventType("Work"));
    manager->triggerEvent("Work", "");
    // Without this wait the removal could come before the delivery starts. The handler would then
    // never run and finished would stay false.
    while (!slow.entered)
        std::this_thread::yield();
    // The release has to come from another thread, started beforehand: this one is about to block
    // in removeEventListener until the handler returns.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slow.release = true;
    });
    manager->removeEventListener(&slow);
    // The handler cannot finish before the release some 20 ms later, so true here means that the
    // removal waited for it.
    EXPECT_TRUE(slow.finished);
    releaser.join();
}

// The counterpart of the waiting removal: a handler that removes its own listener must not wait
// for itself to end. The first trigger brings calls to 1, and the second finds nobody registered.
TEST(EventManager, ListenerMayRemoveItselfInsideItsHandler)
{
    auto manager = boost::make_shared<EventManager>(false);
    struct SelfRemover : EventListener {
        boost::shared_ptr<EventManager> manager;
        int calls = 0;
        void handleEvent(Event) override
        {
            ++calls;
            manager->removeEventListener(this);
        }
    } listener;
    listener.manager = manager;
    manager->registerEventListener(&listener, EventType("Once"));
    manager->triggerEvent("Once", "");
    manager->triggerEvent("Once", "");
    EXPECT_EQ(listener.calls, 1);
}

TEST(EventManager, RemovingOneTypeKeepsTheOthers)
{
    auto manager = boost::make_shared<EventManager>(false);
    Counter counter;
    manager->registerEventListener(&counter, EventType("A"));
    manager->registerEventListener(&counter, EventType("B"));
    // Only the pair of this listener and A goes, so the trigger of A adds nothing and the one of B
    // makes the count 1.
    manager->removeEventListener(&counter, EventType("A"));
    manager->triggerEvent("A", "");
    manager->triggerEvent("B", "");
    EXPECT_EQ(counter.calls, 1);
    manager->removeEventListener(&counter);
}

namespace {
// An EventBase client as a real one would be written: it binds a method of its own to a type and
// leaves the registration with the current manager to the base class.
class Receiver : public EventBase {
public:
    explicit Receiver(boost::shared_ptr<EventManager> manager) : EventBase(manager)
    {
        registerHandler(EventType("Hello"), boost::bind(&Receiver::onHello, this, boost::placeholders::_1));
    }
    // The manager is let go here, while `received` still exists. Left to the base destructor, an
    // event arriving in between would reach onHello after the members of this class are gone.
    ~Receiver() override { setEventManager(boost::shared_ptr<EventManager>()); }
    // Plain vector without a lock, which suffices as long as deliveries come from one thread at a
    // time and the test reads afterwards.
    void onHello(Event event) { received.push_back(event.getEventData().getArg(1)); }
    std::vector<std::string> received;
};
} // namespace

TEST(EventManager, HasListenersAnswersForEachTypeExactly)
{
    auto manager = boost::make_shared<EventManager>(false);
    Counter a, others;
    EXPECT_FALSE(manager->hasListeners("Ping"));
    manager->registerEventListener(&a, EventType("Ping"));
    EXPECT_TRUE(manager->hasListeners("Ping"));
    EXPECT_FALSE(manager->hasListeners("Pong"));
    // Type names are compared exactly, with case: "ping" is not "Ping", and the empty name matches
    // nothing.
    EXPECT_FALSE(manager->hasListeners("ping"));
    EXPECT_FALSE(manager->hasListeners(""));

    // Enough listened types that many other names look alike: still exact.
    for (int i = 0; i < 300; ++i)
        manager->registerEventListener(&others, EventType("Type" + std::to_string(i)));
    EXPECT_TRUE(manager->hasListeners("Type299"));
    EXPECT_FALSE(manager->hasListeners("Pong"));
    EXPECT_FALSE(manager->hasListeners("Type300"));

    manager->removeEventListener(&a, EventType("Ping"));
    EXPECT_FALSE(manager->hasListeners("Ping"));
    manager->removeEventListener(&others);
    EXPECT_FALSE(manager->hasListeners("Type5"));
    // A type whose last listener has gone can be listened to again, and its answer must follow
    // both changes.
    manager->registerEventListener(&a, EventType("Type5"));
    EXPECT_TRUE(manager->hasListeners("Type5"));
    manager->removeEventListener(&a);
    EXPECT_FALSE(manager->hasListeners("Type5"));

    // A queued event goes to whoever listens when it is delivered.
    EXPECT_TRUE(boost::make_shared<EventManager>(true)->hasListeners("Ping"));
}

// A route follows every change of the listeners between two triggers, on
// any manager it is used with, and a removal from another thread still waits
// for a delivery through it.
TEST(EventManager, ARouteReachesExactlyTheListenersOfTheMoment)
{
    auto manager = boost::make_shared<EventManager>(false);
    auto other = boost::make_shared<EventManager>(false);
    // The route is built from the type name alone, without a manager. Whatever it remembers
    // between calls must therefore be checked against the manager it is used with and that
    // manager's present listeners.
    EventManager::Route route("Ping");
    const Event ping(EventType("Ping"), EventData(""), "");
    Counter a, b;
    EXPECT_FALSE(manager->hasListeners(route));
    manager->triggerEvent(route, ping);

    manager->registerEventListener(&a, EventType("Ping"));
    EXPECT_TRUE(manager->hasListeners(route));
    manager->triggerEvent(route, ping);
    manager->registerEventListener(&b, EventType("Ping"));
    // The registration for Pong outlives b's removal from Ping below, so the route must answer for
    // its own type and not for any listener left on the manager.
    manager->registerEventListener(&b, EventType("Pong"));
    manager->triggerEvent(route, ping);
    manager->removeEventListener(&a);
    manager->triggerEvent(route, ping);
    manager->removeEventListener(&b, EventType("Ping"));
    EXPECT_FALSE(manager->hasListeners(route));
    manager->triggerEvent(route, ping);
    // Of the five triggers so far, the second and third reach a, the third and fourth reach b, and
    // the first and last find nobody: two calls each.
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 2);

    // The same route on another manager finds that manager's listeners.
    other->registerEventListener(&a, EventType("Ping"));
    EXPECT_TRUE(other->hasListeners(route));
    other->triggerEvent(route, ping);
    EXPECT_EQ(a.calls, 3);
    // Use on the other manager must not leave its answer behind: back on the first one there is
    // again no Ping listener.
    EXPECT_FALSE(manager->hasListeners(route));

    SlowListener slow;
    manager->registerEventListener(&slow, EventType("Ping"));
    // This manager delivers on the triggering thread, which SlowListener then holds up, so the
    // trigger needs a thread of its own.
    std::thread trigger([&] { manager->triggerEvent(route, ping); });
    while (!slow.entered)
        std::this_thread::yield();
    std::thread removal([&] { manager->removeEventListener(&slow); });
    // Gives the removal time to reach its wait. The handler is still held at this point, so
    // finished can be true after removal.join only if the removal outlasted the delivery.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(slow.finished);
    slow.release = true;
    removal.join();
    EXPECT_TRUE(slow.finished);
    trigger.join();
    other->removeEventListener(&a);
    manager->removeEventListener(&b);
}

TEST(EventBase, IsEventManagerTellsTheCurrentManager)
{
    auto manager = boost::make_shared<EventManager>(false);
    EventBase base;
    // Null stands for having no manager: the question is answered with true before one is set and
    // again after it is cleared.
    EXPECT_TRUE(base.isEventManager(nullptr));
    EXPECT_FALSE(base.getEventManager());
    base.setEventManager(manager);
    EXPECT_TRUE(base.isEventManager(manager.get()));
    EXPECT_FALSE(base.isEventManager(nullptr));
    EXPECT_EQ(base.getEventManager(), manager);
    base.setEventManager(boost::shared_ptr<EventManager>());
    EXPECT_TRUE(base.isEventManager(nullptr));
    EXPECT_FALSE(base.getEventManager());
    EventBase built(manager);
    EXPECT_TRUE(built.isEventManager(manager.get()));
}

// The look-ups without a lock against changes on another thread; the
// ThreadSanitizer build reports any race.
TEST(EventBase, ManagerAndListenersChangeWhileAnotherThreadLooksThemUp)
{
    auto manager = boost::make_shared<EventManager>(false);
    EventBase base;
    std::atomic<bool> done{false};
    std::thread changer([&] {
        Counter listener;
        for (int i = 0; i < 2000; ++i) {
            // Even rounds set the manager and odd ones clear it. The last round, 1999, is odd, so
            // the base ends without a manager.
            base.setEventManager(i % 2 ? boost::shared_ptr<EventManager>() : manager);
            manager->registerEventListener(&listener, EventType("Ping"));
            // The listener lives in this lambda, so each round takes it off again; the last
            // removal must be through before the lambda returns.
            manager->removeEventListener(&listener);
        }
        done = true;
    });
    while (!done) {
        base.isEventManager(manager.get());
        // The shared pointer is a copy of its own, so the manager stays usable for this pass even
        // if the changer clears it from the base right after.
        if (boost::shared_ptr<EventManager> current = base.getEventManager()) {
            if (current->hasListeners("Ping"))
                current->triggerEvent("Ping", "");
        }
    }
    changer.join();
}

TEST(EventBase, HandlersFollowTheManagerAndTriggerNeedsOne)
{
    auto first = boost::make_shared<EventManager>(false);
    auto second = boost::make_shared<EventManager>(false);
    Receiver receiver(first);
    first->triggerEvent("Hello", "one");
    // Moving to another manager must both end the registration with the first and start one with
    // the second. "one" and "two" arrive, while both "lost" events go to a manager the receiver
    // has left.
    receiver.setEventManager(second);
    first->triggerEvent("Hello", "lost");
    second->triggerEvent("Hello", "two");
    receiver.setEventManager(boost::shared_ptr<EventManager>());
    second->triggerEvent("Hello", "lost");
    receiver.triggerEvent("Hello", "nowhere"); // no manager: nothing happens
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"one", "two"}));
}

TEST(EventBase, DestroyedWhileEventsArriveFromAnotherThread)
{
    auto manager = boost::make_shared<EventManager>(true);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        // Keeps events coming without a pause, so that some are being delivered while a receiver
        // is built or destroyed.
        while (!done)
            manager->triggerEvent("Hello", "x");
    });
    for (int i = 0; i < 200; ++i) {
        auto receiver = std::make_unique<Receiver>(manager);
        std::this_thread::yield();
    }
    // The sender stops first, so that the queue no longer grows while waitUntilDelivered empties
    // it.
    done = true;
    sender.join();
    manager->waitUntilDelivered();
}

TEST(EventBase, ConcurrentSwitchesLeaveNoRegistrationBehind)
{
    std::vector<boost::shared_ptr<EventManager>> managers;
    for (int i = 0; i < 3; ++i)
        managers.push_back(boost::make_shared<EventManager>(false));
    // The inner scope ends the receiver before the late events go out. A registration left on any
    // of the three managers would call into an object that no longer exists.
    for (int round = 0; round < 50; ++round) {
        {
            Receiver receiver(managers[0]);
            std::vector<std::thread> switchers;
            for (int t = 0; t < 3; ++t)
                switchers.emplace_back([&, t] {
                    // Each thread starts one manager further on, so that they ask for different
                    // ones at the same step: thread 1 sets 1, 2, 0, 1 and so on.
                    for (int i = 0; i < 20; ++i)
                        receiver.setEventManager(managers[(t + i) % 3]);
                });
            for (std::thread& s : switchers)
                s.join();
        }
        // The receiver is gone: no manager may still deliver to it.
        for (const auto& manager : managers)
            manager->triggerEvent("Hello", "late");
    }
}
