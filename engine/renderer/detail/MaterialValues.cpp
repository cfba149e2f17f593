/*
 * Looks up material parameters by lower-cased semantic or name and unpacks their boost::any values
 * into floats or text. findParameter gives a null pointer when nothing matches, and both readers
 * accept one, so a lookup can be passed straight to a read.
 */
#include "engine/renderer/detail/MaterialValues.h"

#include <algorithm>
#include <cctype>

namespace velmaris {
namespace engine {
namespace renderer {

std::string lower(std::string text)
{
    // Taking unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
    // which is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

boost::shared_ptr<fx::FXMaterialParameter> findParameter(const fx::FXMaterial& material,
    const char* const* semanticsBegin, const char* const* semanticsEnd, const char* const* namesBegin,
    const char* const* namesEnd)
{
    // Semantics get a full pass before names do, so a semantic match on the last parameter beats a
    // name match on the first.
    const unsigned int n = material.getParameterCount();
    for (unsigned int i = 0; i < n; ++i) {
        auto parameter = material.getParameterAt(i);
        const std::string semantic = lower(parameter->getParameterSemantic());
        for (const char* const* s = semanticsBegin; s != semanticsEnd; ++s)
            if (!semantic.empty() && semantic == *s)
                return parameter;
    }
    for (unsigned int i = 0; i < n; ++i) {
        auto parameter = material.getParameterAt(i);
        const std::string name = lower(parameter->getParameterName());
        for (const char* const* s = namesBegin; s != namesEnd; ++s)
            if (name == *s)
                return parameter;
    }
    return boost::shared_ptr<fx::FXMaterialParameter>();
}

bool readFloats(const boost::shared_ptr<fx::FXMaterialParameter>& parameter, float* out, int size)
{
    if (!parameter)
        return false;
    const auto values = parameter->getParameterValues();
    int k = 0;
    for (const auto& value : values) {
        if (k >= size)
            break;
        // Floats already written stay in `out`, and slots past the last value are untouched: three
        // floats read into four leave the fourth at the caller's default.
        if (value.type() != typeid(float))
            return false;
        out[k++] = boost::any_cast<float>(value);
    }
    return k > 0;
}

std::string readText(const boost::shared_ptr<fx::FXMaterialParameter>& parameter)
{
    if (!parameter)
        return std::string();
    const auto values = parameter->getParameterValues();
    if (values.empty() || values.front().type() != typeid(std::string))
        return std::string();
    return boost::any_cast<std::string>(values.front());
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
