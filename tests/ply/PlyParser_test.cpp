#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "ply/PeakMemory.h"
#include "ply/PlyParser.h"
#include "support/DataDir.h"
#include "support/PlyReference.h"

using velmaris::ply::PlyData;
using velmaris::ply::PlyElement;
using velmaris::ply::PlyParser;
using velmaris::ply::PlyProperty;
using velmaris::testing::plyDifference;
using velmaris::testing::referencePlyParse;
using velmaris::testing::ReferencePly;

namespace {

// Parses with the fast parser and with the word-by-word reading; both must
// agree on the outcome and, on success, on every value.
PlyParser::Status parseBoth(const std::string& text, PlyData& data)
{
    PlyParser::Status status = PlyParser::parse(text.data(), text.size(), data);
    ReferencePly ref;
    PlyParser::Status expected = referencePlyParse(text, ref);
    if (status == PlyParser::COUNT_TOO_LARGE) {
        EXPECT_NE(expected, PlyParser::OK) << text; // refused early, but the body could not hold it either
    } else {
        EXPECT_EQ(status, expected) << text;
    }
    if (status == PlyParser::OK && expected == PlyParser::OK) {
        EXPECT_EQ(plyDifference(data, ref), "") << text;
    }
    return status;
}

PlyParser::Status parseBoth(const std::string& text)
{
    PlyData data;
    return parseBoth(text, data);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string xyzHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                              "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";

} // namespace

TEST(PlyParserHeader, VariantsTable)
{
    struct Case {
        const char* text;
        PlyParser::Status status;
        std::size_t elements;
        std::size_t properties;
    };
    const std::string longComment = "ply\ncomment " + std::string(5000, 'c') + " element vertex 9\nend_header\n";
    const Case cases[] = {
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1\n", PlyParser::OK, 1, 1},
        // "format" is optional, any version follows "ascii".
        {"ply\nelement vertex 1\nproperty float x\nend_header\n1\n", PlyParser::OK, 1, 1},
        {"ply\nformat ascii 7.25\nend_header\n", PlyParser::OK, 0, 0},
        {"ply\nformat binary_little_endian 1.0\nend_header\n", PlyParser::BINARY_FORMAT, 0, 0},
        {"ply\nformat ASCII 1.0\nend_header\n", PlyParser::BINARY_FORMAT, 0, 0},
        // The first word is exactly "ply"; blanks before it are skipped.
        {"PLY\nend_header\n", PlyParser::NOT_PLY, 0, 0},
        {"plyfile\nend_header\n", PlyParser::NOT_PLY, 0, 0},
        {"", PlyParser::NOT_PLY, 0, 0},
        {" \r\n ply\nend_header\n", PlyParser::OK, 0, 0},
        // Words, not lines: the whole header on one line.
        {"ply format ascii 1.0 element vertex 1 property float x end_header 5", PlyParser::OK, 1, 1},
        // A line that starts with another word is not skipped.
        {"ply\nobj_info element vertex 1\nproperty float x\nend_header\n7\n", PlyParser::OK, 1, 1},
        // The version word is taken as it comes, even when it is a keyword.
        {"ply\nformat ascii\nelement vertex 1\nproperty float x\nend_header\n1\n", PlyParser::OK, 0, 0},
        // Comments run to the end of their line, whatever they hold.
        {"ply\ncomment element vertex 5\ncomment end_header\nend_header\n", PlyParser::OK, 0, 0},
        {longComment.c_str(), PlyParser::OK, 0, 0},
        // Properties before any element and those of other elements are skipped.
        {"ply\nproperty float x\nelement face 0\nproperty list uchar int vertex_indices\nend_header\n",
         PlyParser::OK, 1, 0},
        {"ply\r\nformat ascii 1.0\r\nelement vertex 1\r\nproperty float x\r\nend_header\r\n2\r\n", PlyParser::OK, 1,
         1},
        // The header has no other end than "end_header".
        {"ply\nformat ascii 1.0\nelement vertex 1\n", PlyParser::HEADER_NOT_TERMINATED, 1, 0},
        {"ply\nformat", PlyParser::HEADER_NOT_TERMINATED, 0, 0},
        {"ply\nformat ascii", PlyParser::HEADER_NOT_TERMINATED, 0, 0},
        {"ply\nelement vertex", PlyParser::HEADER_NOT_TERMINATED, 0, 0},
        {"ply\nelement vertex 1\nproperty float", PlyParser::HEADER_NOT_TERMINATED, 1, 0},
        {"ply\ncomment end_header", PlyParser::HEADER_NOT_TERMINATED, 0, 0},
        {"ply\nelement vertex many\nend_header\n", PlyParser::BAD_ELEMENT_COUNT, 0, 0},
        {"ply\nelement vertex 99999999999\nend_header\n", PlyParser::BAD_ELEMENT_COUNT, 0, 0},
        // A count below 1 declares nothing.
        {"ply\nelement vertex -3\nproperty float x\nend_header\n", PlyParser::OK, 1, 1},
    };
    for (const Case& c : cases) {
        PlyData data;
        EXPECT_EQ(parseBoth(c.text, data), c.status) << c.text;
        EXPECT_EQ(data.elements.size(), c.elements) << c.text;
        EXPECT_EQ(data.vertexProperties.size(), c.properties) << c.text;
    }
}

TEST(PlyParserHeader, RecordsElementKindsCountsAndPropertyCodes)
{
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 0\nproperty uchar red\nproperty double x\nproperty float64 y\n"
                        "property float confidence\nelement face -1\nelement edge 0\nelement material 0\nend_header\n",
                        data),
              PlyParser::OK);
    EXPECT_EQ(data.elements,
              (std::vector<PlyElement>{{1, 0}, {2, -1}, {3, 0}, {0, 0}}));
    EXPECT_EQ(data.vertexProperties, (std::vector<PlyProperty>{{9, 2}, {1, 8}, {2, 0}, {0, 7}}));
}

