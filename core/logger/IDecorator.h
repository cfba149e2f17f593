#pragma once

#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace logger {

// Turns one message into the text a writer stores.
class VELMARIS_CORE_API IDecorator {
public:
    virtual ~IDecorator() = default;
    virtual std::string decorate(const std::string& message) const = 0;
};

} // namespace logger
} // namespace core
} // namespace velmaris
