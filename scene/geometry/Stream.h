#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/StreamSemantic.h"

namespace velmaris {
namespace scene {

// A named array of float tuples of a fixed width. The fields are public:
// readers and writers of geometry and animation data fill them directly.
//
// insertValue on a stream that folds duplicates finds an equal tuple through a
// hash index instead of scanning, so filling a stream costs O(1) expected per
// tuple. The index follows `data`: when it was replaced, or its length or
// buffer changed, since the last insert, the next folding insert rebuilds the
// index from the tuples stored. Code that rewrites single values in place
// (data[i] = v) calls invalidateIndex() before folding into the stream again.
//
// This departs from a plain scan, which keeps no index, for speed: folding
// finds a tuple changed in place only after invalidateIndex(). Until then the
// index files that tuple under its old values, so an insert of its new values
// returns a later equal tuple or appends one instead of returning its index.
// Duplicates are the only effect: a returned index always addresses a tuple
// whose floats are those inserted.
//
// Not safe for concurrent use; callers serialise (the scene lock serves).
class VELMARIS_SCENE_API Stream {
public:
    // A std::vector<float> that counts its whole replacements (assignment,
    // assign, swap), so that the fold index notices data replaced by one of
    // the same length in the same buffer. Use it as the vector it is.
    class FloatData : public std::vector<float> {
    public:
        using std::vector<float>::vector;
        FloatData() = default;
        FloatData(const FloatData&) = default;
        FloatData(FloatData&&) = default;
        FloatData(const std::vector<float>& values) : std::vector<float>(values) {}
        FloatData(std::vector<float>&& values) : std::vector<float>(std::move(values)) {}

        FloatData& operator=(const FloatData& values) { return replaced(vector() = values); }
        FloatData& operator=(FloatData&& values) { return replaced(vector() = std::move(values)); }
        FloatData& operator=(const std::vector<float>& values) { return replaced(vector() = values); }
        FloatData& operator=(std::vector<float>&& values) { return replaced(vector() = std::move(values)); }
        FloatData& operator=(std::initializer_list<float> values) { return replaced(vector() = values); }
        template <typename... Args>
        void assign(Args&&... args)
        {
            vector().assign(std::forward<Args>(args)...);
            ++generation;
        }
        void assign(std::initializer_list<float> values)
        {
            vector().assign(values);
            ++generation;
        }
        void swap(std::vector<float>& other)
        {
            vector().swap(other);
            ++generation;
        }

        std::uint64_t getGeneration() const { return generation; }
        // Counts a change made element by element (data[i] = v) as a
        // replacement.
        void markChanged() { ++generation; }

    private:
        std::vector<float>& vector() { return *this; }
        FloatData& replaced(std::vector<float>&)
        {
            ++generation;
            return *this;
        }

        std::uint64_t generation = 0;
    };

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

    // Also tells readers that keep what they learnt from the values (the
    // animation player's key search and decomposed keys) that they changed:
    // call it after rewriting values or names in place.
    void invalidateIndex();

    std::string name;
    int stride;
    int count;
    bool keepDuplicates;
    std::vector<std::pair<std::string, std::string>> params;
    FloatData data;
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

    std::vector<Slot> indexSlots;
    std::size_t entries = 0;
    // What the index was built from, to notice changes made to data directly.
    bool indexValid = false;
    std::size_t indexedFloats = 0;
    const float* indexedBuffer = nullptr;
    std::uint64_t indexedGeneration = 0;
    int indexedStride = 0;
};

} // namespace scene
} // namespace velmaris
