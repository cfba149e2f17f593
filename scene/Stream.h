#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/StreamSemantic.h"

namespace velmaris {
namespace scene {

// A named array of float tuples of a fixed width. The fields are public:
// readers and writers of geometry and animation data fill them directly.
//
// insertValue on a stream that folds duplicates finds an equal tuple through a
// hash index instead of scanning, so filling a stream costs O(1) expected per
// tuple. The index follows `data`: when its length or buffer changed since the
// last insert (a caller assigned or resized it), the next folding insert
// rebuilds the index from the tuples stored. Code that rewrites tuples in place
// without touching the length or the buffer calls invalidateIndex().
//
// Not safe for concurrent use; callers serialise (the scene lock serves).
class VELMARIS_SCENE_API Stream {
public:
    Stream(std::string name, int stride, bool keepDuplicates);
    // Copies every field; the copy builds its own index when it needs one.
    Stream(const Stream& other);
    Stream& operator=(const Stream& other);
    virtual ~Stream();

    // name, stride, keepDuplicates, count and data; params and names stay
    // empty: a clone carries the values, not their descriptions.
    boost::shared_ptr<Stream> clone();

    // Appends `size` floats as one tuple and returns its index, or, when the
    // stream folds duplicates, the index of the first tuple whose floats are
    // bit-for-bit the same. -1 (and no change) when size differs from stride,
    // for a stride of 0 and for missing values.
    int insertValue(int size, const float* values);

    void invalidateIndex();

    std::string name;
    int stride;
    int count;
    bool keepDuplicates;
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<float> data;
    std::vector<std::string> names;

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t tuplePlusOne; // 0: free
    };

    void synchroniseIndex();
    void rebuildIndex();
    void growIndex();
    // Position of the tuple equal to key, or -1; `free` gets the slot where
    // such a tuple would be recorded.
    long findTuple(const float* key, std::uint32_t hash, std::size_t& free) const;
    void recordTuple(std::size_t tuple);

    std::vector<Slot> slots;
    std::size_t entries = 0;
    // What the index was built from, to notice changes made to data directly.
    bool indexValid = false;
    std::size_t indexedFloats = 0;
    const float* indexedBuffer = nullptr;
    int indexedStride = 0;
};

} // namespace scene
} // namespace velmaris
