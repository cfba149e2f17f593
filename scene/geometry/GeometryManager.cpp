/*
 * Keeps geometries in an ordered map and passes edits on to them, raising a topology event once
 * the edit is done. Lookups go by the key stored at registration, and entries are dereferenced
 * without a check because both ways in, addGeometry and mergeGeometries, leave out empty pointers.
 * Merging plans its additions first and touches the map last.
 */
#include "scene/geometry/GeometryManager.h"

#include <set>
#include <utility>

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriterFactory.h"
#include "scene/Events.h"

namespace velmaris {
namespace scene {

GeometryManager::GeometryManager(boost::shared_ptr<core::event::EventManager> eventManager)
    : core::event::EventBase(std::move(eventManager))
{
    boost::shared_ptr<core::logger::FileWriter> writer =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("GeometryManager.log");
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);
}

GeometryManager::~GeometryManager()
{
    // Runs while the map and the logger still exist, since members are destroyed only after this
    // body.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
}

bool GeometryManager::addGeometry(boost::shared_ptr<IGeometry> geometry)
{
    if (!geometry)
        return false;
    // The key is a copy of the identifier at this moment; a later setID on the geometry does not
    // move its entry. On a repeat, emplace leaves the present entry in place and yields false.
    return geometries.emplace(geometry->getID(), geometry).second;
}

boost::shared_ptr<IGeometry> GeometryManager::getGeometry(const std::string& id) const
{
    auto it = geometries.find(id);
    return it == geometries.end() ? boost::shared_ptr<IGeometry>() : it->second;
}

IGeometry::Type GeometryManager::getGeometryType(const std::string& id) const
{
    auto it = geometries.find(id);
    return it == geometries.end() ? IGeometry::INVALID : it->second->getType();
}

void GeometryManager::getGeometries(std::vector<boost::shared_ptr<IGeometry>>& out) const
{
    out.reserve(out.size() + geometries.size());
    for (const auto& entry : geometries)
        out.push_back(entry.second);
}

std::vector<std::string> GeometryManager::getIDs() const
{
    std::vector<std::string> ids;
    ids.reserve(geometries.size());
    for (const auto& entry : geometries)
        ids.push_back(entry.first);
    return ids;
}

unsigned int GeometryManager::getCount() const
{
    return static_cast<unsigned int>(geometries.size());
}

void GeometryManager::print() const
{
    for (const auto& entry : geometries)
        entry.second->print();
}

void GeometryManager::recalculateVertexNormals(const std::string& id)
{
    boost::shared_ptr<IGeometry> geometry = getGeometry(id);
    if (!geometry)
        return;
    // The change precedes the event, so a listener that reads the geometry finds the new normals.
    geometry->recalculateVertexNormals();
    triggerEvent(events::kGeometryTopologyUpdate, id);
}

void GeometryManager::subDivideGeometry(const std::string& id, boost::shared_ptr<Controller> controller)
{
    boost::shared_ptr<IGeometry> geometry = getGeometry(id);
    if (!geometry)
        return;
    geometry->subDivide(controller);
    triggerEvent(events::kGeometryTopologyUpdate, id);
}

std::map<std::string, std::string> GeometryManager::mergeGeometries(boost::shared_ptr<GeometryManager> other,
                                                                    bool dropRepeated)
{
    std::map<std::string, std::string> renamed;
    if (!other)
        return renamed;

    // A new identifier must be free here and among the incoming ones, so that
    // no addition ever collides with another and gets lost.
    std::set<std::string> taken;
    for (const auto& entry : geometries)
        taken.insert(entry.first);
    for (const auto& entry : other->geometries)
        taken.insert(entry.first);

    // Collected first and inserted after the walk: other may be this manager.
    std::vector<std::pair<std::string, boost::shared_ptr<IGeometry>>> additions;
    for (const auto& entry : other->geometries) {
        const std::string& id = entry.first;
        if (!entry.second)
            continue;
        // When other is this manager, each entry counts as repeated: with dropRepeated nothing
        // changes, without it a renamed clone is added for each entry that can be cloned.
        if (geometries.find(id) == geometries.end()) {
            additions.emplace_back(id, entry.second);
        } else if (dropRepeated) {
            logger << "[INFO] Found repeated geometry ID and discarded new one: " + id;
        } else {
            // The name is tested against both sides: if both hold "box" and only the other holds
            // "box__renamed__", the clone becomes "box__renamed____renamed__" and the incoming
            // "box__renamed__" keeps its name.
            std::string newID = id + "__renamed__";
            while (taken.count(newID) != 0)
                newID += "__renamed__";
            boost::shared_ptr<IGeometry> copy = entry.second->clone();
            if (!copy)
                continue;
            // The clone is renamed, not the source, so the other manager's object keeps its
            // identifier.
            copy->setID(newID);
            taken.insert(newID);
            additions.emplace_back(newID, copy);
            renamed[id] = newID;
            logger << "[INFO] Found repeated geometry ID. Renamed geometry " + id + " to " + newID;
        }
    }
    // Each key is known to be free by now, so no emplace is turned away; the moved-from pointers
    // still count in the total logged below.
    for (auto& addition : additions)
        geometries.emplace(addition.first, std::move(addition.second));
    logger << "[INFO] Added " + std::to_string(additions.size()) + " new geometries";
    return renamed;
}

} // namespace scene
} // namespace velmaris
