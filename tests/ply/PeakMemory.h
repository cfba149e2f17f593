#pragma once

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#if defined(__SANITIZE_THREAD__)
#define VELMARIS_PEAK_MEMORY_UNMEASURABLE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMARIS_PEAK_MEMORY_UNMEASURABLE 1
#endif
#endif

namespace velmaris {
namespace testing {

// How far the peak resident memory of this process rises above its size at
// the call while run() runs, in bytes; -1 where the kernel cannot reset the
// peak, and under ThreadSanitizer, whose shadow of every byte touched
// (a mapped file's too) counts as resident four times over. It counts what
// was touched, not what was only reserved.
inline long long peakMemoryGrowth(const std::function<void()>& run)
{
#ifdef VELMARIS_PEAK_MEMORY_UNMEASURABLE
    run();
    return -1;
#endif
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
