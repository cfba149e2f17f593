#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class Stream;

// Binds streams to the roles of an animation input: key times, key values,
// tangents and interpolation names.
class VELMARIS_SCENE_API Sampler {
public:
    enum Semantic {
        INPUT = 0,
        OUTPUT = 1,
        IN_TANGENT = 2,
        OUT_TANGENT = 3,
        INTERPOLATION = 4,
        // Recorded for a text that names none of the roles: never found.
        UNKNOWN = 5
    };

    explicit Sampler(std::string id);
    Sampler(const Sampler& other) = default;
    Sampler& operator=(const Sampler& other);
    virtual ~Sampler();

    std::string getId() const { return id; }
    const std::vector<Semantic>& getInputsSemantics() const { return semantics; }
    // The text is matched exactly ("INPUT", "OUTPUT", ...); the stream is
    // kept whatever the text, an empty one included.
    void addInput(std::string semantic, boost::shared_ptr<Stream> stream);
    // The stream of the first input with that role, or empty.
    boost::shared_ptr<Stream> getStreamBySemantic(Semantic semantic) const;

private:
    friend class AnimationManager;
    // Counts changes of the inputs, so the player knows when what it
    // prepared from them is out of date.
    unsigned long getRevision() const { return revision; }

    std::string id;
    std::vector<Semantic> semantics;
    std::vector<boost::shared_ptr<Stream>> inputs;
    unsigned long revision = 0;
};

} // namespace scene
} // namespace velmaris
