// Before any Qt header: Qt defines "slots" as a macro, which the stream
// header uses as a member name.
#include "support/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>

#include <boost/make_shared.hpp>

#include "qt/AnimationWidgetsTestSupport.h"
#include "qt/QtAnimationDock.h"
#include "qt/QtAnimationSlider.h"
#include "qt/QtNewAnimationDialog.h"
#include "qt/ScopedSceneLock.h"
#include "scene/Node.h"
#include "scene/transform/TransformationTranslate.h"

using namespace velmaris;
using namespace velmaris::testing;
using boost::posix_time::milliseconds;
using qt::QtAnimationDock;
using qt::QtAnimationSlider;
using qt::QtNewAnimationDialog;
using scene::Animation;

namespace {

// What a message box showed before it was answered.
struct Shown {
    // Held by value, because the box is freed once it has been answered and the tests compare
    // afterwards.
    QString text;
    QString informative;
    QMessageBox::StandardButtons buttons;
};

// A dock bound to a scene whose player runs on the scene thread; the scene
// has two nodes. Modal windows are answered by the driver.
struct Dock : ::testing::Test {
    // A widget needs a QApplication before it is constructed, and the dock is a member. This runs
    // before the first fixture object is made.
    static void SetUpTestSuite() { qtApplication(); }

    // Members are built in this order and destroyed in reverse: the player is read from the scene,
    // and the dock, declared last, goes first while scene and driver still exist. The constructor
    // does not bind the dock; the tests call setSceneManager themselves, so that clips and answers
    // can be prepared before it.
    boost::shared_ptr<scene::SceneManager> scene = sceneWithPlayer();
    boost::shared_ptr<scene::AnimationManager> player = scene->getAnimationManager();
    boost::shared_ptr<scene::Node> n1, n2;
    ModalDriver modals;
    QtAnimationDock dock;

    Dock()
    {
        qt::ScopedSceneLock lock(scene);
        n1 = addNode(scene, "n1");
        n2 = addNode(scene, "n2");
    }
    ~Dock() override
    {
        // Checked at the end of every test, including one that an ASSERT cut short: no window
        // opened without a prepared answer, and no prepared answer was left over.
        EXPECT_EQ(modals.unexpected(), 0);
        EXPECT_EQ(modals.pending(), 0);
    }

    QAction* action(const char* text)
    {
        for (QAction* a : dock.findChildren<QAction*>())
            if (a->text() == QLatin1String(text))
                return a;
        // ASSERT macros need a function that returns void, so the failure is added by hand. The
        // text must match exactly, with the ampersand that marks the shortcut letter.
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }
    QComboBox* combo() { return dock.findChild<QComboBox*>(); }
    // The dock has two spin boxes, so type alone would not tell them apart and the object name
    // decides. The combo box and the time line are found by type.
    QSpinBox* currentTime() { return dock.findChild<QSpinBox*>("currentTimeSpinBox"); }
    QSpinBox* animationTime() { return dock.findChild<QSpinBox*>("animationTimeSpinBox"); }
    QtAnimationSlider* timeLine() { return dock.findChild<QtAnimationSlider*>(); }

