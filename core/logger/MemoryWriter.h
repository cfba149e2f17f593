#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/logger/IWriter.h"

namespace velmaris {
namespace core {
namespace logger {

// Keeps every message it is given, undecorated; for tests and hosts that
// show a log. Thread-safe.
class VELMARIS_CORE_API MemoryWriter : public IWriter {
public:
    void write(const std::string& message) override;
    void flush() override {}
    void setDecorator(boost::shared_ptr<IDecorator>) override {}

    std::vector<std::string> getMessages() const;
    bool contains(const std::string& message) const;
    // Number of messages equal to the argument.
    std::size_t count(const std::string& message) const;
    void clear();

private:
    mutable std::mutex mutex;
    std::vector<std::string> messages;
};

} // namespace logger
} // namespace core
} // namespace velmaris
