#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/IGeometry.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace scene {

// A geometry placed on a node, with materials bound to the symbols its
// primitives name.
class VELMARIS_SCENE_API InstanceGeometry {
public:
    // The symbol an instance made from a single material binds it to.
    static const char* const DEFAULT_SYMBOL; // "velmaris_material"

    InstanceGeometry(boost::shared_ptr<IGeometry> geometry,
                     std::map<std::string, boost::shared_ptr<Material>> materialMap);
    InstanceGeometry(boost::shared_ptr<IGeometry> geometry, boost::shared_ptr<Material> material);
    virtual ~InstanceGeometry() = default;

    boost::shared_ptr<IGeometry> getGeometry() const { return geometry; }
    boost::shared_ptr<Material> getMaterial(const std::string& symbol) const;
    // Editing the map through this reference does not rebuild the list.
    std::map<std::string, boost::shared_ptr<Material>>& getMaterialMap() { return materialMap; }
    // The materials of the map in ascending symbol order.
    const std::vector<boost::shared_ptr<Material>>& getMaterialList() const { return materialList; }
    // Replaces the material of a bound symbol; unknown symbols and empty
    // materials are ignored.
    void setMaterial(const std::string& symbol, boost::shared_ptr<Material> material);

    std::string toString() const;

protected:
    void assembleMaterialsList();

private:
    boost::shared_ptr<IGeometry> geometry;
    std::map<std::string, boost::shared_ptr<Material>> materialMap;
    std::vector<boost::shared_ptr<Material>> materialList;
};

} // namespace scene
} // namespace velmaris
