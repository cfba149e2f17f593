#include "ply/PlyParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace velmaris {
namespace ply {

namespace {

// The blanks of the classic locale, which separate words and numbers.
struct SpaceTable {
    bool space[256] = {};
    SpaceTable()
    {
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            space[c] = true;
    }
};
const SpaceTable spaces;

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
const float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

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

// Reads from a buffer as a C++ input stream in the classic locale would.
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
    __attribute__((noinline)) Read readLongInt(const char* q, bool negative, std::int32_t& value)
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
    __attribute__((noinline)) bool readShortDecimalNearEnd(const char* q, bool negative, float& value)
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
    __attribute__((noinline)) Read readAnyFloat(const char* q, bool negative, float& value)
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
};

PlyParser::Status failure(Read r) { return r == READ_END ? PlyParser::BODY_TOO_SHORT : PlyParser::BAD_VALUE; }

} // namespace

PlyParser::Status PlyParser::parse(const char* data, std::size_t size, PlyData& out)
{
    out = PlyData();
    Cursor in(data, data + size);
    std::string word;

    if (!in.word(word) || word != "ply")
        return NOT_PLY;

    // Header: keywords may stand anywhere; any other word is passed over
    // on its own.
    bool recording = false;
    for (;;) {
        if (!in.word(word))
            return HEADER_NOT_TERMINATED;
        if (word == "format") {
            if (!in.word(word))
                return HEADER_NOT_TERMINATED;
            if (word != "ascii")
                return BINARY_FORMAT;
            if (!in.word(word)) // the version
                return HEADER_NOT_TERMINATED;
        } else if (word == "comment") {
            in.skipRestOfLine();
        } else if (word == "element") {
            if (!in.word(word))
                return HEADER_NOT_TERMINATED;
            std::int32_t count = 0;
            Read r = in.readInt(count);
            if (r == READ_END)
                return HEADER_NOT_TERMINATED;
            if (r == READ_BAD)
                return BAD_ELEMENT_COUNT;
            PlyElementKind kind = plyElementKindFromName(word);
            out.elements.emplace_back(kind, count);
            recording = kind == PLY_ELEMENT_VERTEX;
        } else if (word == "property") {
            if (recording) {
                std::string type;
                if (!in.word(type) || !in.word(word))
                    return HEADER_NOT_TERMINATED;
                out.vertexProperties.emplace_back(plyPropertyNameFromWord(word), plyPropertyTypeFromWord(type));
            } else {
                in.skipRestOfLine();
            }
        } else if (word == "end_header") {
            break;
        }
    }

    // Every value takes at least one character and every skipped line at
    // least one, so a header that declares more than the body has room for
    // is refused here, before anything is allocated for it.
    const std::uint64_t bodySize = static_cast<std::uint64_t>(in.end - in.p);
    const std::uint64_t propertyCount = out.vertexProperties.size();
    std::uint64_t needed = 0;
    std::uint64_t vertexTotal = 0;
    std::uint64_t faceTotal = 0;
    for (const PlyElement& element : out.elements) {
        if (element.second < 1)
            continue;
        std::uint64_t units = static_cast<std::uint64_t>(element.second);
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (propertyCount == 0)
                continue;
            if (units > bodySize / propertyCount)
                return COUNT_TOO_LARGE;
            vertexTotal += units;
            units *= propertyCount;
        } else if (element.first == PLY_ELEMENT_FACE) {
            faceTotal += units;
        }
        needed += units;
        if (needed > bodySize)
            return COUNT_TOO_LARGE;
    }

    // Each vertex property writes one component of a group (position,
    // normal, uv, colour) straight into that group's list. A group is filled
    // when its first name ("x", "nx", "u", "red") is declared; its other
    // components are 0 unless declared, alpha 1. The values of other names,
    // and of names whose group is not filled, are read and dropped.
    enum { DROPPED, POSITIONS, NORMALS, UVS, COLORS, GROUPS };
    static const int groupOf[13] = {DROPPED, POSITIONS, POSITIONS, POSITIONS, NORMALS, NORMALS, NORMALS,
                                    UVS,     UVS,       COLORS,    COLORS,    COLORS,  COLORS};
    static const int componentOf[13] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 0, 1, 2, 3};
    bool filled[GROUPS] = {false, false, false, false, false};
    for (const PlyProperty& property : out.vertexProperties) {
        filled[POSITIONS] = filled[POSITIONS] || property.first == PLY_NAME_X;
        filled[NORMALS] = filled[NORMALS] || property.first == PLY_NAME_NX;
        filled[UVS] = filled[UVS] || property.first == PLY_NAME_U;
        filled[COLORS] = filled[COLORS] || property.first == PLY_NAME_RED;
    }
    struct Target {
        int group;
        int component;
    };
    std::vector<Target> targets;
    targets.reserve(out.vertexProperties.size());
    for (const PlyProperty& property : out.vertexProperties) {
        const int name = property.first >= 0 && property.first < 13 ? property.first : 0;
        const int group = groupOf[name];
        targets.push_back(filled[group] ? Target{group, componentOf[name]} : Target{DROPPED, 0});
    }
    // The lists grow with the records actually read, a block at a time, so
    // that a body which runs out early has cost no more than what it held.
    std::vector<float>* lists[GROUPS] = {nullptr, &out.positions, &out.normals, &out.uvs, &out.colors};
    const std::size_t strides[GROUPS] = {0, 3, 3, 2, 4};
    float dropped = 0.0f;
    float* cursor[GROUPS] = {&dropped, &dropped, &dropped, &dropped, &dropped};
    std::size_t advance[GROUPS] = {0, 0, 0, 0, 0};
    for (int group = POSITIONS; group < GROUPS; ++group)
        if (filled[group])
            advance[group] = strides[group];
    // Room for the next records of the vertex lists: new entries are 0, alpha 1.
    auto growVertexLists = [&](std::size_t records) {
        for (int group = POSITIONS; group < GROUPS; ++group) {
            if (!filled[group])
                continue;
            std::vector<float>& list = *lists[group];
            const std::size_t used = out.vertexCount * strides[group];
            list.resize(used + records * strides[group], 0.0f);
            if (group == COLORS)
                for (std::size_t alpha = used + 3; alpha < list.size(); alpha += 4)
                    list[alpha] = 1.0f;
            cursor[group] = list.data() + used;
        }
    };
    (void)vertexTotal;
    (void)faceTotal;

    std::int64_t largestIndex = -1;
    for (const PlyElement& element : out.elements) {
        const std::int32_t count = element.second;
        if (count < 1)
            continue;
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (targets.empty())
                continue;
            const std::size_t block = 4096;
            for (std::size_t done = 0; done < static_cast<std::size_t>(count);) {
                const std::size_t records = std::min(block, static_cast<std::size_t>(count) - done);
                growVertexLists(records);
                for (std::size_t record = 0; record < records; ++record) {
                    for (const Target& target : targets) {
                        Read r = in.readFloat(cursor[target.group][target.component]);
                        if (r != READ_OK)
                            return failure(r);
                    }
                    for (int group = POSITIONS; group < GROUPS; ++group)
                        cursor[group] += advance[group];
                }
                done += records;
                out.vertexCount += records;
            }
        } else if (element.first == PLY_ELEMENT_FACE) {
            PlyFaces& faces = out.faces;
            for (std::int32_t face = 0; face < count; ++face) {
                std::int32_t n = 0;
                Read r = in.readInt(n);
                if (r != READ_OK)
                    return failure(r);
                for (std::int32_t k = 0; k < n; ++k) {
                    std::int32_t index = 0;
                    r = in.readInt(index);
                    if (r != READ_OK)
                        return failure(r);
                    if (index < 0)
                        return FACE_INDEX_OUT_OF_RANGE;
                    faces.indices.push_back(static_cast<unsigned int>(index));
                    largestIndex = std::max<std::int64_t>(largestIndex, index);
                }
                const unsigned int indexCount = n > 0 ? static_cast<unsigned int>(n) : 0u;
                if (!faces.sizes.empty()) {
                    faces.sizes.push_back(indexCount);
                } else if (indexCount != 3) {
                    // The first face that is no triangle: from now on every size is kept.
                    faces.sizes.assign(faces.count, 3u);
                    faces.sizes.push_back(indexCount);
                }
                ++faces.count;
            }
        } else {
            // Data lines start on the line after the previous record (or
            // after "end_header"); the rest of that line is not one of them.
            if (in.p[-1] != '\n')
                in.skipRestOfLine();
            for (std::int32_t line = 0; line < count; ++line) {
                if (in.p == in.end)
                    return BODY_TOO_SHORT;
                in.skipRestOfLine();
            }
        }
    }

    if (largestIndex >= 0 && static_cast<std::uint64_t>(largestIndex) >= out.vertexCount)
        return FACE_INDEX_OUT_OF_RANGE;
    return OK;
}

const char* PlyParser::message(Status status)
{
    switch (status) {
    case OK:
        return "";
    case NOT_PLY:
        return "[ERROR] Could not load Ply. Not a valid header.";
    case BINARY_FORMAT:
        return "[ERROR] Could not load Ply. No support for binary ply.";
    case HEADER_NOT_TERMINATED:
        return "[ERROR] Could not load Ply. The header has no end_header.";
    case BAD_ELEMENT_COUNT:
        return "[ERROR] Could not load Ply. An element count is not a number.";
    case COUNT_TOO_LARGE:
        return "[ERROR] Could not load Ply. The header declares more data than the file holds.";
    case BODY_TOO_SHORT:
        return "[ERROR] Could not load Ply. The body ends before the data the header declares.";
    case BAD_VALUE:
        return "[ERROR] Could not load Ply. A body value is not a valid number.";
    case FACE_INDEX_OUT_OF_RANGE:
        return "[ERROR] Could not load Ply. A face index is not the index of a vertex read.";
    }
    return "[ERROR] Could not load Ply.";
}

} // namespace ply
} // namespace velmaris
