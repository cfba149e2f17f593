#include "core/logger/FileWriter.h"

#include <algorithm>

namespace velmaris {
namespace core {
namespace logger {

FileWriter::FileWriter(std::string fileName) : fileName(std::move(fileName)) {}

void FileWriter::write(const std::string& message)
{
    std::vector<boost::shared_ptr<IWriter>> currentTaps;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!openTried) {
            openTried = true;
            file.open(fileName, std::ios::out | std::ios::app);
        }
        if (file.is_open())
            file << (decorator ? decorator->decorate(message) : message + "\n");
        currentTaps = taps;
    }
    for (const boost::shared_ptr<IWriter>& tap : currentTaps)
        tap->write(message);
}

void FileWriter::flush()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open())
        file.flush();
}

void FileWriter::setDecorator(boost::shared_ptr<IDecorator> newDecorator)
{
    std::lock_guard<std::mutex> lock(mutex);
    decorator = std::move(newDecorator);
}

void FileWriter::addTap(boost::shared_ptr<IWriter> tap)
{
    if (!tap)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    taps.push_back(std::move(tap));
}

void FileWriter::removeTap(const boost::shared_ptr<IWriter>& tap)
{
    std::lock_guard<std::mutex> lock(mutex);
    taps.erase(std::remove(taps.begin(), taps.end(), tap), taps.end());
}

} // namespace logger
} // namespace core
} // namespace velmaris
