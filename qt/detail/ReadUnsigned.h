#pragma once

#include <cctype>
#include <cstddef>
#include <limits>
#include <string>

namespace velmaris {
namespace qt {
namespace detail {

// An unsigned whole number: an optional sign, then digits. A minus sign
// wraps as the unsigned conversion does.
inline bool readUnsigned(const std::string& text, unsigned int& value)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return false;
    unsigned long long result = 0;
    for (; pos < text.size(); ++pos) {
        if (!std::isdigit(static_cast<unsigned char>(text[pos])))
            return false;
        result = result * 10 + static_cast<unsigned int>(text[pos] - '0');
        if (result > std::numeric_limits<unsigned int>::max())
            return false;
    }
    value = static_cast<unsigned int>(result);
    if (negative)
        value = 0u - value;
    return true;
}

} // namespace detail
} // namespace qt
} // namespace velmaris