TEST(PlyParserVertices, StreamsFollowTheDeclaredGroups)
{
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                        "property float u\nproperty float v\nend_header\n1 2 3 0.5 0.25\n4 5 6 1 0\n",
                        data),
              PlyParser::OK);
    EXPECT_EQ(data.vertexCount, 2u);
    EXPECT_EQ(data.positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(data.uvs, (std::vector<float>{0.5f, 0.25f, 1, 0}));
    EXPECT_TRUE(data.normals.empty());
    EXPECT_TRUE(data.colors.empty());
    EXPECT_EQ(data.faces.count, 0u);
}

TEST(PlyParserVertices, ColoursStayAsTheyAreAndAlphaDefaultsToOne)
{
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                        "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"
                        "0 0 0 255 128 0\n1 1 1 7 8 9\n",
                        data),
              PlyParser::OK);
    EXPECT_EQ(data.colors, (std::vector<float>{255, 128, 0, 1, 7, 8, 9, 1}));
}

TEST(PlyParserVertices, UnknownPropertiesConsumeOneValueEachAndMissingComponentsAreZero)
{
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 2\nproperty float confidence\nproperty float x\n"
                        "property float intensity\nproperty float nx\nproperty float alpha\nproperty float s\n"
                        "property float t\nproperty float v\nend_header\n"
                        "9 1 9 0.5 0.25 7 7 7\n9 2 9 -1 0 7 7 7\n",
                        data),
              PlyParser::OK);
    // "y", "z", "ny", "nz" are not declared; "alpha" alone makes no colour,
    // "v" alone no texture coordinates, and "s" and "t" are not "u" and "v".
    EXPECT_EQ(data.positions, (std::vector<float>{1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(data.normals, (std::vector<float>{0.5f, 0, 0, -1, 0, 0}));
    EXPECT_TRUE(data.colors.empty());
    EXPECT_TRUE(data.uvs.empty());
}

TEST(PlyParserVertices, NumbersAreReadAsATextStreamReadsThem)
{
    struct Case {
        const char* value;
        PlyParser::Status status;
        float expected;
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Case cases[] = {
        {"0.1", PlyParser::OK, 0.1f},
        {"+1.5", PlyParser::OK, 1.5f},
        {"-.5", PlyParser::OK, -0.5f},
        {"1.", PlyParser::OK, 1.0f},
        {"1.e2", PlyParser::OK, 100.0f},
        {"00012.5E-1", PlyParser::OK, 1.25f},
        {"3.4028235e38", PlyParser::OK, std::numeric_limits<float>::max()},
        {"1.4e-45", PlyParser::OK, tiny},
        // Too small for a float: zero, as the stream gives.
        {"1e-50", PlyParser::OK, 0.0f},
        {"7e-46", PlyParser::OK, 0.0f},
        {"0.0000000000000000000000000000000000000000000000000001e5", PlyParser::OK, 0.0f},
        // Half the smallest denormal rounds to even (zero); a little more rounds up.
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
         PlyParser::OK, 0.0f},
        {"7.0064923216240854e-46", PlyParser::OK, tiny},
        {"3.40282356779733661637539395458142568447e38", PlyParser::OK, std::numeric_limits<float>::max()},
        {"3.40282356779733661637539395458142568448e38", PlyParser::BAD_VALUE, 0},
        // Too large, or not a number at all: the stream fails.
        {"1e39", PlyParser::BAD_VALUE, 0},
        {"-3.5e38", PlyParser::BAD_VALUE, 0},
        {"inf", PlyParser::BAD_VALUE, 0},
        {"nan", PlyParser::BAD_VALUE, 0},
        {"1e", PlyParser::BAD_VALUE, 0},
        {"1e+", PlyParser::BAD_VALUE, 0},
        {".", PlyParser::BAD_VALUE, 0},
        {"-", PlyParser::BAD_VALUE, 0},
        {"+-1", PlyParser::BAD_VALUE, 0},
        {"x", PlyParser::BAD_VALUE, 0},
    };
    for (const Case& c : cases) {
        PlyData data;
        const std::string text = std::string("ply\nelement vertex 1\nproperty float x\nend_header\n") + c.value + "\n";
        ASSERT_EQ(parseBoth(text, data), c.status) << c.value;
        if (c.status == PlyParser::OK) {
            ASSERT_EQ(data.positions.size(), 3u);
            EXPECT_EQ(data.positions[0], c.expected) << c.value;
        }
    }
    // "-0" keeps its sign.
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 1\nproperty float x\nend_header\n-0\n", data), PlyParser::OK);
    EXPECT_TRUE(std::signbit(data.positions[0]));
}

TEST(PlyParserVertices, RandomNumberTextsGiveTheStreamsFloatsBitForBit)
{
    // Long mantissas, exponents at both ends of the float range and values
    // next to rounding boundaries, where a careless conversion differs.
    std::mt19937 random(12345);
    auto digits = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const int values = 60000;
    std::string text = "ply\nelement vertex " + std::to_string(values) + "\nproperty float x\nend_header\n";
    for (int i = 0; i < values; ++i) {
        std::string value = (random() % 3 == 0) ? "-" : "";
        switch (random() % 5) {
        case 0: // plain decimals
            value += digits(1 + random() % 4) + "." + digits(random() % 8);
            break;
        case 1: // many digits
            value += digits(1 + random() % 30) + "." + digits(random() % 30);
            break;
        case 2: // the largest floats and past them
            value += "3.40282" + digits(random() % 12) + "e38";
            break;
        case 3: // the smallest floats, denormals and below
            value += digits(1 + random() % 3) + "." + digits(random() % 20) + "e-" + std::to_string(36 + random() % 12);
            break;
        default: // any exponent
            value += "." + digits(1 + random() % 9) + (random() % 2 ? "E+" : "e") + std::to_string(random() % 39);
            break;
        }
        text += value + (random() % 4 ? " " : "\n");
    }
    // Values past the largest float fail the stream, so read them one by one.
    std::istringstream tokens(text.substr(text.find("end_header") + 11));
    std::string token;
    std::size_t checked = 0;
    while (tokens >> token) {
        const std::string one = "ply\nelement vertex 1\nproperty float x\nend_header\n" + token + "\n";
        parseBoth(one);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<std::size_t>(values));
}

TEST(PlyParserVertices, ValuesNeedNoBlankWhereTheStreamSeesTwoNumbers)
{
    // A stream stops a number where it cannot go on, so "1.5.25" is 1.5 and
    // .25, "2-3" is 2 and -3, and "4e1e" is 40 and then a failure.
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
                        "end_header\n1.5.25\n",
                        data),
              PlyParser::BODY_TOO_SHORT);
    ASSERT_EQ(parseBoth("ply\nelement vertex 2\nproperty float x\nproperty float y\nend_header\n1.5.25 2-3\n", data),
              PlyParser::OK);
    EXPECT_EQ(data.positions, (std::vector<float>{1.5f, 0.25f, 0, 2, -3, 0}));
    EXPECT_EQ(parseBoth("ply\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n4e1e\n"),
              PlyParser::BAD_VALUE);
    EXPECT_EQ(parseBoth("ply\nelement vertex 1\nproperty float x\nend_header\n4e1e\n"), PlyParser::OK);
}

