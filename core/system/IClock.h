/*
 * Abstract source of the current time as a Boost ptime; callers need not know which clock answers.
 */
#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace system {

class VELMARIS_CORE_API IClock {
public:
    virtual ~IClock() = default;
    virtual boost::posix_time::ptime getTime() = 0;
};

} // namespace system
} // namespace core
} // namespace velmaris
