#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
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
    struct Registration;
    typedef std::vector<std::shared_ptr<Registration>> Listeners;

public:
    // The listeners of one type as a caller that triggers that type many
    // times in a row last found them: they are looked up again only after a
    // listener was registered or removed, instead of on every trigger. Used
    // by one thread at a time; works with any manager.
    class Route {
    public:
        explicit Route(std::string type) : type(std::move(type)) {}
        const std::string& getType() const { return type; }

    private:
        friend class EventManager;
        std::string type;
        const EventManager* manager = nullptr;
        std::uint64_t version = 0;
        std::shared_ptr<const Listeners> listeners;
    };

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
    // triggerEvent for an event of the route's type.
    void triggerEvent(Route& route, const Event& event);

    // Whether a trigger of the type now could reach a listener: with an own
    // thread always (a listener registered before a queued event is
    // delivered still receives it), otherwise whether a listener is
    // registered for the type. Lets a caller skip building an event that
    // nobody would receive. Takes no lock when no listened type looks alike.
    bool hasListeners(const std::string& type) const
    {
        if (ownThread)
            return true;
        if (!(listenedBuckets.load(std::memory_order_acquire) & (std::uint64_t(1) << bucketOf(type))))
            return false;
        return isListened(type);
    }

    // hasListeners(route.getType()).
    bool hasListeners(Route& route) const
    {
        if (ownThread)
            return true;
        follow(route);
        return route.listeners != nullptr;
    }

    bool hasOwnThread() const { return ownThread; }
    // Returns once every event queued before the call has been delivered.
    // Does nothing without an own thread, or when called from that thread.
    void waitUntilDelivered();

private:
    void deliver(const Event& event);
    void deliverTo(const Listeners& listeners, const Event& event);
    // Looks the route's listeners up again when they may have changed.
    void follow(Route& route) const
    {
        if (route.manager != this || route.version != version.load(std::memory_order_acquire))
            refresh(route);
    }
    void refresh(Route& route) const;
    // Called under the mutex after a change of byType.
    void listenersChanged();
    void deliveryLoop();
    void unregister(EventListener* listener, const EventType* type);
    static unsigned int bucketOf(const std::string& type)
    {
        // The first and last eight bytes and the length, mixed: cheap for the
        // long names events have; a collision only costs a locked look-up.
        const std::size_t n = type.size();
        std::uint64_t head = 0, tail = 0;
        if (n >= 8) {
            std::memcpy(&head, type.data(), 8);
            std::memcpy(&tail, type.data() + n - 8, 8);
        } else {
            std::memcpy(&head, type.data(), n);
        }
        std::uint64_t x = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
        x *= 0x9E3779B97F4A7C15ull;
        return static_cast<unsigned int>(x >> 58);
    }
    bool isListened(const std::string& type) const;
    // Called under the mutex when a type gains its first listener or loses
    // its last.
    void typeListened(const std::string& type, bool listened);

    const bool ownThread;
    mutable std::mutex mutex;
    mutable std::condition_variable idle; // a delivery ended
    std::condition_variable queueCond; // queue changed
    std::map<EventListener*, std::shared_ptr<Registration>> registrations;
    // Each type's listeners, in registration order. A list is never changed
    // once published: a change makes a new one, so a delivery reads the list
    // it took without the mutex.
    std::map<std::string, std::shared_ptr<const Listeners>> byType;
    // Names the current state of byType, unique among every state of every
    // manager of the process (so a route kept past its manager's end never
    // takes another manager at the same address for it); written under the
    // mutex.
    std::atomic<std::uint64_t> version;
    // Threads in removeEventListener waiting for deliveries to end.
    std::atomic<int> waitingRemovers{0};
    // Types with listeners, hashed into 64 buckets: a clear bit means no
    // listened type falls in that bucket. Counts are kept under the mutex.
    std::array<unsigned int, 64> typesInBucket{};
    std::atomic<std::uint64_t> listenedBuckets{0};
    std::deque<Event> queue;
    bool delivering = false;
    bool stopping = false;
    std::thread deliveryThread;
};

} // namespace event
} // namespace core
} // namespace velmaris
