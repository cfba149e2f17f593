/*
 * Fixed-size array of N components stored in place. The other constructors delegate to the default
 * one, so components they do not set stay zero. Equality and indexing work directly on the array.
 */
#pragma once

#include <cstddef>

namespace velmaris {
namespace core {
namespace utils {

// A small fixed-size vector; every component starts at zero.
template <typename T, int N>
class Vector {
    static_assert(N > 0, "a vector has components");

public:
    Vector()
    {
        for (int i = 0; i < N; ++i)
            values[i] = T();
    }
    // true or false alike: all components zero.
    explicit Vector(bool) : Vector() {}
    Vector(T x, T y, T z) : Vector()
    {
        // Checked in the body, which is instantiated only if this constructor is used, so
        // Vector<T, 2> still compiles. With N = 4 the fourth component stays zero.
        static_assert(N >= 3, "three components");
        values[0] = x;
        values[1] = y;
        values[2] = z;
    }
    Vector(T x, T y, T z, T w) : Vector()
    {
        static_assert(N >= 4, "four components");
        values[0] = x;
        values[1] = y;
        values[2] = z;
        values[3] = w;
    }

    // No range check: i must be from 0 to N - 1.
    T& operator[](int i) { return values[i]; }
    const T& operator[](int i) const { return values[i]; }
    static constexpr int size() { return N; }
    const T* data() const { return values; }

    bool operator==(const Vector& other) const
    {
        // Needs only == from T; a NaN component makes a vector unequal to itself.
        for (int i = 0; i < N; ++i)
            if (!(values[i] == other.values[i]))
                return false;
        return true;
    }
    bool operator!=(const Vector& other) const { return !(*this == other); }

private:
    T values[N];
};

} // namespace utils
} // namespace core
} // namespace velmaris
