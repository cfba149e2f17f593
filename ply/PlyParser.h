#pragma once

#include <cstddef>

#include "ply/Export.h"
#include "ply/PlyData.h"
#include "ply/PlyParserTypes.h"

namespace velmaris {
namespace ply {

// Reads the accepted ASCII PLY subset straight from a buffer in memory.
//
// The header and the body are read as whitespace-separated words and
// numbers, independent of line breaks; comment lines, the property lines of
// elements other than vertex and the data lines of skipped elements are
// consumed as whole lines. Numbers are read as a C++ text stream reads them
// (the same characters taken, the same float values), only faster.
//
// Everything is checked before anything is returned as good: the header
// must end with "end_header", the body must hold every value the header
// declares, and every face index must address a vertex that was read.
// Memory stays bounded by the buffer: a count that the buffer could not
// hold is refused before anything is allocated for it.
class VELMARIS_PLY_API PlyParser : public PlyParserTypes {
public:
    // Parses [data, data + size) into out, replacing what it held. On a
    // failure out holds what was read so far and means nothing.
    static Status parse(const char* data, std::size_t size, PlyData& out);
    // The same, the body parsed by several threads over disjoint pieces
    // when it is long enough and of the common form (a word per value,
    // triangles, skipped elements only after the others): the same values,
    // status and log line as one thread gives for every input.
    static Status parse(const char* data, std::size_t size, PlyData& out, const Options& options);

    // The log line of a status: "[ERROR] Could not load Ply. ..."; empty for OK.
    static const char* message(Status status);
};

} // namespace ply
} // namespace velmaris
