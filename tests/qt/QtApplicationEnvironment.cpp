// One QApplication for the whole test program, made on the main thread
// before the first test runs.

#include <QApplication>
#include <QList>
#include <QScreen>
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
    void SetUp() override
    {
        application = new QApplication(argc, argv);
        // Qt lets go of the platform's screens during its own exit-time
        // teardown, before the leak check runs; held here, they stay
        // reachable like the application itself.
        const QList<QScreen*> all = application->screens();
        for (int i = 0; i < all.size() && i < maxScreens; ++i)
            screens[i] = all[i];
    }

private:
    QApplication* application = nullptr;
    // Plain storage, which no destructor clears at exit.
    static constexpr int maxScreens = 8;
    static QScreen* screens[maxScreens];
};

QScreen* QtApplicationEnvironment::screens[QtApplicationEnvironment::maxScreens];

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
