#pragma once

// A PNG of many pixels that takes little room on disk: one grey level,
// written row by row through zlib, so that neither the test nor the file
// holds the decoded image.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace velmaris {
namespace testing {

namespace detail {

inline void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

inline void writeChunk(std::ofstream& file, const char* type, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    putBigEndian(chunk, static_cast<std::uint32_t>(crc));
    file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
}

} // namespace detail

// An 8-bit grey PNG of width x height pixels of the given level; false when
// it could not be written.
inline bool writeLargeGreyPng(const std::string& path, std::uint32_t width, std::uint32_t height, unsigned char level)
{
    std::ofstream file(path, std::ios::binary);
    if (!file)
        return false;
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file.write(reinterpret_cast<const char*>(signature), sizeof signature);
    std::vector<unsigned char> header;
    detail::putBigEndian(header, width);
    detail::putBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // depth 8, grey, deflate, no filter, no interlace
    detail::writeChunk(file, "IHDR", header);

    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    std::vector<unsigned char> row(width + 1, level);
    row[0] = 0; // filter type none
    std::vector<unsigned char> compressed;
    std::vector<unsigned char> buffer(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    detail::writeChunk(file, "IDAT", compressed);
    detail::writeChunk(file, "IEND", {});
    return static_cast<bool>(file);
}

} // namespace testing
} // namespace velmaris
