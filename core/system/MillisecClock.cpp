/*
 * Gives UTC time cut to whole milliseconds, either read afresh on each call or projected from a
 * recorded start by a monotonic clock. The constructor records both starting points, and getTime()
 * only reads them.
 */
#include "core/system/MillisecClock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace velmaris {
namespace core {
namespace system {

namespace {
boost::posix_time::ptime wallNow()
{
    const boost::posix_time::ptime now = boost::posix_time::microsec_clock::universal_time();
    const boost::posix_time::time_duration t = now.time_of_day();
    // Scaling by ticks_per_second() keeps this right for either Boost resolution: at 1,000,000
    // ticks, a fraction of 123456 / 1000 gives 123 ms.
    return boost::posix_time::ptime(now.date(), boost::posix_time::time_duration(t.hours(), t.minutes(), t.seconds()) +
                                                    boost::posix_time::milliseconds(t.fractional_seconds() /
                                                                                    (t.ticks_per_second() / 1000)));
}
} // namespace

MillisecClock::MillisecClock(bool steady)
    : steady(steady), start(wallNow()), steadyStart(std::chrono::steady_clock::now())
{
}

boost::posix_time::ptime MillisecClock::getTime()
{
    if (!steady)
        return wallNow();
    // Measured from the fixed start each time, so truncation does not add up over calls.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               steadyStart);
    return start + boost::posix_time::milliseconds(elapsed.count());
}

} // namespace system
} // namespace core
} // namespace velmaris
