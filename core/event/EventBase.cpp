/*
 * Ties an object to an event manager that can be replaced while events flow. The types it listens
 * for are remembered here, so a switch can register them again with the new manager. Incoming
 * events go by type name to the stored handlers, outgoing ones to the current manager. The mutex
 * is released before any handler or manager is called, since either may come back into this
 * object.
 */
#include "core/event/EventBase.h"

namespace velmaris {
namespace core {
namespace event {

// The member is read through this->, because the parameter of the same name has already been moved
// from and would give null.
EventBase::EventBase(boost::shared_ptr<EventManager> manager)
    : manager(std::move(manager)), current(this->manager.get())
{
}

EventBase::~EventBase()
{
    boost::shared_ptr<EventManager> old;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old.swap(manager);
        current.store(nullptr, std::memory_order_release);
    }
    if (old)
        old->removeEventListener(this);
}

void EventBase::handleEvent(Event event)
{
    std::vector<boost::function<void(Event)>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = handlers.find(event.getEventType().getName());
        if (it == handlers.end())
            return;
        // Copied so that the handlers run unlocked: one may register another without deadlock or
        // upsetting the loop, and the newcomer first runs at the next event.
        targets = it->second;
    }
    for (const boost::function<void(Event)>& handler : targets)
        if (handler)
            handler(event);
}

boost::shared_ptr<EventManager> EventBase::getEventManager() const
{
    if (!current.load(std::memory_order_acquire))
        return boost::shared_ptr<EventManager>();
    // The atomic only spares the lock when there is no manager; the pointer itself may be swapped
    // meanwhile, so it is copied under the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    return manager;
}

void EventBase::setEventManager(boost::shared_ptr<EventManager> newManager)
{
    std::lock_guard<std::mutex> switching(switchMutex);
    boost::shared_ptr<EventManager> old;
    std::set<std::string> types;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (manager == newManager)
            return;
        old = manager;
        manager = newManager;
        current.store(manager.get(), std::memory_order_release);
        // Taken in the same lock as the swap: a type added later finds the new manager by itself.
        types = listenedTypes;
    }
    // Outside our mutex: removal waits for running deliveries, which may
    // themselves call into this object.
    if (old)
        old->removeEventListener(this);
    if (newManager)
        for (const std::string& type : types)
            newManager->registerEventListener(this, EventType(type));
}

void EventBase::registerToListen(const EventType& type)
{
    boost::shared_ptr<EventManager> current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Remembered even without a manager, so a later setEventManager registers it.
        listenedTypes.insert(type.getName());
        current = manager;
    }
    if (!current)
        return;
    current->registerEventListener(this, type);
    // A switch that ran meanwhile moved the other types but may have missed
    // this one: take it off the manager this object no longer holds.
    bool switched;
    {
        std::lock_guard<std::mutex> lock(mutex);
        switched = manager != current;
    }
    // Outside the mutex: removal may wait for a delivery that takes it.
    if (switched)
        current->removeEventListener(this, type);
}

void EventBase::registerHandler(const EventType& type, boost::function<void(Event)> handler)
{
    {
        // Stored before registering, so the first event delivered already finds its handler.
        std::lock_guard<std::mutex> lock(mutex);
        handlers[type.getName()].push_back(std::move(handler));
    }
    registerToListen(type);
}

void EventBase::triggerEvent(const std::string& type, const std::string& data)
{
    triggerEvent(Event(EventType(type), EventData(data), std::string()));
}

void EventBase::triggerEvent(const Event& event)
{
    boost::shared_ptr<EventManager> current = getEventManager();
    if (current)
        current->triggerEvent(event);
}

} // namespace event
} // namespace core
} // namespace velmaris
