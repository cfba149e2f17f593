#pragma once

#include "core/logger/Logger.h"
#include "engine/Export.h"

namespace velmaris {
namespace engine {

// The engine's log: "Engine.log" and the console.
VELMARIS_ENGINE_API core::logger::Logger& engineLog();

} // namespace engine
} // namespace velmaris
