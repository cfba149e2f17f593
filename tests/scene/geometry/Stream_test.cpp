/*
 * Tests the stream of fixed-size float tuples that mesh data is kept in, together with the
 * semantics and mappings that attach a stream to an input. Inserting a tuple gives back its index:
 * with folding on, that of the first bit-identical tuple already stored, otherwise that of a new
 * one at the end. Since data is a public field that callers fill directly, much of the file checks
 * that the lookup behind folding does not answer from old contents. A plain linear scan serves as
 * the reference for the expected indices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/StreamSemantic.h"

using namespace velmaris::scene;

namespace {

// Passes the vector's own length as the tuple size, so a vector that does not fit the stride
// exercises the refusal.
int insert(Stream& s, std::vector<float> v)
{
    return s.insertValue(static_cast<int>(v.size()), v.data());
}

// Copies the bit pattern unchanged, which makes it possible to build NaNs that differ only in
// their payload.
float withBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The plain scan the index must agree with: first bit-identical tuple wins.
int referenceInsert(std::vector<float>& data, int stride, const float* v)
{
    const std::size_t tuples = data.size() / stride;
    for (std::size_t t = 0; t < tuples; ++t)
        if (std::memcmp(&data[t * stride], v, stride * sizeof(float)) == 0)
            return static_cast<int>(t);
    // No equal tuple was found, so the new one goes to the end, and the number of tuples before
    // the append is its index.
    data.insert(data.end(), v, v + stride);
    return static_cast<int>(tuples);
}

} // namespace

TEST(Stream, NewStreamIsEmpty)
{
    Stream s("position_stream", 3, false);
    EXPECT_EQ(s.name, "position_stream");
    EXPECT_EQ(s.stride, 3);
    EXPECT_EQ(s.count, 0);
    EXPECT_FALSE(s.keepDuplicates);
    EXPECT_TRUE(s.params.empty());
    EXPECT_TRUE(s.data.empty());
    EXPECT_TRUE(s.names.empty());
}

TEST(Stream, FoldingReturnsTheExistingTuple)
{
    Stream s("s", 3, false);
    EXPECT_EQ(insert(s, {1, 2, 3}), 0);
    EXPECT_EQ(insert(s, {1, 2, 3}), 0);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(insert(s, {4, 5, 6}), 1);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.data, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(Stream, KeepingDuplicatesAlwaysAppends)
{
    Stream s("s", 3, true);
    EXPECT_EQ(insert(s, {1, 2, 3}), 0);
    EXPECT_EQ(insert(s, {1, 2, 3}), 1);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.data.size(), 6u);
}

TEST(Stream, EqualityIsBitForBit)
{
    Stream s("s", 1, false);
    // The two zeros compare equal as floats but differ in the sign bit, so they must get separate
    // tuples. With NaN it is the reverse: a NaN is unequal to itself, yet two with the same bits
    // fold into one. A comparison with == would get both cases wrong.
    const float zero = 0.0f, negativeZero = -0.0f;
    const float nanA = withBits(0x7fc00001u), nanA2 = withBits(0x7fc00001u), nanB = withBits(0x7fc00002u);
    EXPECT_EQ(s.insertValue(1, &zero), 0);
    EXPECT_EQ(s.insertValue(1, &negativeZero), 1);
    EXPECT_EQ(s.insertValue(1, &nanA), 2);
    EXPECT_EQ(s.insertValue(1, &nanA2), 2);
    EXPECT_EQ(s.insertValue(1, &nanB), 3);
    EXPECT_EQ(s.count, 4);
}

TEST(Stream, RefusedInsertionsChangeNothing)
{
    Stream s("s", 3, false);
    insert(s, {1, 2, 3});
    // A tuple must have exactly the stride's length. Both the shorter and the longer one return
    // -1, and nothing is stored in part.
    EXPECT_EQ(insert(s, {1, 2}), -1);
    EXPECT_EQ(insert(s, {1, 2, 3, 4}), -1);
    EXPECT_EQ(s.insertValue(3, nullptr), -1);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.data.size(), 3u);

    // With stride 0 a length of 0 matches, but the insertion is still refused, with and without a
    // pointer. Such a stream only carries a name and stays at count 0.
    Stream placeholder("VID1_vertices", 0, false);
    EXPECT_EQ(placeholder.insertValue(0, nullptr), -1);
    const float one = 1.0f;
    EXPECT_EQ(placeholder.insertValue(0, &one), -1);
    EXPECT_EQ(placeholder.count, 0);
}

TEST(Stream, ValuesFromTheStreamItself)
{
    Stream s("s", 2, true);
    insert(s, {1, 2});
    for (int i = 0; i < 20; ++i) // growth moves the buffer under the source
        EXPECT_EQ(s.insertValue(2, s.data.data()), i + 1);
    // After 1 + 20 insertions there are 21 tuples, the last at entries 40 and 41. It is intact
    // only if the source values are not read from a buffer that growth has already released.
    EXPECT_EQ(s.data[40], 1.0f);
    EXPECT_EQ(s.data[41], 2.0f);

    Stream folding("f", 2, false);
    insert(folding, {1, 2});
    EXPECT_EQ(folding.insertValue(2, folding.data.data()), 0);
}

TEST(Stream, CloneCarriesValuesNotDescriptions)
{
    Stream s("key_stream", 2, false);
    s.params.emplace_back("TIME", "float");
    s.names.push_back("LINEAR");
    insert(s, {1, 2});
    insert(s, {3, 4});
    // The clone takes name, stride, flag, count and values but starts with empty params and names.
    // A plain copy, tested next, takes those as well.
    boost::shared_ptr<Stream> c = s.clone();
    EXPECT_EQ(c->name, "key_stream");
    EXPECT_EQ(c->stride, 2);
    EXPECT_FALSE(c->keepDuplicates);
    EXPECT_EQ(c->count, 2);
    EXPECT_EQ(c->data, s.data);
    EXPECT_TRUE(c->params.empty());
    EXPECT_TRUE(c->names.empty());

    // Writing to the clone must not reach the source, so each needs a buffer of its own.
    c->data[0] = 9;
    EXPECT_EQ(insert(*c, {5, 6}), 2);
    EXPECT_EQ(s.data[0], 1.0f);
    EXPECT_EQ(s.count, 2);
    // Each keeps folding against its own data.
    EXPECT_EQ(insert(s, {1, 2}), 0);
    EXPECT_EQ(insert(*c, {3, 4}), 1);
}

TEST(Stream, CopiesTakeEveryField)
{
    Stream s("s", 1, false);
    s.params.emplace_back("TRANSFORM", "float4x4");
    s.names.push_back("STEP");
    const float v = 7;
    s.insertValue(1, &v);
    Stream copy(s);
    // Starts with a different name, stride and flag, so a field that the assignment forgot would
    // show.
    Stream assigned("other", 4, true);
    assigned = s;
    for (Stream* c : {&copy, &assigned}) {
        EXPECT_EQ(c->name, "s");
        EXPECT_EQ(c->stride, 1);
        EXPECT_EQ(c->count, 1);
        EXPECT_FALSE(c->keepDuplicates);
        EXPECT_EQ(c->params, s.params);
        EXPECT_EQ(c->names, s.names);
        EXPECT_EQ(c->data, s.data);
        // The copies must also fold: the value is found at index 0 among the copied data instead
        // of being appended.
        EXPECT_EQ(c->insertValue(1, &v), 0);
    }
}

// Callers fill or replace data directly; folding must then answer as a scan
// of the new data would: the first equal tuple wins.
TEST(Stream, FoldingFollowsDataAssignedDirectly)
{
    Stream s("normals", 3, false);
    insert(s, {0, 0, 1});
    // Tuples 0 and 2 are now equal, and a lookup of (1, 0, 0) has to give 0, not 2. Assigning data
    // does not touch count, so the caller sets it.
    s.data = {1, 0, 0, 0, 1, 0, 1, 0, 0};
    s.count = 3;
    EXPECT_EQ(insert(s, {1, 0, 0}), 0);
    EXPECT_EQ(insert(s, {0, 1, 0}), 1);
    EXPECT_EQ(insert(s, {0, 0, 1}), 3); // its old tuple was replaced

    // Same length, new content, moved in.
    std::vector<float> replacement = {5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8};
    // The stream held four tuples before the move and holds four after it, so the length alone
    // does not reveal the change.
    s.data = std::move(replacement);
    EXPECT_EQ(insert(s, {7, 7, 7}), 2);
    EXPECT_EQ(insert(s, {1, 0, 0}), 4);

    // Same length copied over the same buffer, as when one mesh's values are
    // copied into another's stream.
    const float* buffer = s.data.data();
    // Has 15 values, exactly as many as the stream holds now, so the copy fits into the existing
    // buffer. The assertion below makes sure that it did: address and length are then both
    // unchanged, and only the contents tell that the data is new.
    const std::vector<float> other = {2, 2, 2, 3, 3, 3, 4, 4, 4, 2, 2, 2, 9, 9, 9};
    s.data = other;
    ASSERT_EQ(s.data.data(), buffer);
    EXPECT_EQ(insert(s, {2, 2, 2}), 0);
    EXPECT_EQ(insert(s, {7, 7, 7}), 5);
    s.data.assign(other.begin(), other.end());
    // The insertion before brought the stream to six tuples, and count is not set back here. The
    // answer 5 therefore has to follow from the length of data, not from the old count.
    EXPECT_EQ(insert(s, {7, 7, 7}), 5);
    s.data.assign({7, 7, 7, 8, 8, 8});
    // The same tuple was last stored at index 5; now the first of the two assigned tuples is the
    // right answer.
    EXPECT_EQ(insert(s, {7, 7, 7}), 0);

    // Shrunk in place.
    s.data.resize(3);
    s.count = 1;
    // (8, 8, 8) was at index 1 until the resize cut it off. It must be appended again rather than
    // reported from the lookup's memory.
    EXPECT_EQ(insert(s, {8, 8, 8}), 1);
    EXPECT_EQ(insert(s, {7, 7, 7}), 0);

    // A single value rewritten in place: announced.
    s.data[0] = 9;
    // Needed after a write to single values: length and buffer stay the same, and the change is
    // not promised to be noticed without this call. Afterwards (9, 7, 7) is found at 0, and (7, 7,
    // 7) is new and gets index 2.
    s.invalidateIndex();
    EXPECT_EQ(insert(s, {9, 7, 7}), 0);
    EXPECT_EQ(insert(s, {7, 7, 7}), 2);
    EXPECT_EQ(insert(s, {8, 8, 8}), 1);

    // Turning folding on later indexes what is there.
    Stream k("k", 1, true);
    for (float v : {3.0f, 3.0f, 4.0f})
        k.insertValue(1, &v);
    // The values 3, 3, 4 were stored while duplicates were kept. Once folding is on, 4 is found at
    // index 2 and 3 at index 0, the first of its two places.
    k.keepDuplicates = false;
    const float four = 4, three = 3;
    EXPECT_EQ(k.insertValue(1, &four), 2);
    EXPECT_EQ(k.insertValue(1, &three), 0);
}

TEST(Stream, FoldingAgreesWithAFullScan)
{
    // The fixed seed makes every run insert the same sequence, so a failing index can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 40);
    Stream s("s", 2, false);
    std::vector<float> reference;
    for (int i = 0; i < 20000; ++i) {
        // The first value has 41 possibilities and the second 3, so there are at most 123
        // different tuples. Nearly all of the 20000 insertions therefore have to find an existing
        // one.
        const float v[2] = {static_cast<float>(value(random)), static_cast<float>(value(random) % 3)};
        ASSERT_EQ(s.insertValue(2, v), referenceInsert(reference, 2, v)) << "insert " << i;
        if (i == 9000) { // a caller replaces the data with repeated tuples
            // (1, 1) stands at index 0 and at index 2, so the switch also tests that the first of
            // equal tuples wins in data the stream did not build.
            std::vector<float> mixed = {1, 1, 2, 2, 1, 1, 3, 0};
            s.data = mixed;
            reference = mixed;
        }
    }
    EXPECT_EQ(s.data, reference);
}

TEST(StreamSemantic, ReadsTheTextsAndAliases)
{
    const struct {
        const char* text;
        StreamSemantic semantic;
        const char* written;
    } cases[] = {
        {"VERTEX", VERTEX, "VERTEX"},          {"POSITION", POSITION, "POSITION"},
        {"COLOR", COLOR, "COLOR"},             {"TEXCOORD", TEXCOORD, "TEXCOORD"},
        {"TEXCOORD0", TEXCOORD, "TEXCOORD"},   {"TEXCOORD1", TEXCOORD1, "TEXCOORD1"},
        {"TEXCOORD4", TEXCOORD4, "TEXCOORD4"}, {"TEXCOORD7", TEXCOORD7, "TEXCOORD7"},
        {"NORMAL", NORMAL, "NORMAL"},          {"BINORMAL", BINORMAL, "BINORMAL"},
        {"TEXBINORMAL", BINORMAL, "BINORMAL"}, {"TANGENT", TANGENT, "TANGENT"},
        {"TEXTANGENT", TANGENT, "TANGENT"},    {"position", INVALID, "INVALID"},
        {"Normal", INVALID, "INVALID"},        {" POSITION", INVALID, "INVALID"},
        {"POSITION ", INVALID, "INVALID"},     {"", INVALID, "INVALID"},
        {"TEXCOORD8", INVALID, "INVALID"},     {"INVALID", INVALID, "INVALID"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(streamSemanticFromString(c.text), c.semantic) << '"' << c.text << '"';
        // Writing does not give back the text that was read for an alias: "TEXCOORD0" becomes
        // "TEXCOORD" and "TEXTANGENT" becomes "TANGENT".
        EXPECT_EQ(streamSemanticToString(streamSemanticFromString(c.text)), c.written) << '"' << c.text << '"';
    }
}

TEST(StreamSemantic, WritesEveryValue)
{
    const char* texts[] = {"VERTEX",    "POSITION",  "COLOR",     "TEXCOORD", "TEXCOORD1",
                           "TEXCOORD2", "TEXCOORD3", "TEXCOORD4", "TEXCOORD5", "TEXCOORD6",
                           "TEXCOORD7", "NORMAL",    "BINORMAL",  "TANGENT",  "INVALID"};
    // Ties each text to its numeric value, for example 11 to "NORMAL" and 14 to "INVALID", so
    // reordering the enumeration makes this fail.
    for (int v = 0; v <= 14; ++v)
        EXPECT_EQ(streamSemanticToString(static_cast<StreamSemantic>(v)), texts[v]);
    EXPECT_EQ(streamSemanticToString(static_cast<StreamSemantic>(99)), "INVALID");
    EXPECT_EQ(streamSemanticToString(static_cast<StreamSemantic>(-1)), "INVALID");
}

TEST(StreamMapping, CopiesShareTheStream)
{
    boost::shared_ptr<Stream> stream = boost::make_shared<Stream>("uv", 2, false);
    StreamMapping byText("TEXCOORD0", stream, 2);
    EXPECT_EQ(byText.semantic, TEXCOORD);
    EXPECT_EQ(byText.offset, 2);
    // An unknown text does not fail the construction; it gives a mapping with the semantic
    // INVALID.
    EXPECT_EQ(StreamMapping("bogus", stream, 0).semantic, INVALID);

    StreamMapping copy(byText);
    StreamMapping assigned(NORMAL, boost::shared_ptr<Stream>(), 0);
    assigned = copy;
    const float uv[2] = {0.5f, 0.25f};
    // Inserted through one mapping and counted through another: the copies hold the same stream,
    // so values added by one user are seen by all.
    copy.stream->insertValue(2, uv);
    EXPECT_EQ(assigned.stream.get(), stream.get());
    EXPECT_EQ(byText.stream->count, 1);
    EXPECT_EQ(assigned.semantic, TEXCOORD);
    EXPECT_EQ(assigned.offset, 2);
}
