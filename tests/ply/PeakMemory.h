#pragma once

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace velmaris {
namespace testing {

// How far the peak resident memory of this process rises above its size at
// the call while run() runs, in bytes; -1 where the kernel cannot reset the
// peak (it counts what was touched, not what was only reserved).
inline long long peakMemoryGrowth(const std::function<void()>& run)
{
    auto kilobytes = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, std::strlen(field), field) == 0)
                return std::stoll(line.substr(std::strlen(field)));
        return -1LL;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (!(reset << "5" << std::flush))
            return -1;
    }
    const long long before = kilobytes("VmHWM:");
    run();
    const long long after = kilobytes("VmHWM:");
    return before < 0 || after < 0 ? -1 : (after - before) * 1024;
}

} // namespace testing
} // namespace velmaris
