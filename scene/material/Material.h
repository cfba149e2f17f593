#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/material/MaterialParameter.h"

namespace velmaris {
namespace scene {

// An effect applied with named parameter values.
class VELMARIS_SCENE_API Material {
public:
    Material(std::string materialID, std::string effectID);
    virtual ~Material() = default;

    std::string getMaterialID() const { return materialID; }
    std::string getEffectID() const { return effectID; }
    std::string getTechnique() const { return technique; }
    // An empty argument keeps the old value.
    void setMaterialID(std::string id);
    void setEffectID(std::string id);
    // Any value, also an empty one.
    void setTechnique(std::string name) { technique = std::move(name); }

    // Inserts at the front: index 0 is the parameter added last. An empty
    // pointer is ignored.
    void addMaterialParameter(boost::shared_ptr<MaterialParameter> parameter);
    int getParametersCount() const { return static_cast<int>(parameters.size()); }
    boost::shared_ptr<MaterialParameter> getParameterAt(unsigned int index) const;
    // The first match from index 0, so the one added last.
    boost::shared_ptr<MaterialParameter> getParameterByName(const std::string& name) const;
    std::vector<boost::shared_ptr<MaterialParameter>> getMaterialParameters() const { return parameters; }
    void setMaterialParameters(std::vector<boost::shared_ptr<MaterialParameter>> list);

    // Same ids, empty technique, the same (shared) parameter objects.
    Material clone() const;
    // "Material ID: <id>, Effect ID: <effect>" then " Param <i>: <name>, <type>, <value>"
    // per parameter; every line ends with a line feed.
    std::string toString() const;

private:
    std::string materialID;
    std::string effectID;
    std::string technique;
    std::vector<boost::shared_ptr<MaterialParameter>> parameters;
};

} // namespace scene
} // namespace velmaris
