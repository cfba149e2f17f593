#include "scene/LayerManager.h"

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriterFactory.h"

namespace velmaris {
namespace scene {

LayerManager::LayerManager() : nextID(0)
{
    boost::shared_ptr<core::logger::FileWriter> writer =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("SceneManager.log");
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);

    for (const char* name : {"hidden", "visible", "selected", "cast_shadow", "transparent", "post_render"})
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
    for (const auto& entry : layers)
        if (entry.second == id)
            return entry.first;
    return std::string();
}

} // namespace scene
} // namespace velmaris
