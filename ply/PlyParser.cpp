#include "ply/PlyParser.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---------------------------------------------------------------- header

PlyParser::Status parseHeader(Cursor& in, PlyData& out)
{
    std::string word;
    if (!in.word(word) || word != "ply")
        return PlyParser::NOT_PLY;

    // Keywords may stand anywhere; any other word is passed over on its own.
    bool recording = false;
    for (;;) {
        if (!in.word(word))
            return PlyParser::HEADER_NOT_TERMINATED;
        if (word == "format") {
            if (!in.word(word))
                return PlyParser::HEADER_NOT_TERMINATED;
            if (word != "ascii")
                return PlyParser::BINARY_FORMAT;
            if (!in.word(word)) // the version
                return PlyParser::HEADER_NOT_TERMINATED;
        } else if (word == "comment") {
            in.skipRestOfLine();
        } else if (word == "element") {
            if (!in.word(word))
                return PlyParser::HEADER_NOT_TERMINATED;
            std::int32_t count = 0;
            Read r = in.readInt(count);
            if (r == READ_END)
                return PlyParser::HEADER_NOT_TERMINATED;
            if (r == READ_BAD)
                return PlyParser::BAD_ELEMENT_COUNT;
            PlyElementKind kind = plyElementKindFromName(word);
            out.elements.emplace_back(kind, count);
            recording = kind == PLY_ELEMENT_VERTEX;
        } else if (word == "property") {
            if (recording) {
                std::string type;
                if (!in.word(type) || !in.word(word))
                    return PlyParser::HEADER_NOT_TERMINATED;
                out.vertexProperties.emplace_back(plyPropertyNameFromWord(word), plyPropertyTypeFromWord(type));
            } else {
                in.skipRestOfLine();
            }
        } else if (word == "end_header") {
            return PlyParser::OK;
        }
    }
}

// Every value takes at least one character and every skipped line at least
// one, so a header that declares more than the body has room for is refused
// before anything is allocated for it.
PlyParser::Status checkCounts(const PlyData& out, std::uint64_t bodySize)
{
    const std::uint64_t propertyCount = out.vertexProperties.size();
    std::uint64_t needed = 0;
    for (const PlyElement& element : out.elements) {
        if (element.second < 1)
            continue;
        std::uint64_t units = static_cast<std::uint64_t>(element.second);
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (propertyCount == 0)
                continue;
            if (units > bodySize / propertyCount)
                return PlyParser::COUNT_TOO_LARGE;
            units *= propertyCount;
        }
        needed += units;
        if (needed > bodySize)
            return PlyParser::COUNT_TOO_LARGE;
    }
    return PlyParser::OK;
}

// ---------------------------------------------------------------- vertices

// Each vertex property writes one component of a group (position, normal,
// uv, colour) straight into that group's list. A group is filled when its
// first name ("x", "nx", "u", "red") is declared; its other components are
// 0 unless declared, alpha 1. The values of other names, and of names whose
// group is not filled, are read and dropped.
enum Group { DROPPED, POSITIONS, NORMALS, UVS, COLORS, GROUPS };
const std::size_t strides[GROUPS] = {0, 3, 3, 2, 4};

struct Target {
    int group;
    int component;
};

struct VertexLayout {
    bool filled[GROUPS] = {false, false, false, false, false};
    std::vector<Target> targets; // one per vertex property, in header order

