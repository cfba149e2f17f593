#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/fx/FXChangeNotifier.h"
#include "engine/fx/FXEffect.h"
#include "engine/fx/FXMaterialParameter.h"

namespace velmaris {
namespace engine {
namespace fx {

// A scene material as the engine shades it: its effect and one
// FXMaterialParameter per declared parameter, in declaration order.
class VELMARIS_ENGINE_API FXMaterial {
public:
    // The notifier, when given, is told of technique and parameter changes.
    FXMaterial(std::string id, boost::shared_ptr<FXEffect> effect,
        std::shared_ptr<const FXChangeNotifier> notifier = std::shared_ptr<const FXChangeNotifier>());

    std::string getID() const { return id; }
    boost::shared_ptr<FXEffect> getFXEffect() const { return effect; }
    unsigned int getParameterCount() const { return static_cast<unsigned int>(parameters.size()); }
    // Empty pointer for an index out of range.
    boost::shared_ptr<FXMaterialParameter> getParameterAt(unsigned int index) const;
    // Empty pointer when the material has no parameter of that name.
    boost::shared_ptr<FXMaterialParameter> getParameterByName(const std::string& name) const;
    unsigned int getTechnique() const { return technique; }
    // An index past the effect's techniques is ignored.
    void setTechnique(unsigned int index);

    // Rebuilds the parameters from the effect's declarations, keeping the
    // values of parameters whose name and type did not change.
    void rebuildParameters();

private:
    std::string id;
    boost::shared_ptr<FXEffect> effect;
    std::vector<boost::shared_ptr<FXMaterialParameter>> parameters;
    std::atomic<unsigned int> technique{0};
    std::shared_ptr<const FXChangeNotifier> notifier;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
