#pragma once

#include <cstddef>

namespace velmaris {
namespace ply {
namespace detail {

// Keeps a read-only private mapping of a file readable while another process
// truncates the file. Pages past the new end of the file then fault
// (SIGBUS); a fault inside a guarded mapping, on any thread, replaces the
// mapping from the faulting page to its end with zero pages and marks the
// guard, so the faulting read goes on over zeros and the caller refuses
// whatever it read. Faults anywhere else go to the handler that was
// installed before the first guard (the default one ends the process).
//
// Guards are few at a time (one per load in progress): when every slot is
// taken, the guard is not active and the caller must not read the mapping.
class MappingGuard {
public:
    // begin and length: the mapping as given to and returned by mmap.
    MappingGuard(const void* begin, std::size_t length);
    ~MappingGuard();

    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    bool active() const { return slot >= 0; }
    // Whether a page of the mapping faulted since the guard was made.
    bool faulted() const;

private:
    int slot;
};

} // namespace detail
} // namespace ply
} // namespace velmaris
