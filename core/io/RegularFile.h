#pragma once

#include <cstddef>
#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace io {

// Reads the whole of a regular file of at most maxBytes into `bytes`. The
// file is opened without blocking and the opened descriptor is checked, so a
// FIFO or device swapped in at the path can neither stall the caller nor
// feed it without end. Returns false with a reason in `error`.
VELMARIS_CORE_API bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                       std::string& error);

// What stands at `path` when it is something other than a regular file ("a
// directory", "a FIFO", "a device", ...); empty for a regular file or
// nothing at all. Follows links, as opening does.
VELMARIS_CORE_API std::string nonRegularKind(const std::string& path);

} // namespace io
} // namespace core
} // namespace velmaris