    explicit VertexLayout(const PlyData& data)
    {
        static const int groupOf[13] = {DROPPED, POSITIONS, POSITIONS, POSITIONS, NORMALS, NORMALS, NORMALS,
                                        UVS,     UVS,       COLORS,    COLORS,    COLORS,  COLORS};
        static const int componentOf[13] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 0, 1, 2, 3};
        for (const PlyProperty& property : data.vertexProperties) {
            filled[POSITIONS] = filled[POSITIONS] || property.first == PLY_NAME_X;
            filled[NORMALS] = filled[NORMALS] || property.first == PLY_NAME_NX;
            filled[UVS] = filled[UVS] || property.first == PLY_NAME_U;
            filled[COLORS] = filled[COLORS] || property.first == PLY_NAME_RED;
        }
        targets.reserve(data.vertexProperties.size());
        for (const PlyProperty& property : data.vertexProperties) {
            const int name = property.first >= 0 && property.first < 13 ? property.first : 0;
            const int group = groupOf[name];
            targets.push_back(filled[group] ? Target{group, componentOf[name]} : Target{DROPPED, 0});
        }
    }
};

std::vector<float>* groupList(PlyData& data, int group)
{
    std::vector<float>* lists[GROUPS] = {nullptr, &data.positions, &data.normals, &data.uvs, &data.colors};
    return lists[group];
}

// Makes the vertex lists long enough for `records` vertices: new entries are
// 0, alpha 1.
void growVertexLists(const VertexLayout& layout, PlyData& out, std::size_t records)
{
    for (int group = POSITIONS; group < GROUPS; ++group) {
        if (!layout.filled[group])
            continue;
        std::vector<float>& list = *groupList(out, group);
        const std::size_t used = list.size();
        list.resize(records * strides[group], 0.0f);
        if (group == COLORS)
            for (std::size_t alpha = used + 3; alpha < list.size(); alpha += 4)
                list[alpha] = 1.0f;
    }
}

// Where the next vertex's values go: one pointer per group, the dropped
// values into a scratch float of the caller's own.
struct VertexCursor {
    float* at[GROUPS];
    std::size_t advance[GROUPS];

    VertexCursor(const VertexLayout& layout, PlyData& out, std::size_t record, float* dropped)
    {
        at[DROPPED] = dropped;
        advance[DROPPED] = 0;
        for (int group = POSITIONS; group < GROUPS; ++group) {
            advance[group] = layout.filled[group] ? strides[group] : 0;
            at[group] = layout.filled[group] ? groupList(out, group)->data() + record * strides[group] : dropped;
        }
    }
    void next()
    {
        for (int group = POSITIONS; group < GROUPS; ++group)
            at[group] += advance[group];
    }
};

// count vertex records. The lists grow with the records actually read, a
// block at a time, so that a body which runs out early has cost no more
// than what it held.
PlyParser::Status readVertices(Cursor& in, std::int32_t count, const VertexLayout& layout, PlyData& out)
{
    const std::size_t block = 4096;
    float dropped = 0.0f;
    for (std::size_t done = 0; done < static_cast<std::size_t>(count);) {
        const std::size_t records = std::min(block, static_cast<std::size_t>(count) - done);
        growVertexLists(layout, out, out.vertexCount + records);
        VertexCursor cursor(layout, out, out.vertexCount, &dropped);
        for (std::size_t record = 0; record < records; ++record) {
            for (const Target& target : layout.targets) {
                Read r = in.readFloat(cursor.at[target.group][target.component]);
                if (r != READ_OK)
                    return failure(r);
            }
            cursor.next();
        }
        done += records;
        out.vertexCount += records;
    }
    return PlyParser::OK;
}

// ---------------------------------------------------------------- faces

// The largest index of the faces read and the box of the positions they
// reference, widened index by index in file order as the triangle primitive
// widens its bounds (a running std::min and std::max, so that of equal
// values, 0 and -0, the first is kept).
struct FaceScan {
    std::int64_t largest = -1;
    const float* positions = nullptr; // null: no box is kept
    std::size_t vertices = 0;         // positions holds this many
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                     -std::numeric_limits<float>::max()};

    void add(std::int32_t index)
    {
        largest = std::max<std::int64_t>(largest, index);
        if (positions && static_cast<std::size_t>(index) < vertices) {
            const float* p = positions + 3 * static_cast<std::size_t>(index);
            for (int i = 0; i < 3; ++i) {
                low[i] = p[i] < low[i] ? p[i] : low[i];
                high[i] = high[i] < p[i] ? p[i] : high[i];
            }
        }
    }
    // Another scan of the indices that follow these.
    void merge(const FaceScan& later)
    {
        largest = std::max(largest, later.largest);
        for (int i = 0; i < 3; ++i) {
            low[i] = later.low[i] < low[i] ? later.low[i] : low[i];
            high[i] = high[i] < later.high[i] ? later.high[i] : high[i];
        }
    }
};

