// Before any Qt header: Qt defines "slots" as a macro, which the stream
// header uses as a member name.
#include "support/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QMouseEvent>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include "qt/AnimationWidgetsTestSupport.h"
#include "qt/QtAnimationSlider.h"
#include "qt/ScopedSceneLock.h"

using namespace velmaris;
using namespace velmaris::testing;
using qt::QtAnimationSlider;
using boost::posix_time::milliseconds;

namespace {

// A time line 1000 x 40 over 0 .. 10000 ms bound to a player (on a running
// scene thread) whose clip has keys at 0, 2.5 and 5 s.
struct TimeLine : ::testing::Test {
    static void SetUpTestSuite() { qtApplication(); }

    boost::shared_ptr<scene::SceneManager> scene = sceneWithPlayer();
    boost::shared_ptr<scene::AnimationManager> player = scene->getAnimationManager();
    QtAnimationSlider slider;

    TimeLine()
    {
        auto clip = boost::make_shared<scene::Animation>("clip", "");
        auto child = boost::make_shared<scene::Animation>("child", "");
        const Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        addChannel(child, "n/transform", {0.0f, 2.5f, 5.0f}, 16, concat(concat(rows(m), rows(m)), rows(m)));
        clip->addAnimation(child);
        {
            qt::ScopedSceneLock lock(scene);
            addNode(scene, "n");
            player->setAnimation(clip);
        }
        slider.setFixedSize(1000, 40);
        slider.setRange(0, 10000);
    }

    void send(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(x, 20), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &event);
    }
    void release(int x, Qt::MouseButton button) { send(QEvent::MouseButtonRelease, x, button, Qt::NoButton); }
    void drag(int x) { send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); }
    void hover(int x) { send(QEvent::MouseMove, x, Qt::NoButton, Qt::NoButton); }
    void doubleClick(int x) { send(QEvent::MouseButtonDblClick, x, Qt::LeftButton, Qt::LeftButton); }
    void jumpTo(int ms)
    {
        qt::ScopedSceneLock lock(scene);
        player->setTime(milliseconds(ms));
    }

    static bool isYellow(QRgb c) { return qRed(c) > 230 && qGreen(c) > 200 && qBlue(c) < 90; }
    static bool isGreenish(QRgb c) { return qGreen(c) > qRed(c) + 80 && qGreen(c) > qBlue(c) + 80; }
    static bool isBackground(QRgb c) { return qRed(c) == 200 && qGreen(c) == 200 && qBlue(c) == 200; }
};

} // namespace

TEST_F(TimeLine, ReleasingTheLeftButtonSnapsToAKeyWithinOnePercentOfTheMaximum)
{
    struct Case {
        int x;
        Qt::MouseButton button;
        int expected;
    };
    // x / 1000 of 10000 ms: x 255 is 2550, 50 from the key at 2500 (threshold
    // 100); 265 is 2650, too far; the right button sets nothing.
    const Case cases[] = {
        {255, Qt::LeftButton, 2500}, {265, Qt::LeftButton, 2650}, {245, Qt::LeftButton, 2500},
        {5, Qt::LeftButton, 0},      {255, Qt::RightButton, 1234}, {700, Qt::LeftButton, 7000},
    };
    slider.setAnimationManager(player);
    for (const Case& c : cases) {
        slider.setValue(1234);
        release(c.x, c.button);
        EXPECT_EQ(slider.value(), c.expected) << "x " << c.x;
    }
}

TEST_F(TimeLine, WithoutAPlayerOrClipReleaseKeepsThePointedValue)
{
    {
        qt::ScopedSceneLock lock(scene);
        player->setAnimation(boost::shared_ptr<scene::Animation>());
    }
    slider.setAnimationManager(player);
    release(255, Qt::LeftButton);
    EXPECT_EQ(slider.value(), 2550);

    QtAnimationSlider bare;
    bare.setFixedSize(1000, 40);
    bare.setRange(0, 10000);
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(255, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bare, &event);
    EXPECT_EQ(bare.value(), 2550);
}

TEST_F(TimeLine, DraggingSetsTheValueAndHoveringDoesNot)
{
    slider.setAnimationManager(player);
    QSignalSpy changed(&slider, SIGNAL(valueChanged(int)));
    hover(600);
    EXPECT_EQ(slider.value(), 0);
    drag(600);
    EXPECT_EQ(slider.value(), 6000);
    drag(123);
    EXPECT_EQ(slider.value(), 1230);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TimeLine, TheValueAtAPositionDoesNotOverflowOnAWideTimeLine)
{
    // 19999 x 150000 does not fit an int; the value must still be the exact
    // truncated quotient.
    slider.setFixedSize(20000, 40);
    slider.setRange(0, 150000);
    drag(19999);
    EXPECT_EQ(slider.value(), 149992);
    drag(10000);
    EXPECT_EQ(slider.value(), 75000);
}

