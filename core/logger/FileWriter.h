#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/logger/IWriter.h"

namespace velmaris {
namespace core {
namespace logger {

// Appends to one log file, opened on the first write. Shared by every logger
// that writes to the same file name (see FileWriterFactory); thread-safe.
//
// Taps receive every message as given, before decoration, so that tests and
// hosts can follow a log without reading the file.
class VELMARIS_CORE_API FileWriter : public IWriter {
public:
    explicit FileWriter(std::string fileName);

    void write(const std::string& message) override;
    void flush() override;
    void setDecorator(boost::shared_ptr<IDecorator> decorator) override;

    const std::string& getFileName() const { return fileName; }
    void addTap(boost::shared_ptr<IWriter> tap);
    void removeTap(const boost::shared_ptr<IWriter>& tap);

private:
    const std::string fileName;
    std::mutex mutex;
    std::ofstream file;
    bool openTried = false;
    boost::shared_ptr<IDecorator> decorator;
    std::vector<boost::shared_ptr<IWriter>> taps;
};

} // namespace logger
} // namespace core
} // namespace velmaris
