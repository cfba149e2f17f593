#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/fx/FXMaterial.h"

namespace velmaris {
namespace engine {
namespace fx {

// A full-screen pass over the rendered scene, driven by a material of an
// effect of script class "scene".
class VELMARIS_ENGINE_API FXSceneEffect {
public:
    explicit FXSceneEffect(boost::shared_ptr<FXMaterial> material) : material(std::move(material)) {}

    boost::shared_ptr<FXMaterial> getFXMaterial() const { return material; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }

private:
    boost::shared_ptr<FXMaterial> material;
    bool enabled = true;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
