/*
 * Interface through which events arrive; handleEvent takes its Event by value.
 */
#pragma once

#include "core/Export.h"
#include "core/event/Event.h"

namespace velmaris {
namespace core {
namespace event {

class VELMARIS_CORE_API EventListener {
public:
    virtual void handleEvent(Event event) = 0;
    virtual ~EventListener() = default;

protected:
    // Construction and copying are protected, so only derived classes can use them.
    EventListener() = default;
    EventListener(const EventListener&) = default;
    EventListener& operator=(const EventListener&) = default;
};

} // namespace event
} // namespace core
} // namespace velmaris
