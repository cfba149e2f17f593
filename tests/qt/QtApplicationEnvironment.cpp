// One QApplication for the whole test program, made on the main thread
// before the first test runs.

#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application.reset(new QApplication(argc, argv)); }
    void TearDown() override { application.reset(); }

private:
    int argc = 1;
    char name[9] = "qt_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
