#pragma once

#include <string>
#include <vector>

#include <boost/any.hpp>

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace fx {

// One annotation of an effect parameter or of the effect itself, such as
// UIName = "Colour" or UIMin = 0. Values are float or std::string.
class VELMARIS_ENGINE_API FXAnnotation {
public:
    FXAnnotation(std::string name, std::string type, std::vector<boost::any> values);

    std::string getName() const { return name; }
    // The declared type as written ("string", "float", ...).
    std::string getType() const { return type; }
    const std::vector<boost::any>& getValues() const { return values; }
    // The first value, or an empty any when there is none.
    boost::any getFirstValue() const;

private:
    std::string name;
    std::string type;
    std::vector<boost::any> values;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
