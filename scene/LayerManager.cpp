/*
 * Maps layer names to numbers and merges the layers of another manager into its own. New numbers
 * come from one rising counter, so a number names one layer. A merge returns the renumbering that
 * the caller needs to translate layer numbers coming from the other manager.
 */
#include "scene/LayerManager.h"

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriterFactory.h"

namespace velmaris {
namespace scene {

namespace {
// The order fixes the numbers, since the constructor adds them from 0 up. Node::setVisible relies
// on "hidden" being 0, so new entries belong at the end.
const char* const kDefaultLayers[] = {"hidden", "visible", "selected", "cast_shadow", "transparent", "post_render"};

bool isDefaultLayer(const std::string& name)
{
    for (const char* layer : kDefaultLayers)
        if (name == layer)
            return true;
    return false;
}
} // namespace

LayerManager::LayerManager() : nextID(0)
{
    boost::shared_ptr<core::logger::FileWriter> writer =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("SceneManager.log");
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);

    for (const char* name : kDefaultLayers)
        addLayer(name);
}

int LayerManager::addLayer(const std::string& name)
{
    auto found = layers.find(name);
    if (found != layers.end())
        return found->second;
    const int id = nextID++;
    layers.emplace(name, id);
    return id;
}

int LayerManager::getLayerID(const std::string& name)
{
    return addLayer(name);
}

std::string LayerManager::getLayerName(int id) const
{
    // The map is keyed by name, so this is a linear search; numbers are unique, so the first match
    // is the only one.
    for (const auto& entry : layers)
        if (entry.second == id)
            return entry.first;
    return std::string();
}

std::map<int, int> LayerManager::mergeLayers(boost::shared_ptr<LayerManager> other, bool useExisting)
{
    std::map<int, int> renumbered;
    if (!other)
        return renumbered;
    // A copy: other may be this manager.
    const std::map<std::string, int> incoming = other->layers;
    for (const auto& entry : incoming) {
        const std::string& name = entry.first;
        const int theirs = entry.second;
        auto found = layers.find(name);
        if (found == layers.end()) {
            const int ours = nextID++;
            layers.emplace(name, ours);
            // Layers that keep their number are left out, so a number missing from the result
            // stays as it is.
            if (ours != theirs)
                renumbered[theirs] = ours;
            logger << "[INFO] Added new layer " + name + " with ID: " + std::to_string(ours);
        } else if (useExisting || isDefaultLayer(name)) {
            // The default layers carry meaning (hidden, shadow, transparency,
            // post-render): a renamed copy would silently drop it.
            logger << "[INFO] Found repeated Layer ID: " + name + " and discarded it.";
            if (found->second != theirs)
                renumbered[theirs] = found->second;
        } else {
            std::string newName = name + "__renamed__";
            // Names still to come from the other manager are avoided too, or a later entry would
            // collide with the copy made here. With "trees" as 6 on both sides and 7 as the next
            // number, "trees__renamed__" becomes 7 and the result holds 6 -> 7.
            while (layers.count(newName) != 0 || incoming.count(newName) != 0)
                newName += "__renamed__";
            renumbered[theirs] = addLayer(newName);
            logger << "[INFO] Found repeated Layer ID. Renamed " + name + " to " + newName;
        }
    }
    return renumbered;
}

} // namespace scene
} // namespace velmaris
