#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

// Real PLY files written by other tools live outside the repository, in the
// folder the build's VELMARIS_DATA_DIR cache variable names.
namespace velmaris::testing {

inline std::string plyDataFile(const std::string& name)
{
    return std::string(VELMARIS_DATA_DIR) + "/ply/" + name;
}

inline bool dataDirAvailable()
{
    struct stat st;
    return ::stat((std::string(VELMARIS_DATA_DIR) + "/ply").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace velmaris::testing

// Skips the calling test when the data folder is absent (a clone on its own).
#define VELMARIS_REQUIRE_DATA_DIR()                                                                       \
    do {                                                                                                  \
        if (!::velmaris::testing::dataDirAvailable())                                                     \
            GTEST_SKIP() << "no PLY data in " VELMARIS_DATA_DIR "/ply; set the CMake cache variable "    \
                            "VELMARIS_DATA_DIR to the folder that holds ply/";                            \
    } while (false)
