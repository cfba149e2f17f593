#pragma once

#include <cstddef>

namespace velmaris {
namespace ply {

// What a parse reports and how it may run, named through PlyParser
// (PlyParser::Status, PlyParser::OK, PlyParser::Options): apart from it, so
// that the pieces of the parser's body need not know the parser.
struct PlyParserTypes {
    enum Status {
        OK = 0,
        NOT_PLY,               // the first word is not "ply"
        BINARY_FORMAT,         // "format" not followed by "ascii"
        HEADER_NOT_TERMINATED, // the input ends before "end_header"
        BAD_ELEMENT_COUNT,     // an element count that is not a number
        COUNT_TOO_LARGE,       // more values or lines declared than the body could hold
        BODY_TOO_SHORT,        // the body ends before the values the header declares
        BAD_VALUE,             // a body value that is not a number, or out of range
        FACE_INDEX_OUT_OF_RANGE, // negative, or not below the number of vertices read
    };

    struct Options {
        // Threads that may parse the body; 1 reads it on the calling thread.
        unsigned threads = 1;
        // A body shorter than this is read by the calling thread alone.
        std::size_t parallelThreshold = 1 << 20;
        // At most one thread for each this many bytes of the body (two at
        // least); 0 sets no such bound.
        std::size_t bytesPerThread = 512 << 10;
        // Bytes of the body per piece handed to a thread; 0 chooses from the
        // body's size and the thread count.
        std::size_t chunkSize = 0;
    };
};

} // namespace ply
} // namespace velmaris
