#pragma once

#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/fx/FXSceneEffect.h"

namespace velmaris {
namespace engine {
namespace fx {

// The full-screen passes run, in order, after the scene is drawn.
class VELMARIS_ENGINE_API FXPipeline {
public:
    // An empty pointer is ignored.
    void pushBack(boost::shared_ptr<FXSceneEffect> effect);
    // Removes every entry holding the effect.
    void remove(const boost::shared_ptr<FXSceneEffect>& effect);
    void clear();
    unsigned int getCount() const;
    // Empty pointer for an index out of range.
    boost::shared_ptr<FXSceneEffect> getAt(unsigned int index) const;
    std::vector<boost::shared_ptr<FXSceneEffect>> getEffects() const;

private:
    mutable std::mutex mutex; // guards effects
    std::vector<boost::shared_ptr<FXSceneEffect>> effects;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
