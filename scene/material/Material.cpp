/*
 * Implements a material's guarded setters, its parameter list and its text dump. Single additions
 * and bulk replacement both drop empty pointers, which is what lets the name lookup and the dump
 * dereference entries without a test.
 */
#include "scene/material/Material.h"

#include <algorithm>

namespace velmaris {
namespace scene {

Material::Material(std::string materialID, std::string effectID)
    : materialID(std::move(materialID)), effectID(std::move(effectID))
{
}

void Material::setMaterialID(std::string id)
{
    if (!id.empty())
        materialID = std::move(id);
}

void Material::setEffectID(std::string id)
{
    if (!id.empty())
        effectID = std::move(id);
}

void Material::addMaterialParameter(boost::shared_ptr<MaterialParameter> parameter)
{
    // Adding a and then b gives the order b, a, so each addition shifts the existing indices up by
    // one.
    if (parameter)
        parameters.insert(parameters.begin(), std::move(parameter));
}

boost::shared_ptr<MaterialParameter> Material::getParameterAt(unsigned int index) const
{
    return index < parameters.size() ? parameters[index] : boost::shared_ptr<MaterialParameter>();
}

boost::shared_ptr<MaterialParameter> Material::getParameterByName(const std::string& name) const
{
    for (const boost::shared_ptr<MaterialParameter>& parameter : parameters)
        if (parameter->getName() == name)
            return parameter;
    return boost::shared_ptr<MaterialParameter>();
}

void Material::setMaterialParameters(std::vector<boost::shared_ptr<MaterialParameter>> list)
{
    // Compacts the kept entries in their given order and then cuts the tail; index 0 is thus the
    // first non-empty entry passed in.
    list.erase(std::remove(list.begin(), list.end(), boost::shared_ptr<MaterialParameter>()), list.end());
    parameters = std::move(list);
}

Material Material::clone() const
{
    Material copy(materialID, effectID);
    // Copies the pointers only: a setValue on a shared parameter shows in both materials, while
    // adding to or replacing one list leaves the other alone.
    copy.parameters = parameters;
    return copy;
}

std::string Material::toString() const
{
    std::string text = "Material ID: " + materialID + ", Effect ID: " + effectID + "\n";
    for (std::size_t i = 0; i < parameters.size(); ++i)
        text += " Param " + std::to_string(i) + ": " + parameters[i]->getName() + ", " + parameters[i]->getType() +
                ", " + parameters[i]->getValue() + "\n";
    return text;
}

} // namespace scene
} // namespace velmaris
