#include "ply/detail/PlyLexer.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace velmaris {
namespace ply {
namespace detail {

namespace {

// Whether a float text whose value does not fit a float is too small (the
// stream then gives zero) rather than too large (the stream fails). The text
// is [first, last): digits, at most one '.', an optional exponent.
bool underflows(const char* first, const char* last)
{
    long long integerDigits = 0;
    long long position = 0; // of a digit among all mantissa digits
    long long lead = -1;    // position of the first non-zero digit
    bool fraction = false;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (!fraction)
            ++integerDigits;
        if (lead < 0 && *p != '0')
            lead = position;
        ++position;
    }
    if (lead < 0)
        return true;
    long long exponent = 0;
    if (p != last) {
        ++p; // 'e' or 'E'
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p != last && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000000000LL);
        if (negative)
            exponent = -exponent;
    }
    // The power of ten of the first non-zero digit says which end of the
    // range was passed.
    return integerDigits - 1 - lead + exponent < 0;
}

} // namespace

Read Cursor::readLongInt(const char* q, bool negative, std::int32_t& value)
{
    std::uint64_t magnitude = 0;
    for (; q != end && isDigit(*q); ++q)
        if (magnitude <= 0xFFFFFFFFull)
            magnitude = magnitude * 10 + static_cast<unsigned>(*q - '0');
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return READ_BAD;
    value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                               : static_cast<std::int64_t>(magnitude));
    p = q;
    return READ_OK;
}

bool Cursor::readShortDecimalNearEnd(const char* q, bool negative, float& value)
{
    // At most 18 digits and the point: the mantissa stays below 10^18.
    const char* const stop = end - q > 19 ? q + 19 : end;
    const char* const first = q;
    std::uint64_t mantissa = 0;
    for (; q != stop && isDigit(*q); ++q)
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    long digits = q - first;
    long fractionDigits = 0;
    if (q != stop && *q == '.') {
        const char* const fraction = ++q;
        for (; q != stop && isDigit(*q); ++q)
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        fractionDigits = q - fraction;
        digits += fractionDigits;
    }
    if (q == stop && stop != end) // too long for this path
        return false;
    if (digits == 0 || fractionDigits > 10 || mantissa > (1u << 24))
        return false;
    if (q != end && (isDigit(*q) || *q == 'e' || *q == 'E'))
        return false;
    const float x = static_cast<float>(mantissa) / powersOfTen[fractionDigits];
    value = withSign(x, negative);
    p = q;
    return true;
}

Read Cursor::readAnyFloat(const char* q, bool negative, float& value)
{
    float x = 0.0f;
    std::from_chars_result r = std::from_chars(q, end, x, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return READ_BAD;
    if (r.ptr != end && (*r.ptr == 'e' || *r.ptr == 'E')
        && std::find_if(q, r.ptr, [](char c) { return c == 'e' || c == 'E'; }) == r.ptr)
        return READ_BAD; // the stream would take the 'e' and find no exponent
    if (r.ec == std::errc::result_out_of_range) {
        if (!underflows(q, r.ptr))
            return READ_BAD;
        x = 0.0f;
    }
    value = withSign(x, negative);
    p = r.ptr;
    return READ_OK;
}

} // namespace detail
} // namespace ply
} // namespace velmaris
