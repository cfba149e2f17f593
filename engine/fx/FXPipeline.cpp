/*
 * Keeps an ordered list of scene effects behind a mutex that each method holds while it touches
 * the list. The list may change between two calls, so a walk with getCount() and getAt() can miss
 * an entry, while getEffects() gives one consistent copy.
 */
#include "engine/fx/FXPipeline.h"

#include <algorithm>

namespace velmaris {
namespace engine {
namespace fx {

void FXPipeline::pushBack(boost::shared_ptr<FXSceneEffect> effect)
{
    if (!effect)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    effects.push_back(std::move(effect));
}

void FXPipeline::remove(const boost::shared_ptr<FXSceneEffect>& effect)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The remaining passes keep their order.
    effects.erase(std::remove(effects.begin(), effects.end(), effect), effects.end());
}

void FXPipeline::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    effects.clear();
}

unsigned int FXPipeline::getCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<unsigned int>(effects.size());
}

boost::shared_ptr<FXSceneEffect> FXPipeline::getAt(unsigned int index) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return index < effects.size() ? effects[index] : boost::shared_ptr<FXSceneEffect>();
}

std::vector<boost::shared_ptr<FXSceneEffect>> FXPipeline::getEffects() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The copied list is the caller's own, but the effects in it are shared.
    return effects;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
