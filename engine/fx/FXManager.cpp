#include "engine/fx/FXManager.h"

#include "engine/fx/FXParser.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace engine {
namespace fx {

FXManager::FXManager()
{
    defaultEffect.reset(new FXEffect("defaultEffect", "default.cgfx"));
    load(*defaultEffect);
}

void FXManager::addSearchPath(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex);
    searchPaths.push_back(folder);
}

std::vector<std::string> FXManager::getSearchPaths() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return searchPaths;
}

void FXManager::load(FXEffect&) const {}

boost::shared_ptr<FXEffect> FXManager::addEffect(boost::shared_ptr<scene::Effect> effect)
{
    if (!effect)
        return boost::shared_ptr<FXEffect>();
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = effects.find(effect->getID());
        if (found != effects.end())
            return found->second;
    }
    boost::shared_ptr<FXEffect> loaded(new FXEffect(effect->getID(), effect->getFilename()));
    load(*loaded);
    std::lock_guard<std::mutex> lock(mutex);
    return effects.emplace(loaded->getID(), loaded).first->second;
}

boost::shared_ptr<FXMaterial> FXManager::addMaterial(boost::shared_ptr<scene::Material> material)
{
    if (!material)
        return boost::shared_ptr<FXMaterial>();
    std::lock_guard<std::mutex> lock(mutex);
    auto found = materials.find(material->getMaterialID());
    if (found != materials.end())
        return found->second;
    auto effect = effects.find(material->getEffectID());
    boost::shared_ptr<FXMaterial> made(
        new FXMaterial(material->getMaterialID(), effect != effects.end() ? effect->second : defaultEffect));
    return materials.emplace(made->getID(), made).first->second;
}

boost::shared_ptr<FXSceneEffect> FXManager::addSceneEffectInstance(boost::shared_ptr<scene::Material> material)
{
    auto made = addMaterial(material);
    if (!made)
        return boost::shared_ptr<FXSceneEffect>();
    return boost::shared_ptr<FXSceneEffect>(new FXSceneEffect(made));
}

boost::shared_ptr<FXEffect> FXManager::getFXEffect(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = effects.find(id);
    return found != effects.end() ? found->second : boost::shared_ptr<FXEffect>();
}

boost::shared_ptr<FXMaterial> FXManager::getFXMaterial(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = materials.find(id);
    return found != materials.end() ? found->second : boost::shared_ptr<FXMaterial>();
}

std::vector<std::string> FXManager::getFXMaterialIDs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> ids;
    for (const auto& entry : materials)
        ids.push_back(entry.first);
    return ids;
}

boost::shared_ptr<FXEffect> FXManager::getDefaultEffect() const
{
    return defaultEffect;
}

bool FXManager::reloadEffect(boost::shared_ptr<FXEffect> effect)
{
    (void)effect;
    return false;
}

void FXManager::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    std::lock_guard<std::mutex> lock(mutex);
    eventManager = std::move(manager);
}

} // namespace fx
} // namespace engine
} // namespace velmaris
