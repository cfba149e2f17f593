#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Export.h"
#include "core/event/Event.h"
#include "core/event/EventListener.h"

namespace velmaris {
namespace core {
namespace event {

// Delivers events to the listeners registered for their type.
//
// With ownThread false an event is delivered on the thread that triggers it;
// with true it is queued and delivered, in trigger order, by the manager's own
// thread. Once removeEventListener returns, no delivery to that listener is
// running (on another thread) and none will start.
class VELMARIS_CORE_API EventManager {
public:
    explicit EventManager(bool ownThread = false);
    ~EventManager();

    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Registering the same listener for the same type twice keeps one entry.
    void registerEventListener(EventListener* listener, const EventType& type);
    // Removes the listener from every type.
    void removeEventListener(EventListener* listener);
    void removeEventListener(EventListener* listener, const EventType& type);

    void triggerEvent(const Event& event);
    void triggerEvent(const std::string& type, const std::string& data);

    bool hasOwnThread() const { return ownThread; }
    // Returns once every event queued before the call has been delivered.
    // Does nothing without an own thread, or when called from that thread.
    void waitUntilDelivered();

private:
    struct Registration;

    void deliver(const Event& event);
    void deliveryLoop();
    void unregister(EventListener* listener, const EventType* type);

    const bool ownThread;
    std::mutex mutex;
    std::condition_variable idle;      // a delivery ended
    std::condition_variable queueCond; // queue changed
    std::map<EventListener*, std::shared_ptr<Registration>> registrations;
    std::map<std::string, std::vector<std::shared_ptr<Registration>>> byType;
    std::deque<Event> queue;
    bool delivering = false;
    bool stopping = false;
    std::thread deliveryThread;
};

} // namespace event
} // namespace core
} // namespace velmaris