TEST(PlyParserFaces, TrianglesKeepNoSizesAndMixedFacesKeepAll)
{
    PlyData data;
    ASSERT_EQ(parseBoth(xyzHeader.substr(0, xyzHeader.find("element face")) +
                            "element face 2\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 2 1 0\n",
                        data),
              PlyParser::OK);
    EXPECT_TRUE(data.faces.allTriangles());
    EXPECT_EQ(data.faces.count, 2u);
    EXPECT_EQ(data.faces.indices, (std::vector<unsigned int>{0, 1, 2, 2, 1, 0}));

    PlyData mixed;
    ASSERT_EQ(parseBoth("ply\nelement vertex 5\nproperty float x\nelement face 4\nend_header\n0\n1\n2\n3\n4\n"
                        "3 0 1 2\n4 0 1 2 3\n0\n5 4 3 2 1 0\n",
                        mixed),
              PlyParser::OK);
    EXPECT_FALSE(mixed.faces.allTriangles());
    EXPECT_EQ(mixed.faces.sizes, (std::vector<unsigned int>{3, 4, 0, 5}));
    EXPECT_EQ(mixed.faces.indices.size(), 12u);
}

TEST(PlyParserFaces, FacesBeforeVerticesAreCheckedAgainstAllVertices)
{
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement face 1\nproperty list uchar int vertex_indices\nelement vertex 3\n"
                        "property double x\nproperty double y\nproperty double z\nend_header\n"
                        "3 2 1 0\n0 0 0\n1 0 0\n0 1 0\n",
                        data),
              PlyParser::OK);
    EXPECT_EQ(data.faces.indices, (std::vector<unsigned int>{2, 1, 0}));
    EXPECT_EQ(data.vertexCount, 3u);
}

