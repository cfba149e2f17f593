/*
 * Keeps what the last load found and answers queries from it. A new effect is invalid with stamp 0
 * until setLoaded() replaces all load results together.
 */
#include "engine/fx/FXEffect.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace velmaris {
namespace engine {
namespace fx {

FXEffect::FXEffect(std::string id_, std::string fileName_) : id(std::move(id_)), fileName(std::move(fileName_)) {}

bool FXEffect::isSceneEffect() const
{
    std::string lower = description.scriptClass;
    // Taken as unsigned char because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "scene";
}

std::string FXEffect::getTechniqueNameAt(unsigned int index) const
{
    return index < description.techniques.size() ? description.techniques[index] : std::string();
}

void FXEffect::setLoaded(std::string resolved, std::string text, FXEffectDescription parsed, bool ok)
{
    resolvedFileName = std::move(resolved);
    code = std::move(text);
    description = std::move(parsed);
    valid = ok;
    // One counter serves all effects, atomic since loads may run on several threads. The first
    // stamp is 1.
    static std::atomic<unsigned long> loads{0};
    loadStamp = ++loads;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
