#pragma once

#include "core/logger/IDecorator.h"

namespace velmaris {
namespace core {
namespace logger {

// "YYYY-MM-DD HH:MM:SS.mmm message" followed by a line feed.
class VELMARIS_CORE_API BasicDecorator : public IDecorator {
public:
    std::string decorate(const std::string& message) const override;
};

} // namespace logger
} // namespace core
} // namespace velmaris
