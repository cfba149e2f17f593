/*
 * Fills, compares and converts sixteen floats to and from text. The text pair rests on
 * std::to_chars and std::from_chars, which ignore the locale, so the decimal separator is a dot
 * everywhere.
 */
#include "core/utils/Matrix.h"

#include <charconv>
#include <cstring>

namespace velmaris {
namespace core {
namespace utils {

Matrix::Matrix(bool identity)
{
    for (int k = 0; k < 16; ++k)
        values[k] = 0.0f;
    if (identity)
        values[0] = values[5] = values[10] = values[15] = 1.0f;
}

Matrix::Matrix(const float* source)
{
    // A null source gives the identity: k % 5 == 0 picks 0, 5, 10 and 15.
    if (source)
        std::memcpy(values, source, sizeof values);
    else
        for (int k = 0; k < 16; ++k)
            values[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

std::string Matrix::toEventDataString() const
{
    std::string text;
    char buffer[32];
    for (int k = 0; k < 16; ++k) {
        if (k)
            text += ' ';
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, values[k]);
        // to_chars writes no terminating zero, so r.ptr marks the end of the text.
        text.append(buffer, r.ptr);
    }
    return text;
}

bool Matrix::fromEventDataString(const std::string& text)
{
    // Parsed into a local array so that a failure at any number leaves values untouched.
    float parsed[16];
    const char* p = text.data();
    const char* end = p + text.size();
    for (int k = 0; k < 16; ++k) {
        // from_chars does not skip leading blanks itself.
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const std::from_chars_result r = std::from_chars(p, end, parsed[k]);
        if (r.ec != std::errc())
            return false;
        p = r.ptr;
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p != end)
        return false;
    std::memcpy(values, parsed, sizeof values);
    return true;
}

bool Matrix::operator==(const Matrix& other) const
{
    // Compared as floats: 0 equals -0, and a matrix holding a NaN differs even from itself.
    for (int k = 0; k < 16; ++k)
        if (values[k] != other.values[k])
            return false;
    return true;
}

} // namespace utils
} // namespace core
} // namespace velmaris
