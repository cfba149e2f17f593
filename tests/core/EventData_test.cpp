#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/event/Event.h"
#include "core/event/EventData.h"
#include "core/utils/Matrix.h"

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

// Data given a matrix reads, whole and argument by argument, as the text it
// stands for, also when several threads read it first at the same time.
TEST(EventData, AMatrixArgumentReadsAsItsText)
{
    float values[16];
    for (int k = 0; k < 16; ++k)
        values[k] = 0.1f * float(k) - 0.7f;
    values[5] = 1e-30f;
    const velmaris::core::utils::Matrix matrix(values);
    const std::string text = matrix.toEventDataString();
    const char* leadings[] = {"Node7", "", "a, b,c", " padded "};
    for (const char* leading : leadings) {
        SCOPED_TRACE(leading);
        const EventData eager(std::string(leading) + "," + text);
        for (int reader = 0; reader < 3; ++reader) {
            const EventData deferred(leading, matrix);
            // Arguments first (the matrix text not yet written), then the
            // whole, or the reverse.
            for (unsigned int n = 0; n <= 6; ++n)
                EXPECT_EQ(deferred.getArg(reader == 1 ? 6 - n : n), eager.getArg(reader == 1 ? 6 - n : n));
            EXPECT_EQ(deferred.getData(), eager.getData());
            const EventData copy = deferred;
            EXPECT_EQ(copy.getData(), eager.getData());
        }
    }

    for (int round = 0; round < 20; ++round) {
        const EventData shared("Node1", matrix);
        std::vector<std::thread> readers;
        std::atomic<int> wrong{0};
        for (int r = 0; r < 4; ++r)
            readers.emplace_back([&, r] {
                const std::string seen = r % 2 ? shared.getData() : shared.getArg(2);
                if (seen != (r % 2 ? "Node1," + text : text))
                    ++wrong;
            });
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(wrong, 0);
    }
}

// An event given new data keeps its type; its copies keep the data they had.
TEST(Event, NewDataLeavesTheCopiesAsTheyWere)
{
    using velmaris::core::event::Event;
    Event event("Moved", EventData("a"), "");
    event.setEventData(EventData("b")); // no copy: changed in place
    const Event copy = event;
    event.setEventData(EventData("c"));
    EXPECT_EQ(event.getEventType().getName(), "Moved");
    EXPECT_EQ(event.getEventData().getData(), "c");
    EXPECT_EQ(copy.getEventData().getData(), "b");
    Event moved = std::move(event);
    EXPECT_EQ(moved.getEventData().getData(), "c");
    EXPECT_EQ(event.getEventType().getName(), "Moved"); // a moved-from event still reads
}
