#pragma once

#include <atomic>
#include <mutex>
#include <sstream>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/Export.h"
#include "core/logger/IWriter.h"

namespace velmaris {
namespace core {
namespace logger {

// Each operator<< is one message: formatted with an output string stream and
// handed to every writer, in the order added, with write then flush.
class VELMARIS_CORE_API Logger {
public:
    // Turns every logger of the process on or off.
    static std::atomic<bool> active;

    Logger() = default;
    Logger(const Logger& other);
    Logger& operator=(const Logger& other);

    void addWriter(boost::shared_ptr<IWriter> writer);
    void setEnabled(bool enabled);
    bool isEnabled() const;

    template <typename T>
    Logger& operator<<(const T& value)
    {
        if (!active.load(std::memory_order_relaxed))
            return *this;
        std::ostringstream text;
        text << value;
        write(text.str());
        return *this;
    }

private:
    void write(const std::string& message);

    mutable std::mutex mutex;
    std::vector<boost::shared_ptr<IWriter>> writers;
    bool enabled = true;
};

} // namespace logger
} // namespace core
} // namespace velmaris
