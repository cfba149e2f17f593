#pragma once

#include <mutex>

#include "core/logger/IWriter.h"

namespace velmaris {
namespace core {
namespace logger {

// Writes to standard output; without a decorator each message is one line.
class VELMARIS_CORE_API ConsoleWriter : public IWriter {
public:
    void write(const std::string& message) override;
    void flush() override;
    void setDecorator(boost::shared_ptr<IDecorator> decorator) override;

private:
    std::mutex mutex;
    boost::shared_ptr<IDecorator> decorator;
};

} // namespace logger
} // namespace core
} // namespace velmaris