TEST(PlyParserFaces, IndicesOutsideTheVerticesReadAreRefused)
{
    const char* bodies[] = {
        "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",           // one past the last vertex
        "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",          // negative
        "0 0 0\n1 0 0\n0 1 0\n3 0 1 2147483647\n", // far past
    };
    for (const char* body : bodies)
        EXPECT_EQ(parseBoth(xyzHeader + body), PlyParser::FACE_INDEX_OUT_OF_RANGE) << body;
    // Without any vertex property no vertex is read, so any index is outside.
    EXPECT_EQ(parseBoth("ply\nelement vertex 3\nelement face 1\nend_header\n3 0 1 2\n"),
              PlyParser::FACE_INDEX_OUT_OF_RANGE);
    // An index too large for 32 bits is not a number the stream reads.
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 4294967296\n"), PlyParser::BAD_VALUE);
}

TEST(PlyParserBody, ShortOrBrokenBodiesFail)
{
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1"), PlyParser::BODY_TOO_SHORT);
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n"), PlyParser::BODY_TOO_SHORT); // no face
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1"), PlyParser::BODY_TOO_SHORT);
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n3.0 0 1 2\n"), PlyParser::BAD_VALUE);
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 zero 0\n0 1 0\n3 0 1 2\n"), PlyParser::BAD_VALUE);
    EXPECT_EQ(parseBoth("ply\nelement edge 2\nend_header\n0 1\n"), PlyParser::BODY_TOO_SHORT);
    // Whatever follows the declared data is not read.
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\ngarbage \x01\xff"), PlyParser::OK);
}

