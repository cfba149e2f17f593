/*
 * Holds an event's text, either plain or as leading arguments plus a matrix that is turned into
 * text on first demand. The state runs from 0 (no text yet) through 1 (one thread writing) to 2
 * (whole may be read). Copies and moves take finished text along, never half-written text.
 */
#include "core/event/EventData.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "core/utils/Matrix.h"

namespace velmaris {
namespace core {
namespace event {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Fields count from 1 and lose their surrounding blanks. For "a, b ,c" and n = 2 the first comma
// is at 1, so the field spans 2 to 5 and trims to "b". Field 0 or one past the last gives an empty
// string.
std::string argOf(const std::string& data, unsigned int n)
{
    if (n == 0)
        return std::string();
    std::string::size_type begin = 0;
    for (unsigned int field = 1; field < n; ++field) {
        const std::string::size_type comma = data.find(',', begin);
        if (comma == std::string::npos)
            return std::string();
        begin = comma + 1;
    }
    std::string::size_type end = data.find(',', begin);
    if (end == std::string::npos)
        end = data.size();
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
    return data.substr(begin, end - begin);
}
} // namespace

EventData::EventData(const std::string& leading, const utils::Matrix& values) : hasMatrix(true)
{
    data.reserve(leading.size() + 1);
    data += leading;
    // The closing comma makes the matrix text a field of its own.
    data += ',';
    std::memcpy(matrix, values.getMatrix(), sizeof matrix);
}

EventData::EventData(const EventData& other) : data(other.data), hasMatrix(other.hasMatrix)
{
    std::memcpy(matrix, other.matrix, sizeof matrix);
    // The acquire pairs with the release in writeMatrixText, so whole is complete once 2 is seen.
    // In any other state the new object makes its own text when asked.
    if (hasMatrix && other.state.load(std::memory_order_acquire) == 2) {
        whole = other.whole;
        state.store(2, std::memory_order_relaxed);
    }
}

EventData::EventData(EventData&& other) noexcept : data(std::move(other.data)), hasMatrix(other.hasMatrix)
{
    std::memcpy(matrix, other.matrix, sizeof matrix);
    if (hasMatrix && other.state.load(std::memory_order_acquire) == 2) {
        whole = std::move(other.whole);
        state.store(2, std::memory_order_relaxed);
    }
}

EventData& EventData::operator=(const EventData& other)
{
    if (this != &other) {
        // Copying first means a failed allocation leaves this object as it was.
        EventData copy(other);
        data.swap(copy.data);
        hasMatrix = copy.hasMatrix;
        std::memcpy(matrix, copy.matrix, sizeof matrix);
        whole.swap(copy.whole);
        state.store(copy.state.load(std::memory_order_relaxed), std::memory_order_release);
    }
    return *this;
}

EventData& EventData::operator=(EventData&& other) noexcept
{
    if (this != &other) {
        data = std::move(other.data);
        hasMatrix = other.hasMatrix;
        std::memcpy(matrix, other.matrix, sizeof matrix);
        // A 1 becomes 0 here, as no thread is writing this object's text and a reader would wait
        // forever.
        const int written = other.state.load(std::memory_order_acquire) == 2 ? 2 : 0;
        if (written)
            whole = std::move(other.whole);
        else
            whole.clear();
        state.store(written, std::memory_order_release);
    }
    return *this;
}

void EventData::writeMatrixText() const
{
    int expected = 0;
    // Only one thread can move 0 to 1, so whole has a single writer.
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        whole = data + utils::Matrix(matrix).toEventDataString();
        state.store(2, std::memory_order_release);
        return;
    }
    // Another thread writes it: a matter of microseconds.
    while (state.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
}

const std::string& EventData::getData() const
{
    if (!hasMatrix)
        return data;
    if (state.load(std::memory_order_acquire) != 2)
        writeMatrixText();
    return whole;
}

std::string EventData::getArg(unsigned int n) const
{
    // The matrix text holds no comma: a field that ends before it is read
    // from the leading arguments alone.
    if (hasMatrix && n > static_cast<unsigned int>(std::count(data.begin(), data.end(), ',')))
        return argOf(getData(), n);
    return argOf(data, n);
}

} // namespace event
} // namespace core
} // namespace velmaris
