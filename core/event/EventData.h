#pragma once

#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace event {

// Comma-separated arguments of an event.
class VELMARIS_CORE_API EventData {
public:
    EventData() = default;
    EventData(std::string data) : data(std::move(data)) {}  // NOLINT: implicit on purpose
    EventData(const char* data) : data(data ? data : "") {} // NOLINT

    const std::string& getData() const { return data; }

    // Field n (counted from 1) without surrounding blanks; empty when absent.
    std::string getArg(unsigned int n) const;

private:
    std::string data;
};

} // namespace event
} // namespace core
} // namespace velmaris