// count face records: an index count n, then n indices.
PlyParser::Status readFaces(Cursor& in, std::int32_t count, PlyFaces& faces, FaceScan& scan)
{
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
                return PlyParser::FACE_INDEX_OUT_OF_RANGE;
            faces.indices.push_back(static_cast<unsigned int>(index));
            scan.add(index);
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
    return PlyParser::OK;
}

// count data lines of an element that is not read.
PlyParser::Status skipLines(Cursor& in, std::int32_t count)
{
    // Data lines start on the line after the previous record (or after
    // "end_header"); the rest of that line is not one of them.
    if (in.p[-1] != '\n')
        in.skipRestOfLine();
    for (std::int32_t line = 0; line < count; ++line) {
        if (in.p == in.end)
            return PlyParser::BODY_TOO_SHORT;
        in.skipRestOfLine();
    }
    return PlyParser::OK;
}

void keepBounds(const FaceScan& scan, PlyData& out)
{
    out.boundsKnown = scan.positions != nullptr && scan.largest >= 0;
    for (int i = 0; i < 3; ++i) {
        out.boundsMin[i] = scan.low[i];
        out.boundsMax[i] = scan.high[i];
    }
}

PlyParser::Status checkIndices(const FaceScan& scan, const PlyData& out)
{
    if (scan.largest >= 0 && static_cast<std::uint64_t>(scan.largest) >= out.vertexCount)
        return PlyParser::FACE_INDEX_OUT_OF_RANGE;
    return PlyParser::OK;
}

// The body element by element on this thread.
PlyParser::Status readBody(Cursor& in, PlyData& out)
{
    const VertexLayout layout(out);
    // The box of the referenced positions is kept while the faces are read
    // when every vertex was read before the first face.
    bool verticesFirst = true;
    bool faceSeen = false;
    for (const PlyElement& element : out.elements) {
        if (element.second < 1)
            continue;
        faceSeen = faceSeen || element.first == PLY_ELEMENT_FACE;
        if (element.first == PLY_ELEMENT_VERTEX && !layout.targets.empty() && faceSeen)
            verticesFirst = false;
    }
    FaceScan scan;
    for (const PlyElement& element : out.elements) {
        const std::int32_t count = element.second;
        if (count < 1)
            continue;
        PlyParser::Status status = PlyParser::OK;
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (!layout.targets.empty())
                status = readVertices(in, count, layout, out);
        } else if (element.first == PLY_ELEMENT_FACE) {
            if (verticesFirst && layout.filled[POSITIONS] && !scan.positions) {
                scan.positions = out.positions.data();
                scan.vertices = out.vertexCount;
            }
            status = readFaces(in, count, out.faces, scan);
        } else {
            status = skipLines(in, count);
        }
        if (status != PlyParser::OK)
            return status;
    }
    keepBounds(scan, out);
    return checkIndices(scan, out);
}

// ---------------------------------------------------------------- several threads

