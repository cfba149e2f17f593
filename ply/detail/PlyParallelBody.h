#pragma once

#include "ply/PlyData.h"
#include "ply/PlyParserTypes.h"
#include "ply/detail/PlyLexer.h"

namespace velmaris {
namespace ply {
namespace detail {

// Reads the body after the header read by `in` on several threads when it
// has the simple form (one word per value, triangles only, skipped elements
// only after the others), setting status as one thread reading it would.
// false, with nothing decided and out to be read again from its header
// tables, when it does not or a value in it is not read as one thread
// reading it all would read it.
bool readBodyInParallel(Cursor& in, PlyData& out, const PlyParserTypes::Options& options, PlyParserTypes::Status& status);

} // namespace detail
} // namespace ply
} // namespace velmaris
