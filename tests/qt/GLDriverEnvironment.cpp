// Keeps the GL driver of a GL widget test program loaded until the process
// ends. Qt lets go of its last GL context during its exit-time teardown, the
// driver is then unloaded, and what it still holds would count as leaked at
// the leak check, from a module LeakSanitizer can no longer name.

#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

namespace {

// The Mesa driver ("swrast_dri.so", ...) and the GLX dispatch libraries that
// load it.
bool isGLDriver(const char* path)
{
    return std::strstr(path, "_dri.so") || std::strstr(path, "libGLX_") || std::strstr(path, "libglapi.so");
}

class GLDriverEnvironment : public ::testing::Environment {
public:
    // After the last test, while the driver is still loaded.
    void TearDown() override
    {
        std::vector<std::string> paths;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                if (info->dlpi_name && isGLDriver(info->dlpi_name))
                    static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
                return 0;
            },
            &paths);
        // RTLD_NOLOAD: only what is loaded already; RTLD_NODELETE: never
        // unloaded from now on. The handle is not closed: its reference is
        // the point.
        for (const std::string& path : paths)
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GLDriverEnvironment);

} // namespace
