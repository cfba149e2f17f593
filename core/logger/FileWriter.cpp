#include "core/logger/FileWriter.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmaris {
namespace core {
namespace logger {

FileWriter::FileWriter(std::string fileName) : fileName(std::move(fileName)) {}

FileWriter::~FileWriter()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

void FileWriter::open()
{
    // O_NOFOLLOW: a link planted at the name is refused rather than followed
    // to another file. O_NONBLOCK: a FIFO at the name must not block the
    // open; it is refused below with everything else that is not a regular
    // file.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    descriptor = fd;
}

void FileWriter::write(const std::string& message)
{
    std::vector<boost::shared_ptr<IWriter>> currentTaps;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!openTried) {
            openTried = true;
            open();
        }
        if (descriptor >= 0) {
            const std::string line = decorator ? decorator->decorate(message) : message + "\n";
            // One write per line keeps lines whole when several processes
            // append; a short write goes on with the rest, an error drops it.
            std::size_t done = 0;
            while (done < line.size()) {
                const ssize_t n = ::write(descriptor, line.data() + done, line.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
        }
        currentTaps = taps;
    }
    for (const boost::shared_ptr<IWriter>& tap : currentTaps)
        tap->write(message);
}

void FileWriter::flush()
{
    // Every line goes to the file as it is written: nothing is buffered here.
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
