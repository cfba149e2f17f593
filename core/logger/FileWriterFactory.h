#pragma once

#include <map>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "core/Export.h"
#include "core/logger/FileWriter.h"

namespace velmaris {
namespace core {
namespace logger {

// Hands out one shared FileWriter per file name.
class VELMARIS_CORE_API FileWriterFactory {
public:
    static FileWriterFactory* getInstance();

    boost::shared_ptr<FileWriter> getFileWriter(const std::string& fileName);

private:
    FileWriterFactory() = default;

    std::mutex mutex;
    std::map<std::string, boost::shared_ptr<FileWriter>> writers;
};

} // namespace logger
} // namespace core
} // namespace velmaris