// The set bits of a 16-bit mask, without the library call that a build for
// the baseline instruction set makes of __builtin_popcount.
inline std::size_t bitCount(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// The words in [first, last), a word being a run of non-blanks; afterSpace
// tells whether the byte before first is a blank. Sixteen bytes at a time.
std::size_t countWords(const char* first, const char* last, bool afterSpace)
{
    std::size_t words = 0;
    const char* p = first;
#if defined(__SSE2__)
    unsigned carry = afterSpace ? 1u : 0u; // whether the byte before p is a blank
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i four = _mm_set1_epi8(4);
    for (; last - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i controls = _mm_sub_epi8(bytes, nine); // '\t' to '\r' become 0 to 4
        const __m128i spaces =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(_mm_min_epu8(controls, four), controls));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(spaces));
        const unsigned starts = ~mask & ((mask << 1) | carry) & 0xFFFFu;
        words += bitCount(starts);
        carry = mask >> 15;
    }
    afterSpace = carry != 0;
#endif
    for (; p != last; ++p) {
        const bool space = isSpace(*p);
        words += afterSpace && !space;
        afterSpace = space;
    }
    return words;
}

// A run of the body's words that holds the values of one element: one word
// per value, a vertex record being a word per property and a face "3" and
// three indices.
struct Segment {
    bool vertices;
    std::uint64_t first;      // word of the body where it starts
    std::uint64_t words;
    std::size_t recordBase;   // vertex or face records of earlier elements
    std::size_t wordsPerRecord;
};

// A piece of the body from one cut to the next, and what its words gave.
struct Chunk {
    std::uint64_t count = 0;     // words between its cuts
    std::uint64_t first = 0;     // word of the body at its start
    std::uint64_t words = 0;     // of those, the elements' words
    const char* begin = nullptr;
    const char* faces = nullptr; // where its first face word starts; null without one
    std::size_t faceSegment = 0; // the segment of that word
    FaceScan scan;
};

// The number of lines from p on that skipping lines can pass, each a run
// up to and including a line feed or up to the end, counting no further
// than `wanted`. Sixteen bytes at a time.
std::uint64_t linesUpTo(const char* p, const char* end, std::uint64_t wanted)
{
    if (p == end)
        return 0;
    const bool unterminated = end[-1] != '\n';
    std::uint64_t lines = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; end - p >= 16 && lines < wanted; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        lines += bitCount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))));
    }
#endif
    for (; p != end && lines < wanted; ++p)
        lines += *p == '\n';
    return lines + (lines < wanted && unterminated ? 1 : 0);
}

// Threads that wait for one another between the steps of the parallel
// body, blocked on a condition rather than spinning, so that a loaded host
// runs the thread that is still at work.
class StepBarrier {
public:
    // Lets the threads that wait in waitForStart go on, `threads` of them
    // taking part from then on.
    void start(unsigned threads)
    {
        std::lock_guard<std::mutex> lock(mutex);
        participants = threads;
        started = true;
        condition.notify_all();
    }
    void waitForStart()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return started; });
    }
    // Returns once every participant arrived; the last to arrive runs
    // `step` first, alone.
    template <typename Step>
    void arrive(Step step)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const unsigned round = rounds;
        if (++arrived == participants) {
            step();
            arrived = 0;
            ++rounds;
            condition.notify_all();
            return;
        }
        condition.wait(lock, [this, round] { return rounds != round; });
    }
    void arrive()
    {
        arrive([] {});
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    unsigned participants = 1;
    unsigned arrived = 0;
    unsigned rounds = 0;
    bool started = false;
};

// The body cut into pieces at blanks, each piece's words counted, then read
// by whichever thread is free. No piece is cut once the counted words cover
// every value (so data after the last element is barely read). The lists
// are allocated once the count has shown a word for every value; every
// thread then faults in its share of their pages before one thread sizes
// them, so that the page faults of the output are spread over the threads.
class ParallelBody {
public:
    ParallelBody(Cursor& in, PlyData& out, const PlyParser::Options& options)
        : in(in), out(out), options(options), layout(out)
    {
    }

