/*
 * Keeps an animation input's roles and streams in two parallel lists, paired by index. Adding an
 * input or assigning a sampler updates the lists, then raises the one revision count all samplers
 * share; lookup scans from the front.
 */
#include "scene/animation/Sampler.h"

#include "scene/geometry/Stream.h"

namespace velmaris {
namespace scene {

std::atomic<unsigned long> Sampler::revision{0};

namespace {
Sampler::Semantic semanticFromText(const std::string& text)
{
    if (text == "INPUT")
        return Sampler::INPUT;
    if (text == "OUTPUT")
        return Sampler::OUTPUT;
    if (text == "IN_TANGENT")
        return Sampler::IN_TANGENT;
    if (text == "OUT_TANGENT")
        return Sampler::OUT_TANGENT;
    if (text == "INTERPOLATION")
        return Sampler::INTERPOLATION;
    return Sampler::UNKNOWN;
}
} // namespace

Sampler::Sampler(std::string id) : id(std::move(id)) {}

Sampler::~Sampler() = default;

// Written out because a memberwise copy would replace the inputs without raising the revision,
// leaving prepared data looking current.
Sampler& Sampler::operator=(const Sampler& other)
{
    if (this != &other) {
        id = other.id;
        semantics = other.semantics;
        inputs = other.inputs;
        changed();
    }
    return *this;
}

void Sampler::addInput(std::string semantic, boost::shared_ptr<Stream> stream)
{
    // Unmatched text still takes an entry, UNKNOWN, so both lists stay the same length.
    semantics.push_back(semanticFromText(semantic));
    inputs.push_back(std::move(stream));
    changed();
}

boost::shared_ptr<Stream> Sampler::getStreamBySemantic(Semantic semantic) const
{
    // With roles {INPUT, OUTPUT, OUTPUT}, asking for OUTPUT returns inputs[1]; inputs[2] is not
    // reached.
    for (std::size_t i = 0; i < semantics.size() && i < inputs.size(); ++i)
        if (semantics[i] == semantic)
            return inputs[i];
    return boost::shared_ptr<Stream>();
}

} // namespace scene
} // namespace velmaris
