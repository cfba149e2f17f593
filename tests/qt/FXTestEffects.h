#pragma once

// Engine effects and materials for the widget tests, described as data.

#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/fx/FXAnnotation.h"
#include "engine/fx/FXEffect.h"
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

inline engine::fx::FXEffectDescription describe(const Effect& effect)
{
    engine::fx::FXEffectDescription description;
    description.techniques = effect.techniques;
    for (const Parameter& p : effect.parameters) {
        engine::fx::FXParameterDeclaration declaration;
        declaration.name = p.name;
        declaration.type = p.type;
        for (const Annotation& a : p.annotations)
            declaration.annotations.push_back(boost::make_shared<engine::fx::FXAnnotation>(
                a.name, a.value.type() == typeid(float) ? "float" : "string", std::vector<boost::any>{a.value}));
        declaration.values = p.values;
        description.parameters.push_back(declaration);
    }
    return description;
}

// The material `materialID` of the effect, held by the manager.
inline boost::shared_ptr<engine::fx::FXMaterial> addMaterial(engine::fx::FXManager& manager,
                                                             const std::string& materialID, const Effect& effect,
                                                             const std::string& path)
{
    const boost::shared_ptr<engine::fx::FXEffect> loaded =
        manager.addEffect(boost::make_shared<scene::Effect>(effect.id, path, effect.id));
    loaded->setLoaded(path, "// " + effect.id, describe(effect), true);
    return manager.addMaterial(boost::make_shared<scene::Material>(materialID, effect.id));
}

// The effect of the material changes to `effect` (same id); the material's
// parameters follow it.
inline void reload(engine::fx::FXManager&, const boost::shared_ptr<engine::fx::FXMaterial>& material,
                   const Effect& effect)
{
    material->getFXEffect()->setLoaded(material->getFXEffect()->getResolvedFileName(), "// " + effect.id,
                                       describe(effect), true);
    material->rebuildParameters();
}

} // namespace fx
} // namespace testing
} // namespace velmaris
