#pragma once

// Engine effects and materials for the widget tests, described as data and
// written as effect files that the engine reads.

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/fx/FXManager.h"
#include "engine/fx/FXMaterial.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace testing {
namespace fx {

// A value is a float or a std::string.
struct Annotation {
    std::string name;
    boost::any value;
};

struct Parameter {
    std::string name;
    std::string type;
    std::vector<Annotation> annotations;
    std::vector<boost::any> values;
};

struct Effect {
    std::string id;
    std::vector<std::string> techniques;
    std::vector<Parameter> parameters;
};

// The effect in the engine's effect-file text.
inline std::string effectSource(const Effect& effect)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);
    auto value = [&out](const boost::any& v) {
        if (const float* f = boost::any_cast<float>(&v))
            out << *f;
        else
            out << '"' << boost::any_cast<std::string>(v) << '"';
    };
    for (const Parameter& p : effect.parameters) {
        out << p.type << ' ' << p.name;
        if (!p.annotations.empty()) {
            out << " <";
            for (const Annotation& a : p.annotations) {
                out << (a.value.type() == typeid(float) ? " float " : " string ") << a.name << " = ";
                value(a.value);
                out << ';';
            }
            out << " >";
        }
        if (p.values.size() == 1) {
            out << " = ";
            value(p.values.front());
        } else if (!p.values.empty()) {
            out << " = {";
            for (std::size_t i = 0; i < p.values.size(); ++i) {
                out << (i ? ", " : "");
                value(p.values[i]);
            }
            out << '}';
        }
        out << ";\n";
    }
    for (const std::string& technique : effect.techniques)
        out << "technique " << technique << " { pass p0 { } }\n";
    return out.str();
}

inline void writeEffect(const std::string& path, const Effect& effect)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << effectSource(effect);
}

// The material `materialID` of the effect written to `path`, held by the
// manager.
inline boost::shared_ptr<engine::fx::FXMaterial> addMaterial(engine::fx::FXManager& manager,
                                                             const std::string& materialID, const Effect& effect,
                                                             const std::string& path)
{
    writeEffect(path, effect);
    manager.addEffect(boost::make_shared<scene::Effect>(effect.id, path, effect.id));
    return manager.addMaterial(boost::make_shared<scene::Material>(materialID, effect.id));
}

// The material's effect file now reads as `effect` (same id).
inline void rewrite(const boost::shared_ptr<engine::fx::FXMaterial>& material, const Effect& effect)
{
    writeEffect(material->getFXEffect()->getFileName(), effect);
}

// Rewrites the file and has the manager read it again; its materials'
// parameters follow.
inline void reload(engine::fx::FXManager& manager, const boost::shared_ptr<engine::fx::FXMaterial>& material,
                   const Effect& effect)
{
    rewrite(material, effect);
    manager.reloadEffect(material->getFXEffect());
}

} // namespace fx
} // namespace testing
} // namespace velmaris
