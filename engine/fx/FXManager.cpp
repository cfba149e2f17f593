/*
 * Keeps effects and materials by id and makes them from scene objects. addEffect() reads the file
 * through load(), addMaterial() ties a material to an effect already held, and reloadEffect() runs
 * load() on the same object before rebuilding its materials. Effects need adding before the
 * materials that name them, because a material is bound when created and later calls return it as
 * it is. Files are read and events raised without holding the mutex.
 */
#include "engine/fx/FXManager.h"

#include <sys/stat.h>

#include "core/io/RegularFile.h"
#include "engine/detail/EngineLog.h"
#include "engine/fx/detail/FXParser.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace engine {
namespace fx {

FXManager::FXManager()
{
    defaultEffect.reset(new FXEffect("defaultEffect", "default.cgfx"));
    // No search path exists yet, so only the name as given is tried before the built-in default.
    load(*defaultEffect);
    effects.emplace(defaultEffect->getID(), defaultEffect);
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

namespace {

bool isRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file passes.
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string baseName(const std::string& path)
{
    // Accepts both separators, so "C:\fx\a.cgfx" gives "a.cgfx".
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Reads and parses outside the manager's mutex (file I/O); the search paths
// are copied first.
void FXManager::load(FXEffect& effect) const
{
    const std::string name = effect.getFileName();
    std::vector<std::string> candidates;
    if (!name.empty()) {
        // With the search path "/fx", "sub/a.cgfx" is tried as given, then as "/fx/sub/a.cgfx",
        // then as "/fx/a.cgfx". An absolute name skips the middle form.
        candidates.push_back(name);
        const bool relative = name[0] != '/';
        // getSearchPaths() locks the mutex, so load() must not be called with it held.
        for (const std::string& folder : getSearchPaths()) {
            if (relative)
                candidates.push_back(folder + "/" + name);
            candidates.push_back(folder + "/" + baseName(name));
        }
    }
    std::string resolved;
    // The first name found that is not a regular file, and what it is.
    std::string refused, refusedKind;
    for (const std::string& candidate : candidates) {
        if (isRegularFile(candidate)) {
            resolved = candidate;
            break;
        }
        // A refused candidate does not end the search; it is remembered only for the log line.
        if (refused.empty()) {
            refusedKind = core::io::nonRegularKind(candidate);
            if (!refusedKind.empty())
                refused = candidate;
        }
    }
    const std::string why =
        refused.empty() ? std::string() : ": \"" + refused + "\" is " + refusedKind + ", not a regular file";

    std::string code, error;
    if (resolved.empty()) {
        // Decided by the base name, so any effect naming a default.cgfx in whatever folder gets
        // the built-in code. Its resolved name then stays empty although the effect can be valid.
        if (baseName(name) == "default.cgfx") {
            // The default effect works without its file.
            if (!refused.empty())
                logEngine("Effect ", effect.getID(), why, "; the built-in default is used");
            code = FXParser::defaultEffectCode();
        } else {
            if (refused.empty())
                logEngine("Effect ", effect.getID(), ": file \"", name, "\" not found");
            else
                logEngine("Effect ", effect.getID(), ": file \"", name, "\" refused", why);
            // A failed load still replaces the earlier results and takes a new stamp, so nothing
            // from the previous file remains.
            effect.setLoaded(std::string(), std::string(), FXEffectDescription(), false);
            return;
        }
    } else if (!FXParser::readFile(resolved, code, error)) {
        logEngine("Effect ", effect.getID(), ": cannot read \"", resolved, "\": ", error);
        effect.setLoaded(resolved, std::string(), FXEffectDescription(), false);
        return;
    }
    // Only logged; the parser still decides whether the effect is valid.
    if (FXParser::isEmpty(code))
        logEngine("Effect ", effect.getID(), ": \"", resolved, "\" is empty: the effect has no parameters or techniques");
    FXEffectDescription description;
    if (!FXParser::parse(code, description, error)) {
        logEngine("Effect ", effect.getID(), ": \"", (resolved.empty() ? name : resolved), "\" ", error);
        // The source text is kept although it did not parse, so getEffectCode() can still show it.
        effect.setLoaded(resolved, code, FXEffectDescription(), false);
        return;
    }
    effect.setLoaded(resolved, code, std::move(description), true);
}

boost::shared_ptr<FXEffect> FXManager::addEffect(boost::shared_ptr<scene::Effect> effect)
{
    if (!effect)
        return boost::shared_ptr<FXEffect>();
    {
        // The lock ends with this block, before load() reads the file.
        std::lock_guard<std::mutex> lock(mutex);
        auto found = effects.find(effect->getID());
        if (found != effects.end())
            return found->second;
    }
    boost::shared_ptr<FXEffect> loaded(new FXEffect(effect->getID(), effect->getFilename()));
    load(*loaded);
    std::lock_guard<std::mutex> lock(mutex);
    // If another thread added the same id during the load, emplace keeps that entry. It is
    // returned and the copy loaded here is dropped, so all callers share one effect.
    return effects.emplace(loaded->getID(), loaded).first->second;
}

boost::shared_ptr<FXMaterial> FXManager::addMaterial(boost::shared_ptr<scene::Material> material)
{
    if (!material)
        return boost::shared_ptr<FXMaterial>();
    // Held to the end, since no file is read here: lookup and insertion form one step, and an id
    // is never built twice.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = materials.find(material->getMaterialID());
    if (found != materials.end())
        return found->second;
    auto effect = effects.find(material->getEffectID());
    boost::shared_ptr<FXMaterial> made(
        new FXMaterial(material->getMaterialID(), effect != effects.end() ? effect->second : defaultEffect, notifier));
    // The scene's values, where they fit the effect's parameters.
    for (const auto& sceneParameter : material->getMaterialParameters()) {
        if (!sceneParameter)
            continue;
        if (auto parameter = made->getParameterByName(sceneParameter->getName()))
            parameter->setParameterValue(sceneParameter->getValue());
    }
    return materials.emplace(made->getID(), made).first->second;
}

boost::shared_ptr<FXSceneEffect> FXManager::addSceneEffectInstance(boost::shared_ptr<scene::Material> material)
{
    auto made = addMaterial(material);
    if (!made)
        return boost::shared_ptr<FXSceneEffect>();
    // Each call makes a new scene effect, while the material behind it is shared by id.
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
    // The map is ordered, so the ids come out sorted.
    for (const auto& entry : materials)
        ids.push_back(entry.first);
    return ids;
}

boost::shared_ptr<FXEffect> FXManager::getDefaultEffect() const
{
    // Needs no lock: the pointer is set in the constructor and not changed afterwards.
    return defaultEffect;
}

bool FXManager::reloadEffect(boost::shared_ptr<FXEffect> effect)
{
    if (!effect)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = effects.find(effect->getID());
        // Compares the object, not just the id: an effect dropped by clear() is refused even if a
        // new one now has its id.
        const bool held = (found != effects.end() && found->second == effect) || effect == defaultEffect;
        if (!held)
            return false;
    }
    // Must precede rebuildParameters(), which is to see the new declarations.
    load(*effect);
    std::vector<boost::shared_ptr<FXMaterial>> users;
    boost::shared_ptr<core::event::EventManager> events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Collected under the lock but rebuilt after it. The shared pointers keep the materials
        // alive if clear() runs in between.
        for (const auto& entry : materials)
            if (entry.second->getFXEffect() == effect)
                users.push_back(entry.second);
        events = eventManager;
    }
    for (const auto& material : users)
        material->rebuildParameters();
    notifier->notify();
    // Raised without the mutex: a listener may call back into the manager.
    if (events)
        events->triggerEvent("EffectReloaded", effect->getID());
    // True means the effect was held and its load was run again, not that the file parsed;
    // isValid() tells that.
    return true;
}

void FXManager::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    materials.clear();
    effects.clear();
    // The same default object goes back in, so its id stays known and materials made later can
    // fall back on it.
    effects.emplace(defaultEffect->getID(), defaultEffect);
}

void FXManager::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    std::lock_guard<std::mutex> lock(mutex);
    eventManager = std::move(manager);
}

} // namespace fx
} // namespace engine
} // namespace velmaris
