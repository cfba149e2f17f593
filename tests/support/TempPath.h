#pragma once

#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace velmaris {
namespace testing {

// A path in the test temporary folder that no other test process uses:
// several test runs may share the machine.
inline std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "velmaris_" + std::to_string(::getpid()) + "_" + name;
}

} // namespace testing
} // namespace velmaris
