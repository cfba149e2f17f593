#pragma once

#include <initializer_list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/fx/FXMaterial.h"
#include "engine/fx/FXMaterialParameter.h"

namespace velmaris {
namespace engine {
namespace renderer {

std::string lower(std::string text);

// A material parameter known by one of its semantics, else one of its names
// (both lower case, compared without regard to case).
boost::shared_ptr<fx::FXMaterialParameter> findParameter(const fx::FXMaterial& material,
    const char* const* semanticsBegin, const char* const* semanticsEnd, const char* const* namesBegin,
    const char* const* namesEnd);

inline boost::shared_ptr<fx::FXMaterialParameter> findParameter(const fx::FXMaterial& material,
    std::initializer_list<const char*> semantics, std::initializer_list<const char*> names)
{
    return findParameter(material, semantics.begin(), semantics.end(), names.begin(), names.end());
}

// The parameter's floats into `out` (up to its size); false when none.
bool readFloats(const boost::shared_ptr<fx::FXMaterialParameter>& parameter, float* out, int size);

// The parameter's first value as text; empty when it has none.
std::string readText(const boost::shared_ptr<fx::FXMaterialParameter>& parameter);

} // namespace renderer
} // namespace engine
} // namespace velmaris