    // false when the body does not have the simple form (one word per value,
    // triangles only, skipped elements only after the others) or one value
    // in it is not read as the thread reading it all would read it; nothing
    // is then decided.
    bool read(PlyParser::Status& status)
    {
        if (!planSegments())
            return false;
        const std::size_t bodySize = static_cast<std::size_t>(in.end - in.p);
        // Threads beyond one per bytesPerThread cost more to start and to
        // keep fed than they save.
        std::size_t threads = options.threads;
        if (options.bytesPerThread)
            threads = std::min<std::size_t>(threads, std::max<std::size_t>(2, bodySize / options.bytesPerThread));
        chunkSize = options.chunkSize
                        ? options.chunkSize
                        : std::min<std::size_t>(std::max<std::size_t>(bodySize / (8 * threads), 32 << 10), 4 << 20);
        const std::size_t count = bodySize / chunkSize + 1;
        if (count > 65536)
            return false;
        chunks.resize(count);
        counted.reset(new std::atomic<bool>[count]);
        for (std::size_t c = 0; c < count; ++c)
            counted[c] = false;

        std::vector<std::thread> workers;
        const std::size_t wanted = std::min<std::size_t>(threads, count) - 1;
        // Reserved first: a vector growing while threads run could throw and
        // leave them joinable, which ends the process.
        workers.reserve(wanted);
        try {
            for (std::size_t t = 0; t < wanted; ++t)
                workers.emplace_back([this, t] { work(static_cast<unsigned>(t + 1)); });
        } catch (const std::system_error&) {
            // Fewer threads: the pieces are shared out among those that run.
        }
        participants = static_cast<unsigned>(workers.size()) + 1;
        barrier.start(participants);
        work(0);
        for (std::thread& worker : workers)
            worker.join();
        if (abort || !enough)
            return false;

        FaceScan scan;
        for (std::size_t c = 0; c < ready; ++c)
            scan.merge(chunks[c].scan);
        if (layout.filled[POSITIONS]) {
            scan.positions = out.positions.data();
            scan.vertices = out.vertexCount;
        }
        keepBounds(scan, out);
        out.parallelChunks = ready;
        status = skipTrailingLines();
        if (status == PlyParser::OK)
            status = checkIndices(scan, out);
        return true;
    }

private:
    bool planSegments()
    {
        std::uint64_t words = 0;
        std::size_t vertices = 0, faces = 0;
        const std::size_t properties = layout.targets.size();
        for (const PlyElement& element : out.elements) {
            if (element.second < 1)
                continue;
            const std::size_t count = static_cast<std::size_t>(element.second);
            if (element.first == PLY_ELEMENT_VERTEX) {
                if (properties == 0)
                    continue;
                if (trailingLines)
                    return false;
                segments.push_back(Segment{true, words, count * properties, vertices, properties});
                vertices += count;
            } else if (element.first == PLY_ELEMENT_FACE) {
                if (trailingLines)
                    return false;
                segments.push_back(Segment{false, words, count * 4, faces, 4});
                faces += count;
            } else {
                // Lines, not words: taken after the last word of the others.
                trailingLines += count;
                continue;
            }
            words += segments.back().words;
        }
        totalWords = words;
        vertexTotal = vertices;
        faceTotal = faces;
        // A component named twice keeps the later value of its record; the
        // two values may fall to two threads.
        for (std::size_t a = 0; a < properties; ++a)
            for (std::size_t b = a + 1; b < properties; ++b)
                if (layout.targets[a].group != DROPPED && layout.targets[a].group == layout.targets[b].group
                    && layout.targets[a].component == layout.targets[b].component)
                    return false;
        return words > 0;
    }

    // The data lines of the skipped elements after the last word read, as
    // one thread skips them: the rest of that word's line first.
    PlyParser::Status skipTrailingLines() const
    {
        if (trailingLines == 0)
            return PlyParser::OK;
        Cursor cursor(lastWordEnd, in.end);
        cursor.skipRestOfLine();
        return linesUpTo(cursor.p, in.end, trailingLines) < trailingLines ? PlyParser::BODY_TOO_SHORT
                                                                          : PlyParser::OK;
    }

