#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "ply/PlyParserTypes.h"

namespace velmaris {
namespace ply {
namespace detail {

// The blanks of the classic locale, which separate words and numbers.
struct SpaceTable {
    bool space[256] = {};
    SpaceTable()
    {
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            space[c] = true;
    }
};
inline const SpaceTable spaces;

inline bool isSpace(char c) { return spaces.space[static_cast<unsigned char>(c)]; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline float withSign(float x, bool negative)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits ^= static_cast<std::uint32_t>(negative) << 31;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Eight characters at a time, for the digit runs of numbers: a number's
// length varies, and a loop over its characters mispredicts where it ends.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool wordDigits = true;
#else
constexpr bool wordDigits = false;
#endif

// The eight characters at p with '0' taken from each (digits become 0 to 9).
inline std::uint64_t loadDigits(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word ^ 0x3030303030303030ull;
}

// How many of the eight start with digits (0 to 8).
inline int digitRun(std::uint64_t digits)
{
    const std::uint64_t nonDigit =
        (digits | ((digits & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull)) & 0x8080808080808080ull;
    return nonDigit ? __builtin_ctzll(nonDigit) >> 3 : 8;
}

// The value of the first n (0 to 8) of them.
inline std::uint32_t digitValue(std::uint64_t digits, int n)
{
    if (n == 0)
        return 0;
    std::uint64_t v = (digits << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

enum Read { READ_OK, READ_END, READ_BAD };

// Exact floats: 10^10 < 2^34 needs 24 bits of mantissa at most.
inline const float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Reads from a buffer as a C++ input stream in the classic locale would:
// words, lines, and the numbers of the body, the common short forms inline
// and the rest out of line.
class Cursor {
public:
    Cursor(const char* first, const char* last) : p(first), end(last) {}

    const char* p;
    const char* const end;

    void skipSpace()
    {
        while (p != end && isSpace(*p))
            ++p;
    }

    bool word(std::string& out)
    {
        skipSpace();
        if (p == end)
            return false;
        const char* first = p;
        while (p != end && !isSpace(*p))
            ++p;
        out.assign(first, p);
        return true;
    }

    // Past the next line feed, or to the end; a line of any length.
    void skipRestOfLine()
    {
        const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = lineFeed ? static_cast<const char*>(lineFeed) + 1 : end;
    }

    // An optional sign and decimal digits; a value out of range fails, as
    // it fails the stream, after every digit was taken.
    __attribute__((always_inline)) Read readInt(std::int32_t& value)
    {
        skipSpace();
        if (p == end)
            return READ_END;
        const char* q = p;
        bool negative = false;
        if (*q == '+' || *q == '-') {
            negative = *q == '-';
            ++q;
        }
        if (q == end || !isDigit(*q))
            return READ_BAD;
        if (wordDigits && end - q >= 16) {
            const std::uint64_t digits = loadDigits(q);
            const int n = digitRun(digits);
            if (n < 8) { // below 10^7: in range
                const std::int64_t magnitude = digitValue(digits, n);
                value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
                p = q + n;
                return READ_OK;
            }
        }
        return readLongInt(q, negative, value);
    }

    // Stops growing once past any 32-bit value, so it cannot overflow.
    __attribute__((noinline)) Read readLongInt(const char* q, bool negative, std::int32_t& value);

    // The common case of a decimal without exponent whose digits, the point
    // taken away, form an integer m below 2^24 with at most 10 digits after
    // the point: m and the power of ten are exact floats, so one division
    // rounds the value exactly. Anything else is left to from_chars.
    __attribute__((always_inline)) bool readShortDecimal(const char* q, bool negative, float& value)
    {
        if (wordDigits && end - q >= 32) {
            const std::uint64_t integer = loadDigits(q);
            const int integerDigits = digitRun(integer);
            if (integerDigits < 8) {
                std::uint64_t mantissa = digitValue(integer, integerDigits);
                const char* r = q + integerDigits;
                int fractionDigits = 0;
                if (*r == '.') {
                    const std::uint64_t fraction = loadDigits(++r);
                    fractionDigits = digitRun(fraction);
                    static const std::uint32_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                                          100000000};
                    mantissa = mantissa * scale[fractionDigits] + digitValue(fraction, fractionDigits);
                    r += fractionDigits;
                }
                if (integerDigits + fractionDigits == 0 || mantissa > (1u << 24) || isDigit(*r) || *r == 'e'
                    || *r == 'E')
                    return false;
                const float x = static_cast<float>(mantissa) / powersOfTen[fractionDigits];
                value = withSign(x, negative);
                p = r;
                return true;
            }
        }
        return readShortDecimalNearEnd(q, negative, value);
    }

    // The same, a character at a time, for numbers near the end of the
    // buffer or with eight or more integer digits.
    __attribute__((noinline)) bool readShortDecimalNearEnd(const char* q, bool negative, float& value);

    // The characters a stream takes for a float are an optional sign, digits
    // with at most one '.', and an exponent 'e' or 'E' with an optional sign
    // once a digit was seen; the text must then be a whole number (so "1e"
    // fails), "inf", "nan" and hexadecimal are not numbers, a value too large
    // fails and one too small gives zero. from_chars rounds exactly as the
    // stream's conversion does.
    __attribute__((always_inline)) Read readFloat(float& value)
    {
        skipSpace();
        if (p == end)
            return READ_END;
        // Without branches on the sign, which is as often '-' as not.
        const char* q = p;
        const bool negative = *q == '-';
        q += negative | (*q == '+');
        if (q == end || !(isDigit(*q) || *q == '.'))
            return READ_BAD;
        if (readShortDecimal(q, negative, value))
            return READ_OK;
        return readAnyFloat(q, negative, value);
    }

    // Any other number text, with its exponent, its many digits or its
    // value out of range.
    __attribute__((noinline)) Read readAnyFloat(const char* q, bool negative, float& value);
};

inline PlyParserTypes::Status failure(Read r) { return r == READ_END ? PlyParserTypes::BODY_TOO_SHORT : PlyParserTypes::BAD_VALUE; }

} // namespace detail
} // namespace ply
} // namespace velmaris
