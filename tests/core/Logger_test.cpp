#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriterFactory.h"
#include "core/logger/Logger.h"
#include "core/logger/MemoryWriter.h"
#include "support/EventRecorder.h"

using namespace velmaris::core::logger;

TEST(Logger, EachInsertionIsOneMessageToEveryWriterInOrder)
{
    Logger logger;
    auto a = boost::make_shared<MemoryWriter>();
    auto b = boost::make_shared<MemoryWriter>();
    logger.addWriter(a);
    logger.addWriter(b);
    logger << "[INFO] value " << 42;
    EXPECT_EQ(a->getMessages(), (std::vector<std::string>{"[INFO] value ", "42"}));
    EXPECT_EQ(b->getMessages(), a->getMessages());

    logger.setEnabled(false);
    logger << "dropped";
    Logger::active = false;
    logger.setEnabled(true);
    logger << "dropped too";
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

TEST(BasicDecorator, KeepsTheMessageAndEndsTheLine)
{
    const std::string line = BasicDecorator().decorate("[WARN] text");
    ASSERT_GT(line.size(), 12u);
    EXPECT_EQ(line.substr(line.size() - 12), "[WARN] text\n");
}
