/*
 * Stores float tuples in one flat array and, for streams that fold duplicates, finds an equal
 * tuple through an open-addressing hash table. insertValue first brings the table in line with
 * data, then looks the tuple up and appends it when it is new. The table keeps hashes and tuple
 * numbers but no floats, so a candidate is compared with data itself. A change of length, buffer,
 * generation or stride makes the next folding insert rebuild it.
 */
#include "scene/geometry/Stream.h"

#include <cstring>
#include <limits>

namespace velmaris {
namespace scene {

namespace {

// Hashes the bit patterns, to agree with the memcmp in findTuple: 0.0 and -0.0 count as different
// values.
std::uint32_t hashFloats(const float* values, int size)
{
    std::uint64_t h = 0x84222325cbf29ce4ull ^ static_cast<std::uint64_t>(size);
    for (int i = 0; i < size; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        h = (h ^ bits) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    // Brings the high half into the low bits, which choose the slot.
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

} // namespace

Stream::Stream(std::string name, int stride, bool keepDuplicates)
    : name(std::move(name)), stride(stride), count(0), keepDuplicates(keepDuplicates)
{
}

// The index fields keep their defaults, so indexValid is false and the first folding insert into
// the copy builds a table.
Stream::Stream(const Stream& other)
    : name(other.name),
      stride(other.stride),
      count(other.count),
      keepDuplicates(other.keepDuplicates),
      params(other.params),
      data(other.data),
      names(other.names)
{
}

Stream& Stream::operator=(const Stream& other)
{
    if (this != &other) {
        name = other.name;
        stride = other.stride;
        count = other.count;
        keepDuplicates = other.keepDuplicates;
        params = other.params;
        data = other.data;
        names = other.names;
        invalidateIndex();
    }
    return *this;
}

Stream::~Stream() = default;

boost::shared_ptr<Stream> Stream::clone()
{
    boost::shared_ptr<Stream> copy(new Stream(name, stride, keepDuplicates));
    copy->count = count;
    copy->data = data;
    return copy;
}

void Stream::invalidateIndex()
{
    data.markChanged();
    indexValid = false;
    indexSlots.clear();
    indexSlots.shrink_to_fit();
    entries = 0;
}

int Stream::insertValue(int size, const float* values)
{
    if (size != stride || stride <= 0 || !values)
        return -1;
    const std::size_t width = static_cast<std::size_t>(stride);
    const std::size_t tuple = data.size() / width;
    // Keeps the new index within int, and tuple + 1 within the 32 bits of a slot.
    if (tuple >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return -1;

    // The values may point into data itself, which the append may move.
    std::vector<float> own;
    if (!data.empty() && values >= data.data() && values < data.data() + data.size()) {
        own.assign(values, values + width);
        values = own.data();
    }

    std::uint32_t hash = 0;
    std::size_t free = 0;
    if (!keepDuplicates) {
        // Must precede findTuple, which needs a table that is not empty and matches data.
        synchroniseIndex();
        hash = hashFloats(values, size);
        const long found = findTuple(values, hash, free);
        if (found >= 0)
            return static_cast<int>(found);
    }

    const bool whole = data.size() == tuple * width;
    data.insert(data.end(), values, values + width);
    // The returned index comes from the length of data, not from count, so code that fills data
    // directly has to set count too.
    ++count;

    if (!keepDuplicates) {
        // The slot found above is still free and can be used as long as the table stays at most
        // 70% full: with 16 slots the 11th entry fits (110 <= 112), while the 12th goes through
        // recordTuple, which grows the table first.
        if (whole && (entries + 1) * 10 <= indexSlots.size() * 7) {
            indexSlots[free] = Slot{hash, static_cast<std::uint32_t>(tuple + 1)};
            ++entries;
        } else {
            // With a length that is not a whole number of tuples, the tuple
            // the append completed is not the one given.
            recordTuple(tuple);
        }
        // Notes the append as known; otherwise the next insert would see a new length and rebuild
        // the table.
        indexedFloats = data.size();
        indexedBuffer = data.data();
    }
    return static_cast<int>(tuple);
}

void Stream::synchroniseIndex()
{
    if (!indexValid || indexedGeneration != data.getGeneration() || indexedFloats != data.size() ||
        indexedBuffer != data.data() || indexedStride != stride)
        rebuildIndex();
}

void Stream::rebuildIndex()
{
    const std::size_t width = static_cast<std::size_t>(stride);
    const std::size_t tuples = data.size() / width;
    std::size_t capacity = 16;
    // The capacity stays a power of two because slots are chosen with a mask; 20 tuples give 64
    // slots. At most half of them fill, so recordTuple does not grow the table during a rebuild.
    while (capacity < tuples * 2)
        capacity *= 2;
    indexSlots.assign(capacity, Slot{0, 0});
    entries = 0;
    indexValid = true;
    indexedStride = stride;
    for (std::size_t t = 0; t < tuples; ++t)
        recordTuple(t); // keeps the first of equal tuples
    indexedFloats = data.size();
    indexedBuffer = data.data();
    indexedGeneration = data.getGeneration();
}

void Stream::growIndex()
{
    std::vector<Slot> old;
    old.swap(indexSlots);
    indexSlots.assign(old.size() * 2, Slot{0, 0});
    const std::size_t mask = indexSlots.size() - 1;
    // The entries are already distinct and carry their hashes, so they move without a look at the
    // floats.
    for (const Slot& slot : old) {
        if (!slot.tuplePlusOne)
            continue;
        std::size_t i = slot.hash & mask;
        while (indexSlots[i].tuplePlusOne)
            i = (i + 1) & mask;
        indexSlots[i] = slot;
    }
}

long Stream::findTuple(const float* key, std::uint32_t hash, std::size_t& free) const
{
    const std::size_t width = static_cast<std::size_t>(stride);
    const std::size_t mask = indexSlots.size() - 1;
    std::size_t i = hash & mask;
    // Linear probing ends at a free slot, which the 70% limit guarantees.
    while (indexSlots[i].tuplePlusOne) {
        if (indexSlots[i].hash == hash) {
            const std::size_t tuple = indexSlots[i].tuplePlusOne - 1;
            if (std::memcmp(data.data() + tuple * width, key, width * sizeof(float)) == 0)
                return static_cast<long>(tuple);
        }
        i = (i + 1) & mask;
    }
    free = i;
    return -1;
}

void Stream::recordTuple(std::size_t tuple)
{
    const std::size_t width = static_cast<std::size_t>(stride);
    if ((tuple + 1) * width > data.size())
        return;
    // Growing has to come before the search, since it moves the entries and would make the free
    // slot stale.
    if ((entries + 1) * 10 > indexSlots.size() * 7)
        growIndex();
    const float* values = data.data() + tuple * width;
    const std::uint32_t hash = hashFloats(values, stride);
    std::size_t free = 0;
    if (findTuple(values, hash, free) >= 0)
        return;
    indexSlots[free] = Slot{hash, static_cast<std::uint32_t>(tuple + 1)};
    ++entries;
}

} // namespace scene
} // namespace velmaris