TEST(PlyParserBody, SkippedElementsTakeTheirDataLinesWhole)
{
    // An edge element between vertices and faces, with one line longer than
    // any line buffer: the vertex records and the faces are unchanged.
    const std::string longLine = std::string(4000, '7') + " 1";
    PlyData data;
    ASSERT_EQ(parseBoth("ply\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                        "element edge 2\nproperty int vertex1\nproperty int vertex2\nelement face 1\n"
                        "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n" +
                            longLine + "\n1 2\n3 0 1 2\n",
                        data),
              PlyParser::OK);
    EXPECT_EQ(data.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(data.faces.indices, (std::vector<unsigned int>{0, 1, 2}));

    // Right after "end_header", and two skipped elements in a row.
    PlyData first;
    ASSERT_EQ(parseBoth("ply\nelement material 1\nelement edge 1\nelement vertex 1\nproperty float x\n"
                        "end_header\nshiny 3\n0 1\n42\n",
                        first),
              PlyParser::OK);
    EXPECT_EQ(first.positions, (std::vector<float>{42, 0, 0}));
}

TEST(PlyParserBody, CountsTheFileCannotHoldAreRefusedAtOnce)
{
    const char* headers[] = {
        "ply\nelement vertex 2147483647\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 2 3\n",
        "ply\nelement face 2000000000\nend_header\n3 0 1 2\n",
        "ply\nelement edge 2147483647\nend_header\n0 1\n",
        "ply\nelement vertex 1000000\nproperty float x\nelement vertex 1000000\nproperty float y\nend_header\n1\n",
    };
    for (const char* text : headers)
        EXPECT_EQ(parseBoth(text), PlyParser::COUNT_TOO_LARGE) << text;
    // A vertex element without properties reads nothing, whatever its count.
    EXPECT_EQ(parseBoth("ply\nelement vertex 2147483647\nend_header\n"), PlyParser::OK);
    // A face that declares more indices than there are runs out of input.
    EXPECT_EQ(parseBoth(xyzHeader + "0 0 0\n1 0 0\n0 1 0\n2147483647 0 1 2\n"), PlyParser::BODY_TOO_SHORT);
}

TEST(PlyParserBody, ARefusedBodyCostsNoMoreMemoryThanItsText)
{
    // 20,000,000 colours would take 320 MB, 4,000,000 vertices of every
    // group 192 MB; the body holds almost none of them.
    struct Case {
        const char* header;
        PlyParser::Status status;
    };
    const Case cases[] = {
        {"ply\nelement vertex 20000000\nproperty uchar red\nend_header\n", PlyParser::BODY_TOO_SHORT},
        {"ply\nelement face 20000000\nend_header\n", PlyParser::BODY_TOO_SHORT},
        {"ply\nelement vertex 4000000\nproperty float x\nproperty float nx\nproperty float u\n"
         "property float red\nend_header\n1 2 3 4\n",
         PlyParser::BODY_TOO_SHORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string text = c.header + std::string(20000000, ' ');
        PlyParser::Status status = PlyParser::OK;
        const long long growth = velmaris::testing::peakMemoryGrowth([&] {
            PlyData data;
            status = PlyParser::parse(text.data(), text.size(), data);
        });
        EXPECT_EQ(status, c.status);
        if (growth < 0)
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        EXPECT_LT(growth, 8LL << 20);
    }
}

TEST(PlyParserRealFiles, EveryFileReadsAsTheWordByWordReadingDoes)
{
    VELMARIS_REQUIRE_DATA_DIR();
    struct Case {
        const char* name;
        std::size_t vertices;
        std::size_t faces;
        bool triangles;
        bool normals;
    };
    const Case cases[] = {
        {"bun_zipper.ply", 35947, 69451, true, false},     {"bun_zipper_res4.ply", 453, 948, true, false},
        {"sofa_ascii.ply", 12103, 24104, true, false},     {"icosahedron_ascii.ply", 12, 20, true, true},
        {"platonic_shelf_ascii.ply", 50, 50, false, false},
    };
    for (const Case& c : cases) {
        const std::string text = readFile(velmaris::testing::plyDataFile(c.name));
        ASSERT_FALSE(text.empty()) << c.name;
        PlyData data;
        ASSERT_EQ(parseBoth(text, data), PlyParser::OK) << c.name;
        EXPECT_EQ(data.vertexCount, c.vertices) << c.name;
        EXPECT_EQ(data.positions.size(), c.vertices * 3) << c.name;
        EXPECT_EQ(data.faces.count, c.faces) << c.name;
        EXPECT_EQ(data.faces.allTriangles(), c.triangles) << c.name;
        EXPECT_EQ(data.normals.size(), c.normals ? c.vertices * 3 : 0u) << c.name;
    }
}

TEST(PlyParserFuzzInputs, SeedsAndFoundInputsReadAsTheWordByWordReadingDoes)
{
    namespace fs = boost::filesystem;
    std::size_t files = 0;
    for (const char* dir : {"/corpus", "/regressions"}) {
        const fs::path path(std::string(VELMARIS_FUZZ_DIR) + dir);
        if (!fs::is_directory(path))
            continue;
        for (fs::directory_iterator it(path), end; it != end; ++it) {
            if (!fs::is_regular_file(it->path()))
                continue;
            SCOPED_TRACE(it->path().string());
            parseBoth(readFile(it->path().string()));
            ++files;
        }
    }
    EXPECT_GT(files, 0u);
}

namespace {

// Every field of two results, floats bit for bit; the box only where both know it.
std::string dataDifference(const PlyData& a, const PlyData& b)
{
    auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0);
    };
    if (a.elements != b.elements || a.vertexProperties != b.vertexProperties)
        return "header tables differ";
    if (a.vertexCount != b.vertexCount)
        return "vertex counts differ";
    if (!same(a.positions, b.positions) || !same(a.normals, b.normals) || !same(a.uvs, b.uvs)
        || !same(a.colors, b.colors))
        return "vertex values differ";
    if (a.faces.indices != b.faces.indices || a.faces.sizes != b.faces.sizes || a.faces.count != b.faces.count)
        return "faces differ";
    if (a.boundsKnown && b.boundsKnown
        && (std::memcmp(a.boundsMin, b.boundsMin, sizeof a.boundsMin) != 0
            || std::memcmp(a.boundsMax, b.boundsMax, sizeof a.boundsMax) != 0))
        return "boxes differ";
    return std::string();
}

// Reads text with one thread and with several over pieces of every size in
// `chunkSizes`; both must give the same status and the same values.
// Returns how many of the reads took several threads.
int compareThreaded(const std::string& text, std::initializer_list<std::size_t> chunkSizes)
{
    PlyData alone;
    const PlyParser::Status expected = PlyParser::parse(text.data(), text.size(), alone);
    int parallel = 0;
    for (std::size_t chunkSize : chunkSizes) {
        PlyParser::Options options;
        options.threads = 4;
        options.parallelThreshold = 0;
        options.bytesPerThread = 0;
        options.chunkSize = chunkSize;
        PlyData shared;
        EXPECT_EQ(PlyParser::parse(text.data(), text.size(), shared, options), expected) << "chunk " << chunkSize;
        if (expected == PlyParser::OK) {
            EXPECT_EQ(dataDifference(shared, alone), "") << "chunk " << chunkSize;
        }
        parallel += shared.parallelChunks > 0;
    }
    return parallel;
}

} // namespace

