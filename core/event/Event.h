#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/Export.h"
#include "core/event/EventData.h"
#include "core/event/EventType.h"

namespace velmaris {
namespace core {
namespace event {

// An event's type, data and extra text. Copies share one body, so handing an
// event to every listener by value costs a reference count, not a copy of
// its strings; a body shared by copies never changes.
class VELMARIS_CORE_API Event {
public:
    Event() : body(std::make_shared<Body>()) {}
    Event(EventType type, EventData data, std::string extra = std::string())
        : body(std::make_shared<Body>(std::move(type), std::move(data), std::move(extra)))
    {
    }
    // Declared so that a moved-from event keeps its body (a move copies).
    Event(const Event& other) = default;
    Event& operator=(const Event& other) = default;

    // Gives this event other data; its copies keep theirs. The body is
    // changed in place when no copy holds it (a raiser that makes many
    // events of one type in a row then makes no new one each time).
    void setEventData(EventData data)
    {
        if (reusable()) {
            body->data = std::move(data);
        } else {
            body = std::make_shared<Body>(body->type, std::move(data), body->extra);
        }
    }

    const EventType& getEventType() const { return body->type; }
    const EventData& getEventData() const { return body->data; }
    const std::string& getExtra() const { return body->extra; }

private:
    // Whether no copy holds the body. The count is read relaxed: the fence
    // orders our writes after whatever the thread that dropped the last
    // other copy did with it. ThreadSanitizer models no fences, so under it
    // a body is never reused.
    bool reusable() const
    {
#if defined(__SANITIZE_THREAD__)
        return false;
#else
        if (body.use_count() != 1)
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
#endif
    }

    struct Body {
        Body() = default;
        Body(EventType type, EventData data, std::string extra)
            : type(std::move(type)), data(std::move(data)), extra(std::move(extra))
        {
        }
        EventType type;
        EventData data;
        std::string extra;
    };

    std::shared_ptr<Body> body;
};

} // namespace event
} // namespace core
} // namespace velmaris
