/*
 * Follows log messages from a Logger to its writers and on to disk. MemoryWriter keeps what it is
 * given, so that tests can compare message lists, while FileWriter appends lines to a file and
 * also passes messages to its taps. Writers from FileWriterFactory are shared by file name, so
 * loggers on several threads may meet in one writer. Logger::active is static state common to all
 * loggers, and a test that changes it has to put it back.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriter.h"
#include "core/logger/FileWriterFactory.h"
#include "core/logger/Logger.h"
#include "core/logger/MemoryWriter.h"
#include "support/EventRecorder.h"
#include "support/TempPath.h"

using namespace velmaris::core::logger;

TEST(Logger, EachInsertionIsOneMessageToEveryWriterInOrder)
{
    Logger logger;
    auto a = boost::make_shared<MemoryWriter>();
    auto b = boost::make_shared<MemoryWriter>();
    logger.addWriter(a);
    logger.addWriter(b);
    // Two insertions make two messages, the number turned into the text "42"; they are not joined
    // into one line.
    logger << "[INFO] value " << 42;
    EXPECT_EQ(a->getMessages(), (std::vector<std::string>{"[INFO] value ", "42"}));
    EXPECT_EQ(b->getMessages(), a->getMessages());

    // Each switch is tried alone: first this logger's own with the common one on, then the common
    // one with this logger enabled. Either is enough to drop a message.
    logger.setEnabled(false);
    logger << "dropped";
    Logger::active = false;
    logger.setEnabled(true);
    logger << "dropped too";
    // Restored because the switch is static: later tests in the same process would otherwise log
    // nothing.
    Logger::active = true;
    EXPECT_EQ(a->getMessages().size(), 2u);
}

TEST(FileWriterFactory, OneSharedWriterPerFileName)
{
    FileWriterFactory* factory = FileWriterFactory::getInstance();
    EXPECT_EQ(factory->getFileWriter("CoreTest.log"), factory->getFileWriter("CoreTest.log"));
    EXPECT_NE(factory->getFileWriter("CoreTest.log"), factory->getFileWriter("CoreTest2.log"));
}

TEST(FileWriter, LoggersOnSeveralThreadsShareOneFile)
{
    velmaris::testing::LogRecorder recorder("CoreTestShared.log");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            Logger logger;
            auto writer = FileWriterFactory::getInstance()->getFileWriter("CoreTestShared.log");
            // Every thread also replaces the decorator of the shared writer while others may be
            // writing through it. All 4 times 100 messages must still arrive.
            writer->setDecorator(boost::shared_ptr<IDecorator>(new BasicDecorator()));
            logger.addWriter(writer);
            for (int i = 0; i < 100; ++i)
                logger << "thread " + std::to_string(t);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(recorder.messages().size(), 400u);
    EXPECT_EQ(recorder.count("thread 3"), 100u);
}

namespace {
// Gives the bytes as they are, newlines included, and an empty string when the file cannot be
// opened.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(FileWriter, CreatesARegularFileWithMode0644AndAppends)
{
    const std::string path = velmaris::testing::tempPath("fresh.log");
    ::unlink(path.c_str());
    // With the mask at zero the file gets exactly the mode the writer asks for. A usual mask of
    // 022 would turn 0666 into 0644 and hide a request that is too wide.
    const mode_t previous = ::umask(0);
    {
        // The scope ends this writer before a second one opens the same path, so the second must
        // append to an existing file.
        FileWriter writer(path);
        writer.write("first");
        writer.flush();
    }
    ::umask(previous);
    // lstat looks at the name itself and does not follow a link, so S_ISREG can be true only for a
    // real file there.
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    FileWriter again(path);
    again.write("second");
    again.flush();
    EXPECT_EQ(contentsOf(path), "first\nsecond\n");
    ::unlink(path.c_str());
}

// A link planted under the log's name must not get the lines appended to the
// file it names, and no other kind of file may take them either. The log
// then goes to the other writers only; writing never fails.
TEST(FileWriter, RefusesALinkOrAnythingButARegularFile)
{
    const std::string target = velmaris::testing::tempPath("target.txt");
    {
        std::ofstream out(target);
        out << "precious\n";
    }
    // Each case puts something other than a regular file under the log's name before the writer is
    // built. Only the first leads to a file with content, which is checked after the loop.
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"a link to a file", [&](const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); }},
        {"a dangling link", [](const std::string& path) {
             ASSERT_EQ(::symlink((path + ".nowhere").c_str(), path.c_str()), 0);
         }},
        {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }},
        {"a FIFO without a reader", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path. It is cleared with both unlink and rmdir because unlink does
        // not remove a directory and rmdir removes nothing else; the call that does not apply just
        // fails.
        const std::string path = velmaris::testing::tempPath("planted.log");
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        c.plant(path);
        // A plain open for writing would wait on a FIFO that has no reader, so this case would
        // hang here or at the first message.
        auto writer = boost::make_shared<FileWriter>(path);
        auto tap = boost::make_shared<MemoryWriter>();
        // A tap must receive the messages even though none of them can go to the file.
        writer->addTap(tap);
        Logger logger;
        auto other = boost::make_shared<MemoryWriter>();
        logger.addWriter(writer);
        logger.addWriter(other);
        logger << "[INFO] line";
        logger << "[INFO] another";
        EXPECT_EQ(other->getMessages(), (std::vector<std::string>{"[INFO] line", "[INFO] another"}));
        EXPECT_EQ(tap->getMessages(), other->getMessages());
        struct stat info;
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << "nothing was created in its place";
        EXPECT_EQ(::access((path + ".nowhere").c_str(), F_OK), -1) << "a dangling link's target is not created";
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
    }
    // Nothing was appended through the link, and the file was not truncated either.
    EXPECT_EQ(contentsOf(target), "precious\n");
    ::unlink(target.c_str());
}

TEST(BasicDecorator, KeepsTheMessageAndEndsTheLine)
{
    const std::string line = BasicDecorator().decorate("[WARN] text");
    // The last 12 characters are the 11 of the message and the newline. Requiring more than that
    // demands something before the message and keeps the start of substr from wrapping below zero.
    ASSERT_GT(line.size(), 12u);
    EXPECT_EQ(line.substr(line.size() - 12), "[WARN] text\n");
}
