#pragma once

#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace event {

// The name of an event; events are matched by exact, case-sensitive name.
class VELMARIS_CORE_API EventType {
public:
    EventType() = default;
    EventType(std::string name) : name(std::move(name)) {}  // NOLINT: implicit on purpose
    EventType(const char* name) : name(name ? name : "") {} // NOLINT

    const std::string& getName() const { return name; }

    bool operator==(const EventType& other) const { return name == other.name; }
    bool operator!=(const EventType& other) const { return name != other.name; }
    bool operator<(const EventType& other) const { return name < other.name; }
    bool operator==(const char* other) const { return other && name == other; }
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator==(const std::string& other) const { return name == other; }
    bool operator!=(const std::string& other) const { return name != other; }

private:
    std::string name;
};

} // namespace event
} // namespace core
} // namespace velmaris
