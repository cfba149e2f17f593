#include "core/event/EventData.h"

namespace velmaris {
namespace core {
namespace event {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::string EventData::getArg(unsigned int n) const
{
    if (n == 0)
        return std::string();
    std::string::size_type begin = 0;
    for (unsigned int field = 1; field < n; ++field) {
        const std::string::size_type comma = data.find(',', begin);
        if (comma == std::string::npos)
            return std::string();
        begin = comma + 1;
    }
    std::string::size_type end = data.find(',', begin);
    if (end == std::string::npos)
        end = data.size();
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
    return data.substr(begin, end - begin);
}

} // namespace event
} // namespace core
} // namespace velmaris
