#pragma once

#include <algorithm>
#include <cstddef>

namespace velmaris {
namespace scene {
namespace detail {

// The plain key search: the index of the first of n key times, in order,
// that is at or after t; n when there is none.
inline std::size_t firstKeyAtOrAfter(const float* times, std::size_t n, float t)
{
    std::size_t k = 0;
    while (k < n && !(times[k] >= t))
        ++k;
    return k;
}

// The same answer as firstKeyAtOrAfter, found from where the previous search
// of the channel ended: while the player plays, the key around t is the one
// of the tick before or the next one, and a seek or a loop bisects.
//
// The shortcut holds only for times in ascending order without NaN, which
// the cursor checks once after each reset(); times in any other order are
// searched from the start every time. The caller resets the cursor whenever
// the times may have changed.
class KeyCursor {
public:
    void reset() { checked = false; }

    std::size_t find(const float* times, std::size_t n, float t)
    {
        if (!checked)
            check(times, n);
        if (!ascending || t != t)
            return firstKeyAtOrAfter(times, n, t);
        if (!answers(times, n, t, last)) {
            if (last < n && answers(times, n, t, last + 1))
                ++last;
            else
                last = static_cast<std::size_t>(std::lower_bound(times, times + n, t) - times);
        }
        return last;
    }

private:
    // In ascending order, k is the first time at or after t exactly when the
    // time before it is below t and its own is not.
    static bool answers(const float* times, std::size_t n, float t, std::size_t k)
    {
        return k <= n && (k == n || times[k] >= t) && (k == 0 || times[k - 1] < t);
    }

    void check(const float* times, std::size_t n)
    {
        ascending = n != 1 || times[0] == times[0];
        for (std::size_t k = 1; k < n && ascending; ++k)
            ascending = times[k - 1] <= times[k]; // false for a NaN on either side
        last = 0;
        checked = true;
    }

    bool checked = false;
    bool ascending = false;
    std::size_t last = 0;
};

} // namespace detail
} // namespace scene
} // namespace velmaris
