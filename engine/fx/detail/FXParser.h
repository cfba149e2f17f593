#pragma once

#include <cstddef>
#include <string>

#include "engine/fx/FXEffect.h"

namespace velmaris {
namespace engine {
namespace fx {

// Reader of the engine's effect text format (engine/README.md).
class FXParser {
public:
    // Files larger than this are refused.
    static constexpr std::size_t maxFileSize = 1u << 20;

    // Parses text (after a leading UTF-8 byte-order mark); on a syntax
    // error returns false, leaves `out` empty and puts "line N: reason" in
    // `error`, with bytes that are not printable ASCII written as \xNN.
    static bool parse(const std::string& text, FXEffectDescription& out, std::string& error);

    // Whether the text holds nothing but a UTF-8 byte-order mark (which
    // parse skips) or not even that.
    static bool isEmpty(const std::string& text);

    // Reads a regular file of at most maxFileSize bytes (opened non-blocking,
    // checked with fstat). Returns false with a reason in `error`.
    static bool readFile(const std::string& path, std::string& text, std::string& error);

    // The built-in source of "default.cgfx", used when no such file is found.
    static const std::string& defaultEffectCode();
};

} // namespace fx
} // namespace engine
} // namespace velmaris
