#pragma once

#include <atomic>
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
    // Counts changes of the inputs of every sampler, so the player knows
    // when what it prepared from them is out of date.
    static unsigned long getRevision() { return revision.load(std::memory_order_acquire); }
    static void changed() { revision.fetch_add(1, std::memory_order_acq_rel); }

    std::string id;
    std::vector<Semantic> semantics;
    std::vector<boost::shared_ptr<Stream>> inputs;
    static std::atomic<unsigned long> revision;
};

} // namespace scene
} // namespace velmaris
