/*
 * Passes each message to a list of shared writers, in the order they were added, while the logger
 * is enabled. Each logger's mutex guards its list and flag; a copy has its own mutex but shares
 * the writer objects.
 */
#include "core/logger/Logger.h"

namespace velmaris {
namespace core {
namespace logger {

std::atomic<bool> Logger::active{true};

Logger::Logger(const Logger& other)
{
    std::lock_guard<std::mutex> lock(other.mutex);
    writers = other.writers;
    enabled = other.enabled;
}

Logger& Logger::operator=(const Logger& other)
{
    if (this == &other)
        return *this;
    // Copied out first so that the two mutexes are never held together; otherwise a = b and b = a
    // on two threads could deadlock.
    std::vector<boost::shared_ptr<IWriter>> otherWriters;
    bool otherEnabled;
    {
        std::lock_guard<std::mutex> lock(other.mutex);
        otherWriters = other.writers;
        otherEnabled = other.enabled;
    }
    std::lock_guard<std::mutex> lock(mutex);
    writers = std::move(otherWriters);
    enabled = otherEnabled;
    return *this;
}

void Logger::addWriter(boost::shared_ptr<IWriter> writer)
{
    if (!writer)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    writers.push_back(std::move(writer));
}

void Logger::setEnabled(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    enabled = value;
}

bool Logger::isEnabled() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return enabled;
}

void Logger::write(const std::string& message)
{
    // Held through every writer call, so a writer must not call back into this logger.
    std::lock_guard<std::mutex> lock(mutex);
    if (!enabled)
        return;
    for (const boost::shared_ptr<IWriter>& writer : writers) {
        writer->write(message);
        writer->flush();
    }
}

} // namespace logger
} // namespace core
} // namespace velmaris
