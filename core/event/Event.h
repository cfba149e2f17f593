#pragma once

#include <string>

#include "core/Export.h"
#include "core/event/EventData.h"
#include "core/event/EventType.h"

namespace velmaris {
namespace core {
namespace event {

class VELMARIS_CORE_API Event {
public:
    Event() = default;
    Event(EventType type, EventData data, std::string extra = std::string())
        : type(std::move(type)), data(std::move(data)), extra(std::move(extra))
    {
    }

    const EventType& getEventType() const { return type; }
    const EventData& getEventData() const { return data; }
    const std::string& getExtra() const { return extra; }

private:
    EventType type;
    EventData data;
    std::string extra;
};

} // namespace event
} // namespace core
} // namespace velmaris
