#include "core/logger/FileWriterFactory.h"

namespace velmaris {
namespace core {
namespace logger {

FileWriterFactory* FileWriterFactory::getInstance()
{
    // Never destroyed: loggers of static objects may still write at exit.
    static FileWriterFactory* instance = new FileWriterFactory();
    return instance;
}

boost::shared_ptr<FileWriter> FileWriterFactory::getFileWriter(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(mutex);
    boost::shared_ptr<FileWriter>& writer = writers[fileName];
    if (!writer)
        writer.reset(new FileWriter(fileName));
    return writer;
}

} // namespace logger
} // namespace core
} // namespace velmaris
