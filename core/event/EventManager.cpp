#include "core/event/EventManager.h"

#include <algorithm>

namespace velmaris {
namespace core {
namespace event {

struct EventManager::Registration {
    EventListener* listener = nullptr;
    // Cleared, under the mutex, when the listener is removed; a delivery
    // that finds it cleared does not start.
    std::atomic<bool> alive{true};
    // Deliveries to this listener running now, on any thread.
    std::atomic<int> active{0};
};

namespace {
// The registrations whose handleEvent this thread is inside, innermost last:
// a listener that removes itself from its own handler must not wait for
// that delivery.
thread_local std::vector<const void*> deliveringHere;

std::uint64_t newListenersVersion()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

EventManager::EventManager(bool ownThread) : ownThread(ownThread), version(newListenersVersion())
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
        byType.emplace(type.getName(), std::make_shared<const Listeners>(1, reg));
        typeListened(type.getName(), true);
        listenersChanged();
        return;
    }
    const Listeners& list = *entry->second;
    if (std::find(list.begin(), list.end(), reg) != list.end())
        return;
    auto grown = std::make_shared<Listeners>(list);
    grown->push_back(reg);
    entry->second = std::move(grown);
    listenersChanged();
}

void EventManager::listenersChanged()
{
    version.store(newListenersVersion(), std::memory_order_release);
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

void EventManager::refresh(Route& route) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = byType.find(route.type);
    route.listeners = it == byType.end() ? std::shared_ptr<const Listeners>() : it->second;
    route.version = version.load(std::memory_order_relaxed);
    route.manager = this;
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
        const Listeners& list = *it->second;
        const bool listed = std::find(list.begin(), list.end(), reg) != list.end();
        if (listed && (!type || it->first == type->getName())) {
            auto shrunk = std::make_shared<Listeners>(list);
            shrunk->erase(std::remove(shrunk->begin(), shrunk->end(), reg), shrunk->end());
            listenersChanged();
            if (shrunk->empty()) {
                typeListened(it->first, false);
                it = byType.erase(it);
                continue;
            }
            it->second = std::move(shrunk);
        } else if (listed) {
            stillListening = true;
        }
        ++it;
    }
    if (stillListening)
        return;

    registrations.erase(found);
    reg->alive.store(false, std::memory_order_seq_cst);
    // Wait for deliveries on other threads; those this thread is inside (the
    // listener removing itself from its own handler) do not end first.
    const int own = static_cast<int>(std::count(deliveringHere.begin(), deliveringHere.end(), reg.get()));
    waitingRemovers.fetch_add(1, std::memory_order_seq_cst);
    idle.wait(lock, [&] { return reg->active.load(std::memory_order_seq_cst) == own; });
    waitingRemovers.fetch_sub(1, std::memory_order_relaxed);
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

void EventManager::triggerEvent(Route& route, const Event& event)
{
    if (ownThread) {
        triggerEvent(event);
        return;
    }
    follow(route);
    // Held here: a listener may make the route look its listeners up again.
    const std::shared_ptr<const Listeners> listeners = route.listeners;
    if (listeners)
        deliverTo(*listeners, event);
}

void EventManager::deliver(const Event& event)
{
    std::shared_ptr<const Listeners> targets;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = byType.find(event.getEventType().getName());
        if (it == byType.end())
            return;
        targets = it->second;
    }
    deliverTo(*targets, event);
}

void EventManager::deliverTo(const Listeners& listeners, const Event& event)
{
    // Ends one delivery: a remover waiting for it is woken under the mutex,
    // so that it cannot miss the wake-up between its check and its wait.
    struct Active {
        const EventManager& manager;
        Registration& reg;
        ~Active()
        {
            reg.active.fetch_sub(1, std::memory_order_seq_cst);
            if (manager.waitingRemovers.load(std::memory_order_seq_cst) > 0) {
                std::lock_guard<std::mutex> lock(manager.mutex);
                manager.idle.notify_all();
            }
        }
    };
    struct Inside {
        std::vector<const void*>& here;
        Inside(std::vector<const void*>& here, const void* reg) : here(here) { here.push_back(reg); }
        ~Inside() { here.pop_back(); }
    };
    std::vector<const void*>& here = deliveringHere;
    for (const std::shared_ptr<Registration>& reg : listeners) {
        // Counted before alive is read: a remover that cleared alive and
        // then saw no delivery running is never followed by one.
        reg->active.fetch_add(1, std::memory_order_seq_cst);
        Active active{*this, *reg};
        if (!reg->alive.load(std::memory_order_seq_cst))
            continue;
        Inside inside(here, reg.get());
        reg->listener->handleEvent(event);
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
