#include <gtest/gtest.h>

#include "core/event/EventData.h"

using velmaris::core::event::EventData;

TEST(EventData, ArgumentsAreCountedFromOneAndTrimmed)
{
    const EventData data("Node3, 1,  second ,,last");
    EXPECT_EQ(data.getArg(1), "Node3");
    EXPECT_EQ(data.getArg(2), "1");
    EXPECT_EQ(data.getArg(3), "second");
    EXPECT_EQ(data.getArg(4), "");
    EXPECT_EQ(data.getArg(5), "last");
    EXPECT_EQ(data.getArg(6), "");
    EXPECT_EQ(data.getArg(0), "");
    EXPECT_EQ(EventData("").getArg(1), "");
}