    // Asks for large pages where the host gives them on request: fewer
    // faults and fewer page-table entries for lists of many megabytes.
    static void preferLargePages(const void* data, std::size_t bytes)
    {
#if defined(MADV_HUGEPAGE)
        const std::uintptr_t large = 2 << 20;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + large - 1) & ~(large - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(large - 1);
        if (begin < end)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
        (void)data;
        (void)bytes;
#endif
    }

    // The lists' room at their final size, once the count has shown a word
    // for every value: a body that holds less costs no more than its pieces.
    void reserveLists()
    {
        try {
            for (int group = POSITIONS; group < GROUPS; ++group) {
                if (!layout.filled[group])
                    continue;
                std::vector<float>& list = *groupList(out, group);
                list.reserve(vertexTotal * strides[group]);
                preferLargePages(list.data(), list.capacity() * sizeof(float));
            }
            out.faces.indices.reserve(faceTotal * 3);
            preferLargePages(out.faces.indices.data(), out.faces.indices.capacity() * sizeof(unsigned int));
        } catch (const std::bad_alloc&) {
            abort = true;
        }
    }

    // Faults in the pages of part `share` of the lists' room, so that one
    // thread does not fault them all while sizing the lists.
    void faultInShare(unsigned share) const
    {
#if defined(MADV_POPULATE_WRITE)
        struct Range {
            const void* data;
            std::size_t bytes;
        };
        std::vector<Range> ranges;
        for (int group = POSITIONS; group < GROUPS; ++group) {
            const std::vector<float>& list = *groupList(out, group);
            if (layout.filled[group])
                ranges.push_back(Range{list.data(), list.capacity() * sizeof(float)});
        }
        ranges.push_back(Range{out.faces.indices.data(), out.faces.indices.capacity() * sizeof(unsigned int)});
        std::size_t total = 0;
        for (const Range& range : ranges)
            total += range.bytes;
        const std::size_t first = total / participants * share;
        const std::size_t last = share + 1 == participants ? total : total / participants * (share + 1);
        const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        std::size_t at = 0;
        for (const Range& range : ranges) {
            const std::size_t from = std::max(first, at), to = std::min(last, at + range.bytes);
            if (from < to) {
                const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(range.data) + (from - at)) & ~(page - 1);
                const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(range.data) + (to - at);
                // Only a hint: where the host lacks it, the pages fault in as they are written.
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
            }
            at += range.bytes;
        }
#else
        (void)share;
#endif
    }

    // Within the room reserved: nothing is allocated here.
    void sizeVertexLists()
    {
        growVertexLists(layout, out, vertexTotal);
        out.vertexCount = vertexTotal;
    }
    void sizeFaceList()
    {
        out.faces.indices.resize(faceTotal * 3);
        out.faces.count = faceTotal;
    }

    // The first blank at or after the nominal start of piece c (the body's
    // start for the first); null when a word runs on longer than any number.
    const char* cut(std::size_t c) const
    {
        if (c == 0)
            return in.p;
        if (static_cast<std::size_t>(in.end - in.p) <= c * chunkSize)
            return in.end;
        const char* p = in.p + c * chunkSize;
        const char* limit = static_cast<std::size_t>(in.end - p) > 4096 ? p + 4096 : in.end;
        while (p != limit && !isSpace(*p))
            ++p;
        return p == limit && p != in.end ? nullptr : p;
    }

    // Counts the words of piece c.
    void count(std::size_t c)
    {
        const char* begin = cut(c);
        const char* end = c + 1 < chunks.size() ? cut(c + 1) : in.end;
        if (!begin || !end) {
            abort = true;
            return;
        }
        chunks[c].begin = begin;
        chunks[c].count = countWords(begin, end, true);
        counted[c].store(true, std::memory_order_release);
        advanceFrontier();
    }

    // Gives every counted piece whose earlier pieces are all counted its
    // first word, and marks when they hold every value's word.
    void advanceFrontier()
    {
        std::lock_guard<std::mutex> lock(frontierMutex);
        if (enough)
            return;
        std::size_t next = ready.load(std::memory_order_relaxed);
        bool complete = false;
        while (!complete && next < chunks.size() && counted[next].load(std::memory_order_acquire)) {
            Chunk& chunk = chunks[next];
            chunk.first = wordsBefore;
            chunk.words = std::min(chunk.count, totalWords - wordsBefore);
            wordsBefore += chunk.words;
            ++next;
            complete = wordsBefore == totalWords;
        }
        ready.store(next, std::memory_order_release);
        if (complete)
            enough = true;
        else if (next == chunks.size())
            abort = true; // fewer words than values: one thread tells why
    }

    // The steps of one thread; share numbers the threads from 0.
    void work(unsigned share)
    {
        barrier.waitForStart();
        while (!abort && !enough) {
            const std::size_t k = nextCount.fetch_add(1);
            if (k >= chunks.size())
                break;
            count(k);
        }
        barrier.arrive([this] {
            if (!abort && enough)
                reserveLists();
        });
        if (!abort)
            faultInShare(share);
        barrier.arrive([this] {
            if (!abort)
                sizeVertexLists();
        });
        // The first thread sizes the face list while the others read the
        // vertices, which do not touch it.
        if (share == 0 && !abort)
            sizeFaceList();
        // Vertices first, then faces, which widen the box by the positions.
        readPass(nextRead, true);
        barrier.arrive();
        readPass(nextFaces, false);
    }

    void readPass(std::atomic<std::size_t>& next, bool vertexPass)
    {
        const std::size_t pieces = ready.load(std::memory_order_acquire);
        for (;;) {
            const std::size_t c = next.fetch_add(1);
            if (abort || c >= pieces)
                return;
            if ((vertexPass || chunks[c].faces) && !walk(chunks[c], vertexPass))
                abort = true;
        }
    }

    // Reads the words of the piece that belong to vertex segments (first
    // pass) or face segments (second pass); false when the body is not of
    // the simple form there.
    bool walk(Chunk& chunk, bool vertexPass)
    {
        if (chunk.words == 0)
            return true;
        Cursor cursor(vertexPass ? chunk.begin : chunk.faces, in.end);
        const std::uint64_t last = chunk.first + chunk.words;
        std::size_t s = vertexPass ? 0 : chunk.faceSegment;
        while (segments[s].first + segments[s].words <= chunk.first)
            ++s;
        for (; s < segments.size() && segments[s].first < last; ++s) {
            const Segment& segment = segments[s];
            const std::uint64_t from = std::max(segment.first, chunk.first);
            const std::uint64_t to = std::min(segment.first + segment.words, last);
            if (segment.vertices != vertexPass) {
                if (vertexPass && !chunk.faces) {
                    chunk.faces = cursor.p;
                    chunk.faceSegment = s;
                }
                bool more = false; // words of this pass later in the piece
                for (std::size_t t = s + 1; t < segments.size() && segments[t].first < last; ++t)
                    more = more || segments[t].vertices == vertexPass;
                if (!more)
                    return true;
                skipWords(cursor, to - from);
                continue;
            }
            const bool good = segment.vertices ? readVertexWords(cursor, segment, from - segment.first, to - from)
                                               : readFaceWords(cursor, segment, from - segment.first, to - from,
                                                               chunk.scan);
            if (!good)
                return false;
            if (to == totalWords)
                lastWordEnd = cursor.p; // by the one thread that reads the last word
        }
        return true;
    }

    static void skipWords(Cursor& cursor, std::uint64_t words)
    {
        for (; words > 0; --words) {
            cursor.skipSpace();
            while (cursor.p != cursor.end && !isSpace(*cursor.p))
                ++cursor.p;
        }
    }

    // The value just read took its whole word.
    static bool wordEnds(const Cursor& cursor) { return cursor.p == cursor.end || isSpace(*cursor.p); }

    bool readVertexWords(Cursor& cursor, const Segment& segment, std::uint64_t offset, std::uint64_t words)
    {
        float dropped = 0.0f;
        const std::size_t properties = segment.wordsPerRecord;
        VertexCursor target(layout, out, segment.recordBase + offset / properties, &dropped);
        std::size_t field = offset % properties;
        for (; words > 0; --words) {
            const Target& t = layout.targets[field];
            if (cursor.readFloat(target.at[t.group][t.component]) != READ_OK || !wordEnds(cursor))
                return false;
            if (++field == properties) {
                field = 0;
                target.next();
            }
        }
        return true;
    }

    bool readFaceWords(Cursor& cursor, const Segment& segment, std::uint64_t offset, std::uint64_t words,
                       FaceScan& scan)
    {
        if (layout.filled[POSITIONS]) {
            scan.positions = out.positions.data();
            scan.vertices = out.vertexCount;
        }
        unsigned int* index = out.faces.indices.data() + 3 * (segment.recordBase + offset / 4);
        std::size_t field = offset % 4;
        index += field ? field - 1 : 0;
        for (; words > 0; --words) {
            std::int32_t value = 0;
            if (cursor.readInt(value) != READ_OK || !wordEnds(cursor))
                return false;
            if (field == 0) {
                if (value != 3)
                    return false;
            } else {
                if (value < 0)
                    return false;
                *index++ = static_cast<unsigned int>(value);
                scan.add(value);
            }
            field = (field + 1) & 3;
        }
        return true;
    }

    Cursor& in;
    PlyData& out;
    const PlyParser::Options& options;
    const VertexLayout layout;
    std::vector<Segment> segments;
    std::uint64_t totalWords = 0;
    std::size_t vertexTotal = 0;
    std::size_t faceTotal = 0;
    std::size_t chunkSize = 0;

    // A piece's begin and count are written by the thread that counts it
    // before counted[c]; first and words under frontierMutex before `ready`
    // passes it; the rest by the one thread that reads it in each pass. The
    // barrier orders the steps: every count before the lists are sized,
    // every vertex, and the face list's sizing, before the first face.
    std::vector<Chunk> chunks;
    std::unique_ptr<std::atomic<bool>[]> counted;
    std::mutex frontierMutex;
    std::uint64_t wordsBefore = 0; // words of the pieces before `ready`, under frontierMutex
    std::atomic<std::size_t> ready{0};     // pieces whose first word is known
    std::atomic<bool> enough{false};       // those pieces hold every value's word
    std::atomic<bool> abort{false};
    std::atomic<std::size_t> nextCount{0};
    std::atomic<std::size_t> nextRead{0};
    std::atomic<std::size_t> nextFaces{0};
    StepBarrier barrier;
    std::uint64_t trailingLines = 0;     // data lines of the skipped elements after the others
    const char* lastWordEnd = nullptr;   // past the last word read, once read
    unsigned participants = 1;
};

} // namespace

PlyParser::Status PlyParser::parse(const char* data, std::size_t size, PlyData& out)
{
    return parse(data, size, out, Options());
}

PlyParser::Status PlyParser::parse(const char* data, std::size_t size, PlyData& out, const Options& options)
{
    out = PlyData();
    Cursor in(data, data + size);
    Status status = parseHeader(in, out);
    if (status != OK)
        return status;
    status = checkCounts(out, static_cast<std::uint64_t>(in.end - in.p));
    if (status != OK)
        return status;

    if (options.threads > 1 && static_cast<std::size_t>(in.end - in.p) >= options.parallelThreshold) {
        PlyData header;
        header.elements = out.elements;
        header.vertexProperties = out.vertexProperties;
        if (ParallelBody(in, out, options).read(status))
            return status;
        // Read again from the start of the body, one thread, from nothing.
        out = std::move(header);
    }
    return readBody(in, out);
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
