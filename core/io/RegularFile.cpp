/*
 * Reads bounded regular files and names what else may stand at a path. readRegularFile opens
 * first, then checks type and size through the descriptor, and gathers the content in a local
 * string handed over only after end of file. nonRegularKind asks stat about the path without
 * opening it.
 */
#include "core/io/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmaris {
namespace core {
namespace io {

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error)
{
    // Cleared first and set again only on success, so every failure leaves it empty.
    text.clear();
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    // A file of exactly the limit passes: with maxBytes 10, size 10 is read and 11 is refused.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        error = "file larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            error = std::string("read failed: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        // Appended before the check, so content may pass the limit by up to one buffer before
        // reading stops.
        content.append(buffer, static_cast<std::size_t>(n));
        // The file may grow after fstat: the bound holds for what is read.
        if (content.size() > maxBytes) {
            ::close(fd);
            error = "file larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
    }
    ::close(fd);
    text = std::move(content);
    return true;
}

std::string nonRegularKind(const std::string& path)
{
    struct stat info;
    // A failed stat gives the same empty answer as a regular file.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::string();
    if (S_ISDIR(info.st_mode))
        return "a directory";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    return "not a regular file";
}

} // namespace io
} // namespace core
} // namespace velmaris
