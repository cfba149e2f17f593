#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "core/Export.h"
#include "core/event/Event.h"
#include "core/event/EventListener.h"
#include "core/event/EventManager.h"

namespace velmaris {
namespace core {
namespace event {

// Base of every class that raises or receives events through an EventManager.
//
// Registered handlers stay registered across setEventManager. Without a
// manager a trigger does nothing. A destroyed EventBase unregisters itself;
// classes whose handlers touch their own members should detach
// (setEventManager with an empty pointer) first thing in their destructor, so
// that no handler runs on a half-destroyed object.
class VELMARIS_CORE_API EventBase : public EventListener {
public:
    explicit EventBase(boost::shared_ptr<EventManager> manager = boost::shared_ptr<EventManager>());

    // Dispatches to the functions registered for the event's type.
    void handleEvent(Event event) override;
    ~EventBase() override;

    // Takes no lock while there is no manager.
    virtual boost::shared_ptr<EventManager> getEventManager() const;
    // Whether `candidate` is the current manager (an empty pointer: whether
    // there is none). Takes no lock; for callers that already hold the
    // manager and want to know it is still this object's.
    bool isEventManager(const EventManager* candidate) const
    {
        return current.load(std::memory_order_acquire) == candidate;
    }
    // Overriders call the base first.
    virtual void setEventManager(boost::shared_ptr<EventManager> manager);
    // Receive events of the type through handleEvent.
    virtual void registerToListen(const EventType& type);
    virtual void registerHandler(const EventType& type, boost::function<void(Event)> handler);
    virtual void triggerEvent(const std::string& type, const std::string& data);
    virtual void triggerEvent(const Event& event);

    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

private:
    mutable std::mutex mutex;
    // Serialises whole switches of the manager: two interleaved switches
    // could leave this listener registered with a manager it no longer
    // holds, which would then deliver to a destroyed object.
    std::mutex switchMutex;
    boost::shared_ptr<EventManager> manager;
    // manager.get(), readable without the mutex; written under it.
    std::atomic<EventManager*> current;
    std::set<std::string> listenedTypes;
    std::map<std::string, std::vector<boost::function<void(Event)>>> handlers;
};

} // namespace event
} // namespace core
} // namespace velmaris
