/*
 * Checks the bounded file reader on real files, folders and FIFOs made under temporary paths. A
 * success must replace the caller's buffer with the exact content; a refusal must empty it and
 * give a reason.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/io/RegularFile.h"
#include "support/TempPath.h"

using velmaris::core::io::nonRegularKind;
using velmaris::core::io::readRegularFile;
using velmaris::testing::tempPath;

namespace {

// A file that exists as long as the object does. The stream is a temporary, closed at the end of
// its statement, so the content is on disk before a test reads the path.
struct Written {
    std::string path;
    Written(const std::string& name, const std::string& content) : path(tempPath(name))
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    ~Written() { std::remove(path.c_str()); }
};

} // namespace

TEST(RegularFile, ReadsAWholeFileUpToTheBoundInclusive)
{
    // The length is given because the literal would otherwise end at its zero byte, after two
    // characters. Five bytes against a bound of 5 must still be read.
    const Written file("exact.txt", std::string("ab\0cd", 5));
    std::string bytes = "stale", error;
    EXPECT_TRUE(readRegularFile(file.path, 5, bytes, error)) << error;
    EXPECT_EQ(bytes, std::string("ab\0cd", 5));

    const Written empty("empty.txt", "");
    EXPECT_TRUE(readRegularFile(empty.path, 5, bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST(RegularFile, RefusesWhatIsNoBoundedRegularFileWithAReasonAndNoBytes)
{
    const Written big("big.txt", "123456");
    const std::string folder = tempPath("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // A FIFO without a writer: opening it must not wait.
    const std::string fifo = tempPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;  // start of the error text
        std::string kind;    // what nonRegularKind names
    };
    const Case cases[] = {
        {big.path, "file larger than 5 bytes", ""},
        {tempPath("missing.txt"), "cannot open", ""},
        {"", "no file name", ""},
        {folder, "", "a directory"},  // a directory may or may not open read-only
        {fifo, "not a regular file", "a FIFO"},
        {"/dev/null", "not a regular file", "a device"},
    };
    for (const Case& c : cases) {
        std::string bytes = "stale", error;
        EXPECT_FALSE(readRegularFile(c.path, 5, bytes, error)) << c.path;
        // Finds the reason only at the very start of the error text. An empty reason matches any
        // text, which leaves the folder case open.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.path << ": " << error;
        EXPECT_TRUE(bytes.empty()) << c.path;
        // The kind is empty for a regular file and also for a missing or empty name, so an empty
        // answer does not mean that the file exists.
        EXPECT_EQ(nonRegularKind(c.path), c.kind) << c.path;
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}
