/*
 * Prefixes a message with the local time, to the millisecond, and ends the line.
 */
#include "core/logger/BasicDecorator.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace velmaris {
namespace core {
namespace logger {

std::string BasicDecorator::decorate(const std::string& message) const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part within the second: 1700000001007 gives 7, printed as .007.
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    std::string line(stamp);
    line += message;
    line += '\n';
    return line;
}

} // namespace logger
} // namespace core
} // namespace velmaris
