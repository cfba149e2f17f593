// One QApplication for the whole test program, made on the main thread
// before the first test runs.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

int argc = 1;
char name[] = "qt_tests";
char* argv[] = {name, nullptr};

class QtApplicationEnvironment : public ::testing::Environment {
public:
    // Never destroyed: the offscreen platform's screen outlives a destroyed
    // application unreferenced, which LeakSanitizer would count; an
    // application alive at exit keeps everything reachable.
    void SetUp() override { application = new QApplication(argc, argv); }

private:
    QApplication* application = nullptr;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
