#include "core/event/EventManager.h"

#include <algorithm>

namespace velmaris {
namespace core {
namespace event {

struct EventManager::Registration {
    EventListener* listener = nullptr;
    bool alive = true;
    // Threads currently inside handleEvent of this listener; one entry per
    // nested delivery.
    std::vector<std::thread::id> active;
};

EventManager::EventManager(bool ownThread) : ownThread(ownThread)
{
    if (ownThread)
        deliveryThread = std::thread(&EventManager::deliveryLoop, this);
}

EventManager::~EventManager()
{
    if (deliveryThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        queueCond.notify_all();
        deliveryThread.join();
    }
}

void EventManager::registerEventListener(EventListener* listener, const EventType& type)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<Registration>& reg = registrations[listener];
    if (!reg) {
        reg = std::make_shared<Registration>();
        reg->listener = listener;
    }
    auto entry = byType.find(type.getName());
    if (entry == byType.end()) {
        entry = byType.emplace(type.getName(), std::vector<std::shared_ptr<Registration>>()).first;
        typeListened(type.getName(), true);
    }
    std::vector<std::shared_ptr<Registration>>& list = entry->second;
    if (std::find(list.begin(), list.end(), reg) == list.end())
        list.push_back(reg);
}

void EventManager::typeListened(const std::string& type, bool listened)
{
    const unsigned int bucket = bucketOf(type);
    unsigned int& count = typesInBucket[bucket];
    count = listened ? count + 1 : count - 1;
    const std::uint64_t bit = std::uint64_t(1) << bucket;
    const std::uint64_t mask = listenedBuckets.load(std::memory_order_relaxed);
    listenedBuckets.store(count ? (mask | bit) : (mask & ~bit), std::memory_order_release);
}

bool EventManager::isListened(const std::string& type) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return byType.find(type) != byType.end();
}

void EventManager::removeEventListener(EventListener* listener)
{
    unregister(listener, nullptr);
}

void EventManager::removeEventListener(EventListener* listener, const EventType& type)
{
    unregister(listener, &type);
}

void EventManager::unregister(EventListener* listener, const EventType* type)
{
    if (!listener)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    auto found = registrations.find(listener);
    if (found == registrations.end())
        return;
    std::shared_ptr<Registration> reg = found->second;

    bool stillListening = false;
    for (auto it = byType.begin(); it != byType.end();) {
        std::vector<std::shared_ptr<Registration>>& list = it->second;
        if (!type || it->first == type->getName())
            list.erase(std::remove(list.begin(), list.end(), reg), list.end());
        else if (std::find(list.begin(), list.end(), reg) != list.end())
            stillListening = true;
        if (list.empty()) {
            typeListened(it->first, false);
            it = byType.erase(it);
        } else {
            ++it;
        }
    }
    if (stillListening)
        return;

    registrations.erase(found);
    reg->alive = false;
    // Wait for deliveries on other threads; a listener removing itself from
    // inside its own handler must not wait for itself.
    const std::thread::id self = std::this_thread::get_id();
    idle.wait(lock, [&] {
        return std::all_of(reg->active.begin(), reg->active.end(),
                           [&](const std::thread::id& id) { return id == self; });
    });
}

void EventManager::triggerEvent(const std::string& type, const std::string& data)
{
    triggerEvent(Event(EventType(type), EventData(data), std::string()));
}

void EventManager::triggerEvent(const Event& event)
{
    if (ownThread) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(event);
        }
        queueCond.notify_all();
        return;
    }
    deliver(event);
}

void EventManager::deliver(const Event& event)
{
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = byType.find(event.getEventType().getName());
        if (it == byType.end())
            return;
        targets = it->second;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const std::shared_ptr<Registration>& reg : targets) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!reg->alive)
                continue;
            reg->active.push_back(self);
        }
        reg->listener->handleEvent(event);
        {
            std::lock_guard<std::mutex> lock(mutex);
            reg->active.erase(std::find(reg->active.begin(), reg->active.end(), self));
        }
        idle.notify_all();
    }
}

void EventManager::deliveryLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        queueCond.wait(lock, [&] { return stopping || !queue.empty(); });
        if (queue.empty())
            break; // stopping, and everything queued was delivered
        Event event = std::move(queue.front());
        queue.pop_front();
        delivering = true;
        lock.unlock();
        deliver(event);
        lock.lock();
        delivering = false;
        queueCond.notify_all();
    }
}

void EventManager::waitUntilDelivered()
{
    if (!ownThread || std::this_thread::get_id() == deliveryThread.get_id())
        return;
    std::unique_lock<std::mutex> lock(mutex);
    queueCond.wait(lock, [&] { return queue.empty() && !delivering; });
}

} // namespace event
} // namespace core
} // namespace velmaris
