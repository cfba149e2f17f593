#pragma once

#include <atomic>
#include <string>

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace utils {
class Matrix;
}
namespace event {

// Comma-separated arguments of an event.
//
// A matrix argument may be given as its sixteen floats: its text
// (utils::Matrix::toEventDataString) is then written only when the data is
// first read past the arguments before it, so that an event nobody reads that
// far costs no formatting. Reading is safe from several threads at once.
class VELMARIS_CORE_API EventData {
public:
    EventData() = default;
    EventData(std::string data) : data(std::move(data)) {}  // NOLINT: implicit on purpose
    EventData(const char* data) : data(data ? data : "") {} // NOLINT
    // The text `leading` + "," + matrix.toEventDataString().
    EventData(const std::string& leading, const utils::Matrix& matrix);
    EventData(const EventData& other);
    EventData(EventData&& other) noexcept;
    EventData& operator=(const EventData& other);
    EventData& operator=(EventData&& other) noexcept;

    const std::string& getData() const;

    // Field n (counted from 1) without surrounding blanks; empty when absent.
    std::string getArg(unsigned int n) const;

private:
    void writeMatrixText() const;

    // The whole text, or, with a matrix, the arguments before it and their
    // comma.
    std::string data;
    bool hasMatrix = false;
    float matrix[16] = {};
    // With a matrix: 0 while its text is unwritten, 1 while one thread
    // writes it, 2 once `whole` holds the text (then never written again).
    mutable std::atomic<int> state{0};
    mutable std::string whole;
};

} // namespace event
} // namespace core
} // namespace velmaris
