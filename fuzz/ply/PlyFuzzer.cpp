// libFuzzer target of the PLY reader: the fast parser must neither crash nor
// differ from the word-by-word reading, on any input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ply/PlyParser.h"
#include "support/PlyReference.h"

using velmaris::ply::PlyData;
using velmaris::ply::PlyParser;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "ply_fuzzer: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    PlyData data;
    const PlyParser::Status status = PlyParser::parse(text.data(), text.size(), data);
    velmaris::testing::ReferencePly ref;
    const PlyParser::Status expected = velmaris::testing::referencePlyParse(text, ref);
    if (status == PlyParser::COUNT_TOO_LARGE) {
        if (expected == PlyParser::OK)
            fail("refused a count the file holds");
    } else if (status != expected) {
        fail("status " + std::to_string(status) + ", the word-by-word reading gives " + std::to_string(expected));
    } else if (status == PlyParser::OK) {
        const std::string difference = velmaris::testing::plyDifference(data, ref);
        if (!difference.empty())
            fail(difference);
    }
    return 0;
}
