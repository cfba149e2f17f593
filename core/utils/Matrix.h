#pragma once

#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace utils {

// Sixteen floats kept in the order given; no layout is implied.
class VELMARIS_CORE_API Matrix {
public:
    // true: the identity (elements 0, 5, 10 and 15 are 1); false: all zero.
    explicit Matrix(bool identity = true);
    explicit Matrix(const float* values);
    Matrix(const Matrix& other) = default;
    Matrix& operator=(const Matrix& other) = default;

    float& operator[](int k) { return values[k]; }
    const float& operator[](int k) const { return values[k]; }
    const float* getMatrix() const { return values; }
    float* getMatrix() { return values; }

    // The sixteen values separated by blanks, shortest text that reads back
    // exactly; a single event argument (no comma).
    std::string toEventDataString() const;
    // Reads the text of toEventDataString; false (and this unchanged) unless
    // it holds exactly sixteen numbers.
    bool fromEventDataString(const std::string& text);

    bool operator==(const Matrix& other) const;
    bool operator!=(const Matrix& other) const { return !(*this == other); }

private:
    float values[16];
};

} // namespace utils
} // namespace core
} // namespace velmaris
