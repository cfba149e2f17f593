/*
 * Collects messages in arrival order behind a single mutex, which guards the list in each method,
 * either directly or through count().
 */
#include "core/logger/MemoryWriter.h"

#include <algorithm>

namespace velmaris {
namespace core {
namespace logger {

void MemoryWriter::write(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(message);
}

std::vector<std::string> MemoryWriter::getMessages() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The copy is made while the lock is still held, so later writes cannot disturb the caller's
    // list.
    return messages;
}

bool MemoryWriter::contains(const std::string& message) const
{
    // Takes no lock here: count() locks the mutex, and locking a std::mutex twice on one thread is
    // undefined.
    return count(message) > 0;
}

std::size_t MemoryWriter::count(const std::string& message) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
}

void MemoryWriter::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    messages.clear();
}

} // namespace logger
} // namespace core
} // namespace velmaris