    void answerNewAnimation(const QString& name, int length, bool accept = true)
    {
        // This only stores the answer, so it has to come before the action that opens the dialog.
        // The lambda runs after this function has returned, hence the copies of name, length and
        // accept.
        modals.expect([=](QWidget* modal) {
            QtNewAnimationDialog* dialog = qobject_cast<QtNewAnimationDialog*>(modal);
            ASSERT_TRUE(dialog);
            dialog->findChild<QLineEdit*>()->setText(name);
            dialog->findChild<QSpinBox*>()->setValue(length);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }
    void answerBox(QMessageBox::StandardButton answer, Shown* shown = nullptr)
    {
        // As above, the answer is queued before the box opens. Only the pointer is copied, so the
        // Shown it points to has to live until the box has been answered.
        modals.expect([=](QWidget* modal) {
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            if (shown)
                *shown = Shown{box->text(), box->informativeText(), box->standardButtons()};
            // Clicking the real button closes the box the way a user would, so the dock receives
            // its normal result.
            box->button(answer)->click();
        });
    }

    void newAnimation(const QString& name, int length)
    {
        answerNewAnimation(name, length);
        // The dialog is answered while trigger() runs, so the new clip can be checked on the very
        // next line.
        action("&New Animation")->trigger();
    }
    void editOn()
    {
        // The action toggles: calling this while edit mode is on would switch it off, and the
        // assertion would report it.
        action("&Edit Mode")->trigger();
        ASSERT_TRUE(action("&Edit Mode")->isChecked());
    }
    // Moves the time line; the paused player heads there, but never past
    // the clip's last key.
    void moveTo(int ms) { timeLine()->setValue(ms); }
    // Times are in seconds and in the order the keys were inserted, not sorted, while the time
    // line counts milliseconds. Keys set at 2000 and then 1000 read as 0, 2, 1.
    std::vector<float> frameTimes() { return player->getFrameTimes(); }
    std::vector<std::string> libraryIds()
    {
        std::vector<std::string> ids;
        for (const auto& clip : scene->getAnimationsLibrary())
            ids.push_back(clip->getID());
        return ids;
    }
    std::vector<std::string> comboItems()
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo()->count(); ++i)
            items.push_back(combo()->itemText(i).toStdString());
        return items;
    }
    // A clip the editor cannot key: its node has a translation element.
    boost::shared_ptr<Animation> invalidClip(const std::string& id)
    {
        auto clip = boost::make_shared<Animation>(id, "");
        auto node = boost::make_shared<scene::Node>(scene);
        // This element is what makes the clip invalid for the editor, which works on nodes with a
        // "transform" element. The node is handed to the clip only and is not added to the scene's
        // tree.
        node->setOriginalTransformations({boost::make_shared<scene::TransformationTranslate>()});
        clip->setTargetNode(node);
        return clip;
    }
    boost::shared_ptr<Animation> validClip(const std::string& id, int range = 4000)
    {
        // The clip has a range but neither a target node nor keys, which is enough for the dock to
        // count it as valid.
        auto clip = boost::make_shared<Animation>(id, "");
        clip->setTimeRange(range);
        return clip;
    }
    void addClips(const std::vector<boost::shared_ptr<Animation>>& clips)
    {
        // The player runs on the scene thread, so the clips are added under the scene lock.
        qt::ScopedSceneLock lock(scene);
        for (const auto& clip : clips)
            scene->addAnimation(clip);
    }
    // The edit-mode check mark, the flag (seen through the controls it
    // enables) and the key-frame actions always agree.
    void expectEditMode(bool on)
    {
        EXPECT_EQ(action("&Edit Mode")->isChecked(), on);
        EXPECT_EQ(currentTime()->isEnabled(), on);
        EXPECT_EQ(animationTime()->isEnabled(), on);
        EXPECT_EQ(action("&Insert Keyframe")->isEnabled(), on);
        EXPECT_EQ(action("&Delete Keyframe")->isEnabled(), on);
    }
    static QRgb iconColour(const QAction* a)
    {
        const QImage image = a->icon().pixmap(16, 16).toImage();
        // The test's icons are told apart by the pixel in their middle. An action without an icon
        // gives 0, which equals no qRgb colour because those are opaque and 0 has no alpha.
        return image.isNull() ? 0 : image.pixel(8, 8);
    }
};

} // namespace

TEST_F(Dock, BuildsItsToolBarAndBindingAnEmptySceneLeavesTheControlsAtZero)
{
    EXPECT_EQ(dock.windowTitle(), "Animation");
    EXPECT_EQ(action("&Insert Keyframe")->shortcut(), QKeySequence("Ctrl+Space"));
    EXPECT_TRUE(action("&Edit Mode")->isCheckable());
    EXPECT_EQ(animationTime()->maximum(), 120000);
    // The time line's limit while there is no clip. A dock that moves to a scene without clips has
    // to come back to this value.
    EXPECT_EQ(timeLine()->maximum(), 10000);

    dock.setSceneManager(boost::shared_ptr<scene::SceneManager>()); // changes nothing
    dock.setSceneManager(scene);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_FALSE(currentTime()->isEnabled());
    EXPECT_FALSE(animationTime()->isEnabled());
    EXPECT_EQ(currentTime()->value(), 0);
    EXPECT_EQ(animationTime()->value(), 0);
    EXPECT_EQ(timeLine()->value(), 0);
    expectEditMode(false);
}