TEST_F(TimeLine, ADoubleClickMakesThePlayerJumpAndWithoutAPlayerOnlyMovesTheValue)
{
    doubleClick(300); // no player set yet
    EXPECT_EQ(slider.value(), 3000);
    EXPECT_EQ(player->getCurrentTime(), milliseconds(0));

    slider.setAnimationManager(player);
    doubleClick(420);
    EXPECT_EQ(slider.value(), 4200);
    // The scene thread keeps the paused player where it jumped.
    EXPECT_EQ(player->getCurrentTime(), milliseconds(4200));
    EXPECT_TRUE(sceneLockIsFree(scene));
}

TEST_F(TimeLine, RulerHasAShortTickEvery500AndALabelledLongTickEvery1000)
{
    slider.setFixedSize(1200, 40);
    slider.setRange(0, 1200); // no player: background, handle, ticks, value marker
    slider.setValue(0);
    const QImage image = paint(slider);
    auto darkIn = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            if (isDark(image.pixel(x, y)))
                return true;
        return false;
    };
    // h 40: long ticks run from y 30 (h - h/4), short ones from y 35 (h - h/8).
    EXPECT_TRUE(darkIn(498, 502, 38));
    EXPECT_FALSE(darkIn(498, 502, 32));
    EXPECT_TRUE(darkIn(998, 1002, 38));
    EXPECT_TRUE(darkIn(998, 1002, 32));
    // The label 1000 stands on the long tick's top, to its right.
    bool label = false;
    for (int y = 10; y < 30; ++y)
        label = label || darkIn(1003, 1040, y);
    EXPECT_TRUE(label);
    EXPECT_TRUE(isBackground(image.pixel(750, 20)));

    slider.setRange(0, 500);
    const QImage none = paint(slider);
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            ASSERT_FALSE(isDark(none.pixel(x, y))) << x << "," << y;
}

TEST_F(TimeLine, KeysAreMarkedAndTheKeyAtTheCurrentTimeIsHighlighted)
{
    slider.setAnimationManager(player);
    jumpTo(2500);
    hover(900); // the mouse far from every key
    const QImage image = paint(slider);
    // Keys at 0, 2500 and 5000 ms are at x 0, 250 and 500 (looked at above
    // the ruler's labels).
    EXPECT_TRUE(isYellow(image.pixel(500, 5)));
    EXPECT_TRUE(isBackground(image.pixel(505, 5)));
    // The key within 5 ms of the current time glows green over x 245 .. 254.
    EXPECT_TRUE(isGreenish(image.pixel(253, 5)));
    EXPECT_TRUE(isGreenish(image.pixel(246, 5)));
    EXPECT_TRUE(isBackground(image.pixel(240, 5)));

    // The mouse near the key at 5000 ms highlights that one too.
    hover(502);
    const QImage hovered = paint(slider);
    EXPECT_TRUE(isGreenish(hovered.pixel(503, 5)));
}

TEST_F(TimeLine, AMaximumOfZeroDrawsAndHandlesTheMouse)
{
    slider.setAnimationManager(player);
    slider.setRange(0, 0);
    jumpTo(1000); // away from every key: no highlight
    const QImage image = paint(slider);
    // Everything stands at x 0: the handle covers x -5 .. 4, the rest of the
    // line is background.
    EXPECT_EQ(image.pixel(3, 20), qRgb(150, 150, 150));
    EXPECT_TRUE(isBackground(image.pixel(20, 20)));
    EXPECT_TRUE(isBackground(image.pixel(500, 20)));
    EXPECT_TRUE(isBackground(image.pixel(999, 20)));
    hover(500);
    drag(500);
    release(500, Qt::LeftButton);
    doubleClick(500);
    EXPECT_EQ(slider.value(), 0);
    paint(slider);
}

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

TEST_F(TimeLine, RepaintsOnlyWhenWhatItShowsChanges)
{
    slider.setAnimationManager(player);
    slider.show();
    processUntil([] { return false; }, 150);
    PaintCounter paints;
    slider.installEventFilter(&paints);
    // Six 50 ms timer periods.
    const auto paintsIn300ms = [&] {
        paints.count = 0;
        processUntil([] { return false; }, 300);
        return paints.count;
    };
    const auto repaintsAfter = [&](const std::function<void()>& change) {
        paints.count = 0;
        change();
        return processUntil([&] { return paints.count > 0; }, 1000);
    };

    EXPECT_EQ(paintsIn300ms(), 0);
    EXPECT_TRUE(repaintsAfter([&] { jumpTo(1500); }));
    EXPECT_EQ(paintsIn300ms(), 0);
    EXPECT_TRUE(repaintsAfter([&] {
        qt::ScopedSceneLock lock(scene);
        player->insertKeyframe(7.0f);
    }));
    EXPECT_EQ(paintsIn300ms(), 0);
    EXPECT_TRUE(repaintsAfter([&] { slider.setRange(0, 8000); }));
    EXPECT_EQ(paintsIn300ms(), 0);
    // A playing clip moves the current-time marker on every tick.
    EXPECT_TRUE(repaintsAfter([&] {
        qt::ScopedSceneLock lock(scene);
        player->resume();
    }));
    EXPECT_GT(paintsIn300ms(), 2);
    slider.removeEventFilter(&paints);
}
