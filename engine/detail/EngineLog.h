#pragma once

#include <sstream>

#include "core/logger/Logger.h"

namespace velmaris {
namespace engine {

// The engine's log: "Engine.log" and the console.
core::logger::Logger& engineLog();

// Writes the parts as one line of the engine's log.
template <typename... Parts>
void logEngine(const Parts&... parts)
{
    std::ostringstream line;
    (line << ... << parts);
    engineLog() << line.str();
}

} // namespace engine
} // namespace velmaris