TEST_F(Dock, ANewAnimationIsSelectedPausedAtZeroWithItsKeyAtZeroAndItsRange)
{
    // With one clip already there, the new one lands at index 1. That shows it was selected
    // because it is new and not because it comes first.
    addClips({validClip("first")});
    dock.setSceneManager(scene);
    newAnimation("walk", 5000);

    EXPECT_EQ(libraryIds(), (std::vector<std::string>{"first", "walk"}));
    EXPECT_EQ(comboItems(), (std::vector<std::string>{"first", "walk"}));
    EXPECT_EQ(combo()->currentIndex(), 1);
    ASSERT_TRUE(player->getAnimation());
    EXPECT_EQ(player->getAnimation()->getID(), "walk");
    EXPECT_EQ(player->getAnimation()->getTimeRange(), 5000);
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(player->getCurrentTime(), milliseconds(0));
    EXPECT_EQ(frameTimes(), std::vector<float>{0.0f});
    // Duration and range differ: the duration is the time of the last key, here the one at 0, and
    // the range is the length typed into the dialog, 5000.
    EXPECT_EQ(player->getAnimation()->getDuration(), milliseconds(0));
    // Both nodes have their key at 0 s.
    EXPECT_EQ(player->getTargetedTransformationsForNode(n1), std::vector<std::string>{"transform"});
    EXPECT_EQ(player->getTargetedTransformationsForNode(n2), std::vector<std::string>{"transform"});
    EXPECT_EQ(timeLine()->minimum(), 0);
    EXPECT_EQ(timeLine()->maximum(), 5000);
    EXPECT_EQ(currentTime()->maximum(), 5000);
    EXPECT_EQ(animationTime()->value(), 5000);
    // The dialog was freed once answered.
    EXPECT_TRUE(modals.lastModal.isNull());
    EXPECT_TRUE(dock.findChildren<QtNewAnimationDialog*>().isEmpty());
}

TEST_F(Dock, NewAnimationCancelledOrWithoutNodesAddsNothingAndAnEmptyNameIsAccepted)
{
    dock.setSceneManager(scene);
    answerNewAnimation("walk", 5000, false);
    action("&New Animation")->trigger();
    EXPECT_TRUE(libraryIds().empty());
    EXPECT_TRUE(modals.lastModal.isNull());

    newAnimation("", 3000);
    // This list holds one empty string and is not an empty list: the clip exists, with an empty
    // name.
    EXPECT_EQ(libraryIds(), std::vector<std::string>{""});

    // A scene without nodes opens no dialog (the driver would count it).
    auto bare = sceneWithPlayer();
    // A second dock is needed for the second scene. The action() helper searches the fixture's
    // dock only, so the action is looked up by hand.
    QtAnimationDock other;
    other.setSceneManager(bare);
    for (QAction* a : other.findChildren<QAction*>())
        if (a->text() == "&New Animation")
            a->trigger();
    EXPECT_TRUE(bare->getAnimationsLibrary().empty());
}

