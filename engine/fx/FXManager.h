#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/event/EventManager.h"
#include "engine/Export.h"
#include "engine/fx/FXChangeNotifier.h"
#include "engine/fx/FXEffect.h"
#include "engine/fx/FXMaterial.h"
#include "engine/fx/FXSceneEffect.h"

namespace velmaris {
namespace scene {
class Effect;
class Material;
} // namespace scene

namespace engine {
namespace fx {

// The engine's effects and materials by id. Needs no GL context: GL
// resources (textures, programs) are made by the renderer when it draws.
class VELMARIS_ENGINE_API FXManager {
public:
    FXManager();

    // Where relative effect file names are also looked for, in order after
    // the name as given.
    void addSearchPath(const std::string& folder);
    std::vector<std::string> getSearchPaths() const;

    // Loads the effect's file (a missing or malformed file gives an effect
    // without parameters and a log line). An id already held returns the
    // effect held. Empty pointer for an empty effect.
    boost::shared_ptr<FXEffect> addEffect(boost::shared_ptr<scene::Effect> effect);
    // Creates the material's parameters from its effect, taking the scene
    // material's parameter values where their names match. A material whose
    // effect is not held uses the default effect. An id already held
    // returns the material held.
    boost::shared_ptr<FXMaterial> addMaterial(boost::shared_ptr<scene::Material> material);
    // A full-screen pass for the material (added first when not held).
    boost::shared_ptr<FXSceneEffect> addSceneEffectInstance(boost::shared_ptr<scene::Material> material);

    // Empty pointers for ids not held.
    boost::shared_ptr<FXEffect> getFXEffect(const std::string& id) const;
    boost::shared_ptr<FXMaterial> getFXMaterial(const std::string& id) const;
    std::vector<std::string> getFXMaterialIDs() const;
    // The effect of "default.cgfx", used by materials without a known effect.
    boost::shared_ptr<FXEffect> getDefaultEffect() const;

    // Reads the effect's file again, rebuilds the parameters of its
    // materials (keeping values whose name and type remain) and raises
    // "EffectReloaded" with the effect id. False for an effect not held.
    bool reloadEffect(boost::shared_ptr<FXEffect> effect);

    // Drops every effect and material but the default effect, as when
    // another scene is shown; what holds them keeps a detached copy.
    void clear();

    // Told, on the thread that made the change, of every change to the
    // picture made through the manager's objects: a parameter value or a
    // technique set, an effect reloaded.
    std::shared_ptr<FXChangeNotifier> getChangeNotifier() const { return notifier; }

    // The manager through which "EffectReloaded" is raised; may be empty.
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager);

private:
    void load(FXEffect& effect) const;

    mutable std::mutex mutex; // guards the maps, search paths and event manager
    std::vector<std::string> searchPaths;
    std::map<std::string, boost::shared_ptr<FXEffect>> effects;
    std::map<std::string, boost::shared_ptr<FXMaterial>> materials;
    boost::shared_ptr<FXEffect> defaultEffect;
    boost::shared_ptr<core::event::EventManager> eventManager;
    const std::shared_ptr<FXChangeNotifier> notifier = std::make_shared<FXChangeNotifier>();
};

} // namespace fx
} // namespace engine
} // namespace velmaris
