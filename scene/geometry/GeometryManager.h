#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/event/EventBase.h"
#include "core/logger/Logger.h"
#include "scene/Export.h"
#include "scene/geometry/IGeometry.h"

namespace velmaris {
namespace scene {

class Controller;

// The registry of a scene's geometries by identifier. Takes no lock: callers
// serialise with the scene lock where the scene thread may run.
class VELMARIS_SCENE_API GeometryManager : public core::event::EventBase {
public:
    explicit GeometryManager(
        boost::shared_ptr<core::event::EventManager> eventManager = boost::shared_ptr<core::event::EventManager>());
    ~GeometryManager() override;

    // false for an empty pointer or an identifier already registered.
    bool addGeometry(boost::shared_ptr<IGeometry> geometry);
    boost::shared_ptr<IGeometry> getGeometry(const std::string& id) const;
    // INVALID when the identifier is not registered.
    IGeometry::Type getGeometryType(const std::string& id) const;
    // Appends, in identifier order, without clearing out.
    void getGeometries(std::vector<boost::shared_ptr<IGeometry>>& out) const;
    std::vector<std::string> getIDs() const;
    unsigned int getCount() const;
    void print() const;

    // Both raise "GeometryTopologyUpdate" with the identifier; an unknown
    // identifier does nothing.
    void recalculateVertexNormals(const std::string& id);
    void subDivideGeometry(const std::string& id, boost::shared_ptr<Controller> controller);

    // Adds the other manager's geometries. A free identifier keeps the same
    // geometry object (both managers then hold it); a repeated one is dropped
    // when dropRepeated is set, else a clone is added under the identifier
    // followed by "__renamed__" (repeated until free). Returns the renamed
    // identifiers: incoming identifier -> identifier here.
    std::map<std::string, std::string> mergeGeometries(boost::shared_ptr<GeometryManager> other, bool dropRepeated);

protected:
    std::map<std::string, boost::shared_ptr<IGeometry>> geometries;
    core::logger::Logger logger;
};

} // namespace scene
} // namespace velmaris
