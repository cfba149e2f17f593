#pragma once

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
// The file is opened without following a link at its name and without
// blocking, and kept only when it is a regular file; a new file is created
// with mode 0644 (less the umask). A log file that is refused, or that cannot
// be opened, takes no lines: the message still reaches the taps and the
// logger's other writers, and writing never fails.
//
// Taps receive every message as given, before decoration, so that tests and
// hosts can follow a log without reading the file.
class VELMARIS_CORE_API FileWriter : public IWriter {
public:
    explicit FileWriter(std::string fileName);
    ~FileWriter() override;

    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(const std::string& message) override;
    void flush() override;
    void setDecorator(boost::shared_ptr<IDecorator> decorator) override;

    const std::string& getFileName() const { return fileName; }
    void addTap(boost::shared_ptr<IWriter> tap);
    void removeTap(const boost::shared_ptr<IWriter>& tap);

private:
    void open();

    const std::string fileName;
    std::mutex mutex;
    int descriptor = -1; // -1: not open (or refused)
    bool openTried = false;
    boost::shared_ptr<IDecorator> decorator;
    std::vector<boost::shared_ptr<IWriter>> taps;
};

} // namespace logger
} // namespace core
} // namespace velmaris