TEST(PlyParserThreads, SeveralThreadsReadEveryInputAsOneThreadDoes)
{
    namespace fs = boost::filesystem;
    std::vector<std::string> texts;
    for (const char* dir : {"/corpus", "/regressions"}) {
        const fs::path path(std::string(VELMARIS_FUZZ_DIR) + dir);
        for (fs::directory_iterator it(path), end; it != end; ++it)
            if (fs::is_regular_file(it->path()))
                texts.push_back(readFile(it->path().string()));
    }
    const std::string triangles = "ply\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                                  "property float nx\nproperty float red\nelement face 3\nend_header\n"
                                  "0 0 0 1 9\n-0 2.5 1e-3 0 8\n3 -1 0.125 0 7\n1 1 1 0 6\n"
                                  "3 0 1 2\n3 2 1 3\n3 3 0 1\n";
    const std::string head = triangles.substr(0, triangles.find("end_header"));
    const std::string body = triangles.substr(triangles.find("end_header"));
    const std::string cases[] = {
        triangles,
        triangles + "trailing words \x01 are not read",
        // Faces before vertices, and two vertex elements around them.
        "ply\nelement face 2\nelement vertex 2\nproperty float x\nelement vertex 2\nend_header\n"
        "3 0 1 3\n3 3 2 1\n-1 0\n4 -0\n",
        // Refused in each way a body can be: the same status with several threads.
        head + body.substr(0, body.size() - 8),                      // ends early
        head + "end_header\n0 0 0 1 9\n1 1 1 0 8\n2 x 2 0 7\n1 1 1 0 6\n3 0 1 2\n3 2 1 3\n3 3 0 1\n", // bad value
        head + "end_header\n0 0 0 1 9\n1 1 1 0 8\n2 2 2 0 7\n1 1 1 0 6\n3 0 1 2\n3 2 1 4\n3 3 0 1\n", // index
        head + "end_header\n0 0 0 1 9\n1 1 1 0 8\n2 2 2 0 7\n1 1 1 0 6\n3 0 1 2\n3 2 -1 3\n3 3 0 1\n",
        // Not a word per value, a polygon, a skipped element: read by one thread.
        head + "end_header\n0 0 0 1 9\n1 1 1 0 8 2 2 2 0 7 1 1 1-0 6\n3 0 1 2\n3 2 1 3\n3 3 0 1\n",
        head + "end_header\n0 0 0 1 9\n1 1 1 0 8\n2 2 2 0 7\n1 1 1 0 6\n3 0 1 2\n4 2 1 3 0\n3 3 0 1\n",
        head + "element edge 1\nend_header\n0 0 0 1 9\n1 1 1 0 8\n2 2 2 0 7\n1 1 1 0 6\n0 1\n3 0 1 2\n",
        // A component named twice: the later value of each record stays.
        "ply\nelement vertex 3\nproperty float x\nproperty float y\nproperty float x\nend_header\n"
        "1 2 3\n4 5 6\n7 8 9\n",
    };
    texts.insert(texts.end(), std::begin(cases), std::end(cases));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 300));
        compareThreaded(text, {1, 2, 3, 5, 8, 13, 64, 1 << 20});
    }
    // Positions and faces give the box of the referenced positions.
    PlyData data;
    ASSERT_EQ(PlyParser::parse(triangles.data(), triangles.size(), data), PlyParser::OK);
    EXPECT_TRUE(data.boundsKnown);
    // The simple files did take several threads.
    EXPECT_EQ(compareThreaded(triangles, {1, 5, 1 << 20}), 3);
    EXPECT_EQ(compareThreaded(cases[2], {1, 5, 1 << 20}), 3);
}

