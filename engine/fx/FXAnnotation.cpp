/*
 * Moves the constructor's arguments into place and returns the first value as a copy.
 */
#include "engine/fx/FXAnnotation.h"

namespace velmaris {
namespace engine {
namespace fx {

FXAnnotation::FXAnnotation(std::string name_, std::string type_, std::vector<boost::any> values_)
    : name(std::move(name_)), type(std::move(type_)), values(std::move(values_))
{
}

boost::any FXAnnotation::getFirstValue() const
{
    // front() on an empty vector is undefined, hence the test.
    return values.empty() ? boost::any() : values.front();
}

} // namespace fx
} // namespace engine
} // namespace velmaris