TEST_F(Dock, KeyFramesAreInsertedAtTheTimeLineAndDeletedExceptTheFirst)
{
    dock.setSceneManager(scene);
    newAnimation("walk", 5000);
    editOn();

    // The later time comes first on purpose. When the key at 2000 is set, the last key is still at
    // 0 and the paused player cannot go past it, so the key can only get its time from the time
    // line.
    for (int ms : {2000, 1000}) {
        moveTo(ms);
        action("&Insert Keyframe")->trigger();
        EXPECT_EQ(timeLine()->value(), ms);
    }
    EXPECT_EQ(frameTimes(), (std::vector<float>{0.0f, 2.0f, 1.0f}));
    EXPECT_EQ(player->getAnimation()->getDuration(), milliseconds(2000));

    // Keys at 0, 1 and 2 s, range 5000, time line at 2000: the key at 2 s
    // goes and the player heads for 990 ms.
    moveTo(2000);
    action("&Delete Keyframe")->trigger();
    EXPECT_EQ(frameTimes(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(player->getAnimation()->getDuration(), milliseconds(1000));
    // 990 is 10 ms before the new last key at 1000. The player gets there on the scene thread, so
    // the test waits for it.
    EXPECT_TRUE(processUntil([&] { return player->getCurrentTime() == milliseconds(990); }));

    // Below 10 ms nothing is deleted: the key at 0 stays.
    moveTo(5);
    // The time line stands at 5 ms, under the limit of 10, so both keys stay.
    action("&Delete Keyframe")->trigger();
    EXPECT_EQ(frameTimes(), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(Dock, AnimationTimeOnlyGrowsTheRangeBeyondTheLastKey)
{
    dock.setSceneManager(scene);
    newAnimation("walk", 5000);
    editOn();
    moveTo(4000);
    action("&Insert Keyframe")->trigger();

    animationTime()->setValue(3000);
    // setValue emits valueChanged but not editingFinished, which Qt sends when the user presses
    // Enter or leaves the field, so it is emitted by hand. 3000 lies before the key at 4000, so
    // the range stays at 5000.
    emit animationTime()->editingFinished();
    EXPECT_EQ(player->getAnimation()->getTimeRange(), 5000);
    EXPECT_EQ(timeLine()->maximum(), 5000);

    animationTime()->setValue(8000);
    emit animationTime()->editingFinished();
    // 8000 lies beyond the last key at 4000, so the range grows, and the limits of the time line
    // and the current time follow it.
    EXPECT_EQ(player->getAnimation()->getTimeRange(), 8000);
    EXPECT_EQ(timeLine()->maximum(), 8000);
    EXPECT_EQ(currentTime()->maximum(), 8000);
}

TEST_F(Dock, EditModeFlagAndCheckMarkAgreeOnValidAndInvalidClips)
{
    addClips({validClip("valid"), invalidClip("invalid")});
    // Binding the scene opens the box about the invalid clip, so the answer has to be ready before
    // that call. Keeping the clip leaves it at index 1 for the steps below.
    answerBox(QMessageBox::No); // keep the invalid clip
    dock.setSceneManager(scene);
    ASSERT_EQ(combo()->currentIndex(), 0);

    struct Step {
        const char* what;
        int select; // combo index to choose first, or -1
        bool click; // then click edit mode
        bool on;    // edit mode afterwards
    };
    // The steps build on each other: each starts from the clip and the mode the one before it
    // left, so their order matters. Step four, for example, shows that edit mode does not come
    // back by itself when the valid clip is chosen again.
    const Step steps[] = {
        {"on for a valid clip", -1, true, true},
        {"choosing an invalid clip switches it off", 1, false, false},
        {"clicking on an invalid clip leaves it off", -1, true, false},
        {"back on the valid clip it stays off", 0, false, false},
        {"and the next click switches it on", -1, true, true},
        {"and the one after off", -1, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.select >= 0)
            combo()->setCurrentIndex(step.select);
        if (step.click)
            action("&Edit Mode")->trigger();
        expectEditMode(step.on);
    }
}

TEST_F(Dock, EditModeIsRefusedWithoutAnimationsOrNodesAndEndsOnRebinding)
{
    dock.setSceneManager(scene);
    action("&Edit Mode")->trigger(); // no animation yet
    expectEditMode(false);

    newAnimation("walk", 5000);
    editOn();
    expectEditMode(true);
    // Even binding the same scene again counts: the mode ends, although the clip and the nodes are
    // still there.
    dock.setSceneManager(scene); // rebinding leaves edit mode
    expectEditMode(false);
}

TEST_F(Dock, YesDeletesOnlyTheInvalidAnimationsTheBoxAskedAbout)
{
    struct Case {
        QMessageBox::StandardButton answer;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {QMessageBox::Yes, {"a", "c"}},
        {QMessageBox::No, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        // Yes removes clips for good, so each answer gets its own scene and its own dock.
        auto fresh = sceneWithPlayer();
        {
            qt::ScopedSceneLock lock(fresh);
            addNode(fresh, "n");
            // Valid and invalid clips alternate. Removing "b" moves the later ones up, so a
            // deletion that went by stale positions would hit the wrong clip or miss "d".
            for (auto clip : {validClip("a"), invalidClip("b"), validClip("c"), invalidClip("d")})
                fresh->addAnimation(clip);
        }
        Shown shown;
        answerBox(c.answer, &shown);
        QtAnimationDock other;
        other.setSceneManager(fresh);

        EXPECT_EQ(shown.text, "There are invalid animations and they can not be edited in Velmaris.");
        EXPECT_EQ(shown.informative, "Do you want to delete these animations?");
        EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        std::vector<std::string> ids;
        for (const auto& clip : fresh->getAnimationsLibrary())
            ids.push_back(clip->getID());
        EXPECT_EQ(ids, c.kept);
        QComboBox* box = other.findChild<QComboBox*>();
        EXPECT_EQ(box->count(), static_cast<int>(c.kept.size()));
        // "a" is valid and stands first in both cases, so it is the selected clip and the player's
        // clip whichever answer was given.
        EXPECT_EQ(box->currentIndex(), 0);
        ASSERT_TRUE(fresh->getAnimationManager()->getAnimation());
        EXPECT_EQ(fresh->getAnimationManager()->getAnimation()->getID(), "a");
        EXPECT_TRUE(modals.lastModal.isNull()); // the box was freed
    }
}

TEST_F(Dock, YesOnTheOnlyInvalidAnimationLeavesNone)
{
    addClips({invalidClip("broken")});
    answerBox(QMessageBox::Yes);
    dock.setSceneManager(scene);
    EXPECT_TRUE(libraryIds().empty());
    EXPECT_EQ(combo()->count(), 0);
    // With no clip left to fall back on, the player is left without one and does not keep the
    // deleted clip.
    EXPECT_FALSE(player->getAnimation());
}

TEST_F(Dock, DeleteAnimationAsksAndRemovesTheCurrentOneOnYes)
{
    addClips({validClip("a"), validClip("b")});
    dock.setSceneManager(scene);
    // The second clip is made current, so that deleting the current one cannot be confused with
    // deleting the first.
    combo()->setCurrentIndex(1);

    Shown shown;
    answerBox(QMessageBox::No, &shown);
    action("&Delete Animation")->trigger();
    EXPECT_EQ(shown.text, "Do you want to delete the current Animation?");
    EXPECT_EQ(libraryIds(), (std::vector<std::string>{"a", "b"}));

    answerBox(QMessageBox::Yes);
    action("&Delete Animation")->trigger();
    EXPECT_EQ(libraryIds(), std::vector<std::string>{"a"});
    EXPECT_EQ(comboItems(), std::vector<std::string>{"a"});
    // The player moves on to the remaining clip together with the combo box.
    EXPECT_EQ(player->getAnimation()->getID(), "a");
    EXPECT_TRUE(modals.lastModal.isNull());
}

TEST_F(Dock, ChoosingAClipPausesAndRewindsTheTimeLine)
{
    addClips({validClip("a", 4000), validClip("b", 7000)});
    dock.setSceneManager(scene);
    // A time other than 0 and a running player are set up first, since otherwise neither the
    // rewind nor the pause would show. The ranges 4000 and 7000 differ so that the limits prove
    // which clip they come from.
    timeLine()->setValue(1500);
    action("&Pause Animations")->trigger(); // play
    ASSERT_FALSE(player->paused());

    combo()->setCurrentIndex(1);
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(player->getAnimation()->getID(), "b");
    EXPECT_EQ(timeLine()->maximum(), 7000);
    EXPECT_EQ(timeLine()->value(), 0);
    EXPECT_EQ(currentTime()->maximum(), 7000);
    EXPECT_EQ(animationTime()->value(), 7000);
}

TEST_F(Dock, PauseActionTogglesThePlayerAndItsIconShowsTheNextClick)
{
    const QRgb red = qRgb(255, 0, 0);   // the test's ":/icons/pause.png"
    const QRgb green = qRgb(0, 255, 0); // its ":/icons/resume.png"
    dock.setSceneManager(scene);
    newAnimation("walk", 2000);
    QAction* pause = action("&Pause Animations");
    QSignalSpy paused(&dock, SIGNAL(animationPaused(bool)));
    // The new clip is paused, so the next click would play it, and the icon shows that click and
    // not the present state.
    EXPECT_EQ(iconColour(pause), green);

    pause->trigger();
    EXPECT_FALSE(player->paused());
    EXPECT_EQ(iconColour(pause), red);
    pause->trigger();
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(iconColour(pause), green);
    EXPECT_EQ(pause->text(), "&Pause Animations");

    // One signal for each click and no more, carrying the new state: false after the first, true
    // after the second.
    ASSERT_EQ(paused.count(), 2);
    EXPECT_FALSE(paused.at(0).at(0).toBool());
    EXPECT_TRUE(paused.at(1).at(0).toBool());
}

TEST_F(Dock, KeysRecordedFromMovedNodesPlayBackOnTheSceneThread)
{
    dock.setSceneManager(scene);
    newAnimation("walk", 2000);
    editOn();
    moveTo(1000);
    {
        qt::ScopedSceneLock lock(scene);
        // The node is moved before the key is inserted, so the key at 1000 ms records x 4, while
        // the key at 0 was recorded before the move.
        n1->setTranslation(Eigen::Translation3f(4.0f, 0.0f, 0.0f));
    }
    action("&Insert Keyframe")->trigger();

    action("&Pause Animations")->trigger(); // play: 0 .. 1000 ms, looping
    // The scene thread moves the node during playback, so every reading takes the lock and lets it
    // go again before the next wait.
    auto x = [&] {
        qt::ScopedSceneLock lock(scene);
        return n1->getTranslation().x();
    };
    // Only values between the two keys count. A node that merely jumped from one key to the other
    // would never be seen inside this range.
    EXPECT_TRUE(processUntil([&] { return x() > 0.5f && x() < 3.5f; }));
    action("&Pause Animations")->trigger();
    EXPECT_TRUE(player->paused());
}

TEST_F(Dock, AddCameraPutsACameraOnTheAnimationCameraNodeWhereTheDefaultCameraStands)
{
    dock.setSceneManager(scene);
    newAnimation("walk", 2000);
    action("&Add Camera")->trigger();
    const boost::shared_ptr<scene::Node> camera = scene->getNodeByID("AnimationCamera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->getInstanceCameraCount(), 1u);
    // The single element is named "transform", the same name the clips target on n1 and n2, and so
    // not the kind of element that makes a clip invalid.
    ASSERT_EQ(camera->getOriginalTransformations().size(), 1u);
    EXPECT_EQ(camera->getOriginalTransformations()[0]->getSid(), "transform");
}

TEST_F(Dock, KeyFrameActionsWithoutACurrentClipDoNothing)
{
    // Edit mode stays on when the last animation is deleted, and with it the
    // key-frame actions, while the player has no clip any more.
    dock.setSceneManager(scene);
    newAnimation("walk", 5000);
    editOn();
    answerBox(QMessageBox::Yes);
    action("&Delete Animation")->trigger();
    ASSERT_FALSE(player->getAnimation());
    // A disabled QAction ignores trigger(), and then the calls below would prove nothing. This
    // makes sure that they reach the dock.
    ASSERT_TRUE(action("&Delete Keyframe")->isEnabled());

    moveTo(1000);
    action("&Delete Keyframe")->trigger();
    action("&Insert Keyframe")->trigger();
    animationTime()->setValue(9000);
    // The same order as when a user finishes typing: the value first, then the signal. Without a
    // clip there is no range to change.
    emit animationTime()->editingFinished();
    EXPECT_FALSE(player->getAnimation());
    EXPECT_TRUE(libraryIds().empty());
}

TEST_F(Dock, TheSceneLockIsFreeWheneverTheDockUpdatesItsWidgets)
{
    addClips({validClip("a"), invalidClip("b")});
    int checks = 0, held = 0;
    // Runs directly inside the signal, while the dock is still in the middle of its update. That
    // is the moment at which the lock must be free, because a slot connected there may need it.
    auto check = [&] {
        ++checks;
        if (!sceneLockIsFree(scene, 500))
            ++held;
    };
    // Connected before the scene is bound, so the first filling of the widgets is checked as well.
    QObject::connect(timeLine(), &QtAnimationSlider::valueChanged, check);
    QObject::connect(combo(), QOverload<int>::of(&QComboBox::currentIndexChanged), check);
    QObject::connect(currentTime(), QOverload<int>::of(&QSpinBox::valueChanged), check);
    QObject::connect(&dock, &QtAnimationDock::animationPaused, check);
    QObject::connect(action("&Edit Mode"), &QAction::toggled, check);

    answerBox(QMessageBox::Yes);
    dock.setSceneManager(scene);
    newAnimation("walk", 3000);
    editOn();
    moveTo(1000);
    action("&Insert Keyframe")->trigger();
    action("&Delete Keyframe")->trigger();
    action("&Pause Animations")->trigger();
    action("&Pause Animations")->trigger();
    action("&Add Camera")->trigger();
    // "b" is deleted on binding and "walk" is added behind "a", so index 0 goes back to "a". The
    // next lines then delete "a".
    combo()->setCurrentIndex(0);
    answerBox(QMessageBox::Yes);
    action("&Delete Animation")->trigger();

    // Without this the test would also pass if no signal had ever run the check.
    EXPECT_GT(checks, 0);
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(sceneLockIsFree(scene));
}

TEST_F(Dock, DrivingThePlayerWhileTheSceneThreadPlaysIt)
{
    dock.setSceneManager(scene);
    newAnimation("walk", 3000);
    editOn();
    QAction* pause = action("&Pause Animations");
    for (int i = 0; i < 150; ++i) {
        // The position jumps ahead by 170 ms and wraps below the range of 3000: round 17 gives
        // 2890 and round 18 gives 3060 - 3000 = 60. Keys are therefore set and deleted both early
        // and late in the clip.
        timeLine()->setValue((i * 170) % 3000);
        // Every fifth round inserts and every seventh deletes, so most rounds do one or neither,
        // and rounds such as 0 and 35 do both in a row.
        if (i % 5 == 0)
            action("&Insert Keyframe")->trigger();
        if (i % 7 == 0)
            action("&Delete Keyframe")->trigger();
        // Toggled in each round, so the edits meet a playing player as well as a paused one.
        pause->trigger();
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(i % 50, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(timeLine(), &click);
        // Painting the time line while the scene thread plays the clip is part of the load, not
        // just a check of the picture.
        const QImage image = paint(*timeLine());
        EXPECT_FALSE(image.isNull());
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The rounds mix toggles with mouse input, so the final state is read and not assumed before
    // the player is stopped.
    if (!player->paused())
        pause->trigger();
    EXPECT_TRUE(player->paused());
    EXPECT_TRUE(sceneLockIsFree(scene));
}

TEST_F(Dock, ThePauseIconFollowsThePlayerWhoeverChangesIt)
{
    const QRgb red = qRgb(255, 0, 0);   // ":/icons/pause.png": a click pauses
    const QRgb green = qRgb(0, 255, 0); // ":/icons/resume.png": a click plays
    dock.setSceneManager(scene);
    newAnimation("walk", 2000);
    QAction* pause = action("&Pause Animations");
    ASSERT_EQ(iconColour(pause), green);

    // As the view's context menu does: the player is resumed directly.
    {
        qt::ScopedSceneLock lock(scene);
        // The call goes past the dock's action, so the dock has to notice the change by itself.
        // The icon may follow a little later, hence the wait of up to 1000 ms.
        player->resume();
    }
    EXPECT_TRUE(processUntil([&] { return iconColour(pause) == red; }, 1000));
    pause->trigger();
    EXPECT_TRUE(player->paused());
    // No wait here: a click on the dock's own action updates the icon before trigger() returns.
    EXPECT_EQ(iconColour(pause), green);

    {
        qt::ScopedSceneLock lock(scene);
        // The player is paused already, so this pair changes its state once, to playing. The icon
        // has to end on the last state even though both calls come under one lock.
        player->pause();
        player->resume();
    }
    EXPECT_TRUE(processUntil([&] { return iconColour(pause) == red; }, 1000));
    {
        qt::ScopedSceneLock lock(scene);
        player->pause();
    }
    EXPECT_TRUE(processUntil([&] { return iconColour(pause) == green; }, 1000));
    pause->trigger();
    EXPECT_FALSE(player->paused());
    EXPECT_EQ(iconColour(pause), red);
}

TEST_F(Dock, AnotherSceneDropsTheClipsAndTimesOfTheOldOne)
{
    struct Case {
        const char* name;
        bool withPlayer;
    };
    for (const Case& c : {Case{"with a player", true}, Case{"without a player", false}}) {
        SCOPED_TRACE(c.name);
        QtAnimationDock fresh;
        // The clips go into the fixture's scene, which both rounds share. The clean-up at the end
        // of the loop body makes the count of 1 hold in the second round too.
        addClips({validClip("a", 4000)});
        fresh.setSceneManager(scene);
        // The old time is moved off 0, so that the 0 expected after the change of scene is a real
        // reset.
        fresh.findChild<QtAnimationSlider*>()->setValue(1500);
        ASSERT_EQ(fresh.findChild<QComboBox*>()->count(), 1);
        ASSERT_EQ(fresh.findChild<QtAnimationSlider*>()->maximum(), 4000);
        const bool pausedBefore = player->paused();

        boost::shared_ptr<scene::SceneManager> other =
            c.withPlayer ? sceneWithPlayer() : boost::make_shared<scene::SceneManager>();
        {
            qt::ScopedSceneLock lock(other);
            // The new scene needs a node, because "New Animation" opens no dialog without one and
            // the prepared answer would be left over.
            addNode(other, "m");
        }
        fresh.setSceneManager(other);
        EXPECT_EQ(fresh.findChild<QComboBox*>()->count(), 0);
        EXPECT_EQ(fresh.findChild<QtAnimationSlider*>()->maximum(), 10000);
        EXPECT_EQ(fresh.findChild<QtAnimationSlider*>()->value(), 0);
        EXPECT_EQ(fresh.findChild<QSpinBox*>("currentTimeSpinBox")->value(), 0);
        // With no clip there is no time to choose, so the upper limit is 0, whereas the time line
        // goes back to its initial 10000.
        EXPECT_EQ(fresh.findChild<QSpinBox*>("currentTimeSpinBox")->maximum(), 0);
        EXPECT_EQ(fresh.findChild<QSpinBox*>("animationTimeSpinBox")->value(), 0);

        // The controls now act on the new scene only.
        for (QAction* a : fresh.findChildren<QAction*>())
            if (a->text() == "&Pause Animations")
                a->trigger();
        // The pause action was triggered after the change of scene. The old player must not have
        // felt it, and it still holds its own clip.
        EXPECT_EQ(player->paused(), pausedBefore);
        EXPECT_EQ(player->getAnimation()->getID(), "a");
        if (c.withPlayer) {
            // The same click reached the new scene's player, which was paused before and now
            // plays. The round without a player only has to come through the click unharmed.
            EXPECT_FALSE(other->getAnimationManager()->paused());
            answerNewAnimation("walk", 3000);
            for (QAction* a : fresh.findChildren<QAction*>())
                if (a->text() == "&New Animation")
                    a->trigger();
            ASSERT_EQ(other->getAnimationsLibrary().size(), 1u);
            EXPECT_EQ(fresh.findChild<QtAnimationSlider*>()->maximum(), 3000);
        }
        EXPECT_EQ(libraryIds(), std::vector<std::string>{"a"});
        {
            qt::ScopedSceneLock lock(scene);
            // The next round adds "a" again, and a clip left behind would make two. The player
            // holds the clip as well, so it is cleared separately.
            scene->removeAllAnimations();
            player->setAnimation(boost::shared_ptr<Animation>());
        }
    }
}