TEST(PlyParserThreads, SkippedElementsAfterTheOthersAreCheckedLikeOneThreadDoes)
{
    // A point cloud followed by its range grid, as range scans are kept: the
    // grid's lines are only counted, with the rest of the last value's line
    // not one of them.
    const std::string head = "ply\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                             "element range_grid 4\nproperty list uchar int vertex_indices\n";
    const std::string points = "end_header\n0 0 0\n1.5 -2 3\n4 5 6e2";
    const std::string cases[] = {
        head + points + "\n1 0\n0\n1 1\n1 2\n",
        head + points + "\n1 0\n0\n1 1\n1 2",                // the last line without its line feed
        head + points + " rest of the line\n1 0\n0\n1 1\n1 2\n", // not a grid line
        head + points + " rest of the line\n1 0\n0\n1 1\n",      // one line short
        head + points + "\n1 0\n0\n1 1\n",
        head + points,
        head + "element edge 2\n" + points + "\n1 0\n0\n1 1\n1 2\n0 1\n",
        head + "element edge 2\n" + points + "\n1 0\n0\n1 1\n1 2\n0 1",
        head + "element edge 2\n" + points + "\n1 0\n0\n1 1\n1 2\n",
        // A skipped element before a read one: read by one thread.
        head + "element face 1\n" + points + "\n1 0\n0\n1 1\n1 2\n3 0 1 2\n",
    };
    int parallel = 0;
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        parallel += compareThreaded(text, {1, 2, 7, 1 << 20});
    }
    // Grids of many lines, counted in blocks: whole, and without the last line ("1 2").
    std::string lines;
    for (int c = 0; c < 9000; ++c)
        lines += c % 3 ? "1 " + std::to_string(c % 3) + "\n" : std::string("0\n");
    const std::string longHead = "ply\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                                 "element range_grid 9000\nend_header\n0 0 0\n1.5 -2 3\n4 5 6e2\n";
    for (const std::string& text : {longHead + lines, longHead + lines.substr(0, lines.size() - 4)}) {
        EXPECT_EQ(compareThreaded(text, {7, 1 << 20}), 2);
    }
    PlyData grid;
    EXPECT_EQ(PlyParser::parse((longHead + lines).data(), longHead.size() + lines.size() - 4, grid),
              PlyParser::BODY_TOO_SHORT);
    PlyData data;
    EXPECT_EQ(PlyParser::parse(cases[3].data(), cases[3].size(), data), PlyParser::BODY_TOO_SHORT);
    EXPECT_EQ(PlyParser::parse(cases[2].data(), cases[2].size(), data), PlyParser::OK);
    // Every read of the first nine cases took several threads.
    EXPECT_EQ(parallel, 9 * 4);
}

TEST(PlyParserThreads, RealFilesReadByPiecesGiveTheSameValues)
{
    VELMARIS_REQUIRE_DATA_DIR();
    for (const char* name : {"bun_zipper.ply", "bun_zipper_res4.ply", "sofa_ascii.ply", "icosahedron_ascii.ply",
                             "platonic_shelf_ascii.ply"}) {
        SCOPED_TRACE(name);
        compareThreaded(readFile(velmaris::testing::plyDataFile(name)), {97, 4096, 65536});
    }
    EXPECT_EQ(compareThreaded(readFile(velmaris::testing::plyDataFile("bun_zipper.ply")), {97, 4096}), 2);
}
