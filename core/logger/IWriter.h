#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "core/Export.h"
#include "core/logger/IDecorator.h"

namespace velmaris {
namespace core {
namespace logger {

class VELMARIS_CORE_API IWriter {
public:
    virtual ~IWriter() = default;
    // One message; the decorator, when set, decides the stored text.
    virtual void write(const std::string& message) = 0;
    virtual void flush() = 0;
    virtual void setDecorator(boost::shared_ptr<IDecorator> decorator) = 0;
};

} // namespace logger
} // namespace core
} // namespace velmaris
