/*
 * Reports every parse and every file read as failed with the same error text, after resetting the
 * caller's description or clearing the caller's text.
 */
#include "engine/fx/FXParser.h"

namespace velmaris {
namespace engine {
namespace fx {

bool FXParser::parse(const std::string&, FXEffectDescription& out, std::string& error)
{
    out = FXEffectDescription();
    error = "not implemented";
    return false;
}

bool FXParser::readFile(const std::string&, std::string& text, std::string& error)
{
    text.clear();
    error = "not implemented";
    return false;
}

const std::string& FXParser::defaultEffectCode()
{
    static const std::string code;
    return code;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
