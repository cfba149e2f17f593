/*
 * Binds materials to symbols in a map and mirrors the map's values in a list, which the
 * constructors and setMaterial rebuild.
 */
#include "scene/InstanceGeometry.h"

namespace velmaris {
namespace scene {

const char* const InstanceGeometry::DEFAULT_SYMBOL = "velmaris_material";

InstanceGeometry::InstanceGeometry(boost::shared_ptr<IGeometry> geometry,
                                   std::map<std::string, boost::shared_ptr<Material>> materialMap)
    : geometry(std::move(geometry)), materialMap(std::move(materialMap))
{
    assembleMaterialsList();
}

InstanceGeometry::InstanceGeometry(boost::shared_ptr<IGeometry> geometry, boost::shared_ptr<Material> material)
    : geometry(std::move(geometry))
{
    // An empty material is stored as well, so the symbol counts as bound and setMaterial can fill
    // it later.
    materialMap[DEFAULT_SYMBOL] = std::move(material);
    assembleMaterialsList();
}

boost::shared_ptr<Material> InstanceGeometry::getMaterial(const std::string& symbol) const
{
    auto it = materialMap.find(symbol);
    return it == materialMap.end() ? boost::shared_ptr<Material>() : it->second;
}

void InstanceGeometry::setMaterial(const std::string& symbol, boost::shared_ptr<Material> material)
{
    if (!material)
        return;
    auto it = materialMap.find(symbol);
    // The symbols are fixed by the constructor or by edits through getMaterialMap; this call adds
    // none.
    if (it != materialMap.end())
        it->second = std::move(material);
    assembleMaterialsList();
}

void InstanceGeometry::assembleMaterialsList()
{
    // Rebuilt from scratch, so the list keeps one entry per symbol: a material bound to two
    // symbols appears twice.
    materialList.clear();
    materialList.reserve(materialMap.size());
    for (const auto& entry : materialMap)
        materialList.push_back(entry.second);
}

std::string InstanceGeometry::toString() const
{
    return "Instance Geometry for Geometry with ID: " + (geometry ? geometry->getID() : std::string()) + "\n";
}

} // namespace scene
} // namespace velmaris
