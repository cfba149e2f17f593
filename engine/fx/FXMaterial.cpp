/*
 * Builds a material's parameter list from its effect's declarations and passes the notifier it was
 * given to each parameter, so technique and value changes are reported through the same object.
 * The constructor and rebuildParameters() fill that list, and the lookups by index and by name
 * read it. The list follows a change of the effect's declarations only when rebuildParameters() is
 * called.
 */
#include "engine/fx/FXMaterial.h"

namespace velmaris {
namespace engine {
namespace fx {

FXMaterial::FXMaterial(std::string id_, boost::shared_ptr<FXEffect> effect_,
    std::shared_ptr<const FXChangeNotifier> notifier_)
    : id(std::move(id_)), effect(std::move(effect_)), notifier(std::move(notifier_))
{
    rebuildParameters();
}

boost::shared_ptr<FXMaterialParameter> FXMaterial::getParameterAt(unsigned int index) const
{
    return index < parameters.size() ? parameters[index] : boost::shared_ptr<FXMaterialParameter>();
}

boost::shared_ptr<FXMaterialParameter> FXMaterial::getParameterByName(const std::string& name) const
{
    for (const auto& parameter : parameters)
        if (parameter->getParameterName() == name)
            return parameter;
    return boost::shared_ptr<FXMaterialParameter>();
}

void FXMaterial::setTechnique(unsigned int index)
{
    if (effect && index < effect->getTechniqueCount()) {
        technique = index;
        if (notifier)
            notifier->notify();
    }
}

void FXMaterial::rebuildParameters()
{
    std::vector<boost::shared_ptr<FXMaterialParameter>> rebuilt;
    if (effect) {
        for (const FXParameterDeclaration& declaration : effect->getParameterDeclarations()) {
            std::vector<boost::any> values = declaration.values;
            // This searches the list still in place, so the old parameters must stay there until
            // the loop ends. A float3 redeclared as float4 fails the type test and takes the
            // declared values.
            const auto old = getParameterByName(declaration.name);
            if (old && old->getParameterType() == declaration.type)
                values = old->getParameterValues();
            boost::shared_ptr<FXMaterialParameter> parameter(new FXMaterialParameter(
                declaration.name, declaration.type, declaration.semantic, declaration.annotations, values));
            parameter->setChangeNotifier(notifier);
            rebuilt.push_back(parameter);
        }
        // With technique 2 selected and only two techniques left, the selection falls back to 0.
        if (technique >= effect->getTechniqueCount())
            technique = 0;
    }
    parameters = std::move(rebuilt);
}

} // namespace fx
} // namespace engine
} // namespace velmaris
