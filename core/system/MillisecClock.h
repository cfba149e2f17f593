#pragma once

#include <chrono>

#include "core/system/IClock.h"

namespace velmaris {
namespace core {
namespace system {

// Wall-clock time with millisecond resolution.
//
// Steady (true): the time is the wall-clock time at construction plus the
// steady time elapsed since, so differences never jump with clock changes.
// Otherwise the current wall-clock time (UTC).
class VELMARIS_CORE_API MillisecClock : public IClock {
public:
    explicit MillisecClock(bool steady = true);
    boost::posix_time::ptime getTime() override;

private:
    const bool steady;
    const boost::posix_time::ptime start;
    const std::chrono::steady_clock::time_point steadyStart;
};

} // namespace system
} // namespace core
} // namespace velmaris
