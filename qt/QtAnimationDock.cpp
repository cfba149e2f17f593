/*
 * Builds the dock that plays and edits animation clips, and links its controls to the scene's
 * player. Binding a scene fills the combo box from the clip library; choosing a row pauses the
 * player, hands it that clip and sets the time line to its length. Slider moves become time
 * targets, and the slider and the current-time box mirror each other. Combo box rows and library
 * indices must match, as a row number is used directly as an index. Calls that change the player
 * or the library run inside a short ScopedSceneLock block, closed before signals or widget updates
 * that may lead to another slot taking the lock.
 */
#include "qt/QtAnimationDock.h"

#include <vector>

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "qt/QtAnimationSlider.h"
#include "qt/QtNewAnimationDialog.h"
#include "qt/ScopedSceneLock.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

using scene::Animation;
using AnimationList = std::vector<boost::shared_ptr<Animation>>;

namespace {

// Milliseconds: the time line's range before a clip is chosen.
const int kDefaultTimeLineRange = 10000;

// Time targets are given as durations built here from the slider's milliseconds, while keyframes
// are inserted and removed by seconds in a float: slider value 2500 is ms(2500) for the target but
// 2.5f for the key.
boost::posix_time::time_duration ms(long long milliseconds)
{
    return boost::posix_time::milliseconds(milliseconds);
}

// Asks a yes-or-no question; the box lives on the stack, so it is gone when
// the answer is returned.
bool askYesNo(const QString& text, const QString& informativeText = QString())
{
    QMessageBox box;
    box.setText(text);
    if (!informativeText.isEmpty())
        box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Escape counts as No, because No is the button Qt picks for it in a Yes/No box, so dismissing
    // the question changes nothing.
    return box.exec() == QMessageBox::Yes;
}

// The parent owns the action. An empty icon or status tip is skipped, so the action keeps Qt's
// defaults for it.
QAction* makeAction(QObject* parent, const QString& text, const QString& icon, const QString& statusTip)
{
    QAction* action = new QAction(text, parent);
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    if (!statusTip.isEmpty())
        action->setStatusTip(statusTip);
    return action;
}

} // namespace

QtAnimationDock::QtAnimationDock(QWidget* parent)
    : QDockWidget(parent), editMode(false), currentAnimationIndex(0), iconShowsPaused(true)
{
    setWindowTitle(tr("Animation"));
    setMinimumHeight(150);

    // Made without a parent because setWidget() below hands it to the dock; the labels and spin
    // boxes likewise get their parent when the tool bar takes them.
    mainWindow = new QMainWindow();
    centralWidget = new QWidget(mainWindow);
    animationComboBox = new QComboBox(centralWidget);
    animationComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    animationLabel = new QLabel(tr("Animation:"));
    currentTimeLabel = new QLabel(tr("Current Time:"));
    animationTimeLabel = new QLabel(tr("Animation Time:"));
    currentTimeSpinBox = new QSpinBox();
    currentTimeSpinBox->setObjectName("currentTimeSpinBox");
    // Nothing but 0 fits until a clip is chosen, when the range becomes that of the clip.
    currentTimeSpinBox->setRange(0, 0);
    currentTimeSpinBox->setEnabled(false);
    animationTimeSpinBox = new QSpinBox();
    animationTimeSpinBox->setObjectName("animationTimeSpinBox");
    animationTimeSpinBox->setRange(0, 120000);
    animationTimeSpinBox->setEnabled(false);

    animationSlider = new QtAnimationSlider(mainWindow);
    animationSlider->setRange(0, kDefaultTimeLineRange);
    // The time line's repaint timer also brings the player's state to the
    // pause action.
    if (QTimer* timer = animationSlider->findChild<QTimer*>())
        connect(timer, &QTimer::timeout, this, &QtAnimationDock::showPlayerState);
    mainWindow->setCentralWidget(centralWidget);
    setWidget(mainWindow);

    pauseAction = makeAction(this, tr("&Pause Animations"), ":/icons/resume.png", tr("Pause Animations"));
    editModeAction = makeAction(this, tr("&Edit Mode"), ":/icons/edit_mode.png", tr("Edit Mode"));
    editModeAction->setCheckable(true);
    insertKeyFrameAction = makeAction(this, tr("&Insert Keyframe"), "://icons/add_keyframe.png", tr("Add keyframe"));
    insertKeyFrameAction->setShortcut(QKeySequence(tr("Ctrl+Space"), QKeySequence::NativeText));
    deleteKeyFrameAction =
        makeAction(this, tr("&Delete Keyframe"), ":/icons/delete_keyframe.png", tr("Delete keyframe"));
    addCameraAction = makeAction(this, tr("&Add Camera"), "://icons/add_camera.png", tr("Add Camera"));
    deleteAnimationAction = makeAction(this, tr("&Delete Animation"), QString(), tr("Delete Animation Camera"));
    newAnimationAction = makeAction(this, tr("&New Animation"), QString(), QString());

    toolBar = new QToolBar(tr("Animationslider"), mainWindow);
    toolBar->addAction(newAnimationAction);
    toolBar->addAction(pauseAction);
    toolBar->addWidget(animationLabel);
    toolBar->addWidget(animationComboBox);
    toolBar->addWidget(currentTimeLabel);
    toolBar->addWidget(currentTimeSpinBox);
    toolBar->addWidget(animationTimeLabel);
    toolBar->addWidget(animationTimeSpinBox);
    toolBar->addAction(insertKeyFrameAction);
    toolBar->addAction(deleteKeyFrameAction);
    toolBar->addAction(editModeAction);
    toolBar->addAction(addCameraAction);
    toolBar->addAction(deleteAnimationAction);

    connect(pauseAction, SIGNAL(triggered()), this, SLOT(slot_pauseAnimations()));
    connect(newAnimationAction, SIGNAL(triggered(bool)), this, SLOT(slot_newAnimation()));
    connect(insertKeyFrameAction, SIGNAL(triggered(bool)), this, SLOT(slot_addKeyFrame()));
    // Connected before the current-time box, so on a slider move the player gets its new target
    // first and the box is updated after.
    connect(animationSlider, SIGNAL(valueChanged(int)), this, SLOT(slot_setAnimationTarget(int)));
    connect(this, SIGNAL(updateAnimationSlider()), animationSlider, SLOT(update()));
    connect(animationComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(slot_comboBoxChanged(int)));
    // These two connections form a loop that ends by itself: setValue() emits nothing when the
    // value is unchanged. Slider to 700 sets the box to 700, which sets the slider to 700 again,
    // and there it stops.
    connect(currentTimeSpinBox, SIGNAL(valueChanged(int)), animationSlider, SLOT(setValue(int)));
    connect(animationSlider, SIGNAL(valueChanged(int)), currentTimeSpinBox, SLOT(setValue(int)));
    // editingFinished comes from the user's input and not from setValue(), so the code can show a
    // clip's length in this box without slot_animationTime() taking it for a request to change it.
    connect(animationTimeSpinBox, SIGNAL(editingFinished()), this, SLOT(slot_animationTime()));
    connect(deleteKeyFrameAction, SIGNAL(triggered()), this, SLOT(slot_deleteKeyFrame()));
    // triggered, not toggled: slot_editmode() calls setChecked() on this action, which would emit
    // toggled and run the slot again.
    connect(editModeAction, SIGNAL(triggered()), this, SLOT(slot_editmode()));
    connect(addCameraAction, SIGNAL(triggered()), this, SLOT(slot_cameraAction()));
    connect(deleteAnimationAction, SIGNAL(triggered()), this, SLOT(slot_deleteAnimation()));

    QVBoxLayout* layout = new QVBoxLayout();
    layout->addWidget(toolBar);
    layout->addWidget(animationSlider);
    centralWidget->setLayout(layout);

    newAnimationAction->setEnabled(true);
    // Key editing stays off until toggleEditing() turns it on with edit mode.
    insertKeyFrameAction->setEnabled(false);
    deleteKeyFrameAction->setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    currentTimeSpinBox->setFocusPolicy(Qt::NoFocus);
    animationTimeSpinBox->setFocusPolicy(Qt::NoFocus);
    animationSlider->setFocusPolicy(Qt::NoFocus);
}

// The body runs before the base class deletes the child widgets, so the dock's references to the
// player and the scene are given up first.
QtAnimationDock::~QtAnimationDock()
{
    animationManager.reset();
    sceneManager.reset();
}

// A null scene is ignored and the one bound before stays. The new pointers are stored before any
// widget is touched, since the widget changes below run slots that read them.
void QtAnimationDock::setSceneManager(boost::shared_ptr<scene::SceneManager> scene)
{
    if (!scene)
        return;
    // True just when one scene replaces a different one; the first binding and a repeated binding
    // of the same scene have no old clips to forget.
    const bool another = sceneManager && sceneManager != scene;
    sceneManager = scene;
    animationManager = scene->getAnimationManager();
    // Also when the new scene has no player: the time line must not go on
    // reading the player of the scene bound before.
    animationSlider->setAnimationManager(animationManager);
    if (another)
        forgetClips();
    if (animationManager) {
        updateComboBox();
        validateAnimations();
    }
    showPlayerState();
    // Triggering the checked action flips its mark to off, and slot_editmode() then follows the
    // mark, so a newly bound scene starts outside edit mode.
    if (editMode)
        editModeAction->activate(QAction::Trigger);
}

// Puts the time line back to its state before a clip was chosen. Changing the slider here can send
// a time target, which goes to the newly bound player.
void QtAnimationDock::forgetClips()
{
    // Emptied while the new scene is bound: clearing the combo box selects
    // nothing, so no clip of the old scene is chosen on the way.
    animationComboBox->clear();
    currentAnimationIndex = 0;
    animationSlider->setRange(0, kDefaultTimeLineRange);
    animationSlider->setValue(0);
    currentTimeSpinBox->setRange(0, 0);
    currentTimeSpinBox->setValue(0);
    animationTimeSpinBox->setValue(0);
}

// Runs on each timeout of the slider's timer, so the icon is replaced only when the state differs
// from the one last shown. It emits no animationPaused; that signal comes from pause() and
// unPause().
void QtAnimationDock::showPlayerState()
{
    // The view's menu and the host pause and resume the player directly:
    // the icon follows what the player reports, whoever changed it.
    if (!animationManager)
        return;
    const bool paused = animationManager->paused();
    if (paused == iconShowsPaused)
        return;
    iconShowsPaused = paused;
    pauseAction->setIcon(QIcon(paused ? ":/icons/resume.png" : ":/icons/pause.png"));
}

// The inner block releases the lock before the signal is emitted, so receivers run without it. The
// icon flag is set at once, which leaves the next showPlayerState() nothing to do.
void QtAnimationDock::pause()
{
    if (!animationManager)
        return;
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->pause();
    }
    iconShowsPaused = true;
    pauseAction->setIcon(QIcon(":/icons/resume.png"));
    emit animationPaused(true);
}

void QtAnimationDock::unPause()
{
    if (!animationManager)
        return;
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->resume();
    }
    iconShowsPaused = false;
    pauseAction->setIcon(QIcon(":/icons/pause.png"));
    emit animationPaused(false);
}

void QtAnimationDock::slot_pauseAnimations()
{
    if (!sceneManager || !animationManager)
        return;
    if (animationManager->paused())
        unPause();
    else
        pause();
}

void QtAnimationDock::slot_setAnimationTarget(int value)
{
    if (!sceneManager || !animationManager)
        return;
    ScopedSceneLock lock(sceneManager);
    animationManager->setTimeTarget(ms(value));
}

// Both widgets need the same range because they mirror each other. With the slider allowed up to
// 8000 and the box only up to 5000, a move to 7000 would be clamped to 5000 by the box, and its
// signal could pull the slider back.
void QtAnimationDock::setTimeLineRange(int range)
{
    animationSlider->setRange(0, range);
    currentTimeSpinBox->setRange(0, range);
}

// Runs for the user's choice and for changes made by the code. Clearing the combo box reports
// index -1, which the range check drops, so the player keeps its clip at that point.
void QtAnimationDock::slot_comboBoxChanged(int index)
{
    if (!sceneManager || !animationManager)
        return;
    const AnimationList library = sceneManager->getAnimationsLibrary();
    if (index < 0 || index >= static_cast<int>(library.size()))
        return;
    const boost::shared_ptr<Animation> clip = library[index];

    // Called before this function takes the lock, as pause() takes it itself; the clip is then
    // exchanged while the player is paused.
    pause();
    currentAnimationIndex = index;
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->setAnimation(clip);
    }

    // A null entry in the library gives a time line of length 0. The player already has the new
    // clip here, so a time target sent by the slider's reset applies to that clip.
    const int range = clip ? clip->getTimeRange() : 0;
    animationSlider->setRange(0, range);
    animationSlider->setValue(0);
    currentTimeSpinBox->setRange(0, range);
    animationTimeSpinBox->setValue(range);

    // Edit mode is on, so triggering the action unchecks it and slot_editmode() switches the
    // editing controls off for a clip that is not valid.
    if (clip && !clip->isValid() && editMode)
        editModeAction->activate(QAction::Trigger);
}

void QtAnimationDock::slot_addKeyFrame()
{
    if (animationManager)
        addKeyFrame(static_cast<float>(animationSlider->value()));
}

// Needs a bound player, which slot_addKeyFrame() checks before calling. The time is in
// milliseconds: 2500 inserts a key at 2.5 seconds.
void QtAnimationDock::addKeyFrame(float milliseconds)
{
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->insertKeyframe(milliseconds / 1000.0f);
    }
    // Done between the two locks because a changed value runs slot_setAnimationTarget(), which
    // locks for itself. When the call comes from slot_addKeyFrame() the value is unchanged and no
    // signal follows, hence the explicit time target below.
    animationSlider->setValue(static_cast<int>(milliseconds));
    ScopedSceneLock lock(sceneManager);
    animationManager->setTimeTarget(ms(static_cast<long long>(milliseconds)));
}

void QtAnimationDock::slot_animationTime()
{
    if (!animationManager)
        return;
    const boost::shared_ptr<Animation> clip = animationManager->getAnimation();
    if (!clip)
        return;
    const int v = animationTimeSpinBox->value();
    // The entry can lengthen the time line but not cut it below the clip's duration: with a
    // duration of 5000, entering 4000 does nothing, while 8000 sets the range to 8000.
    if (v <= clip->getDuration().total_milliseconds())
        return;
    {
        ScopedSceneLock lock(sceneManager);
        clip->setTimeRange(v);
    }
    setTimeLineRange(v);
}

void QtAnimationDock::slot_newAnimation()
{
    if (!sceneManager || !animationManager || sceneManager->getNodeArray().empty())
        return;

    QString name;
    int length = 0;
    {
        // On the stack: the dialog is freed once its answer is read.
        QtNewAnimationDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = dialog.getAnimationName();
        length = dialog.getAnimationLength();
    }

    // The clip gets its length without a lock, since no one else holds it until addAnimation()
    // puts it in the scene.
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>(name.toStdString(), "");
    clip->setTimeRange(length);
    {
        ScopedSceneLock lock(sceneManager);
        sceneManager->addAnimation(clip);
    }
    // Rebuilding the rows selects the first clip, so the last row, where the new clip is expected,
    // is chosen afterwards. This must precede insertKeyframe(), which names no clip and works on
    // the one the player holds.
    updateComboBox();
    animationComboBox->setCurrentIndex(static_cast<int>(sceneManager->getAnimationsLibrary().size()) - 1);
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->insertKeyframe(0.0f);
    }
    setTimeLineRange(length);
    animationTimeSpinBox->setValue(length);
}

void QtAnimationDock::slot_deleteKeyFrame()
{
    if (!animationManager)
        return;
    // Slider values 0 to 9 fall under the 0.01 second limit below and delete nothing; 10 is the
    // first that passes.
    const float t = static_cast<float>(animationSlider->value()) / 1000.0f;
    // The key at time 0 stays: a clip always has its first key.
    if (t < 0.01f)
        return;
    const boost::shared_ptr<Animation> clip = animationManager->getAnimation();
    if (!clip)
        return;
    {
        ScopedSceneLock lock(sceneManager);
        animationManager->removeKeyFrame(clip, t);
    }
    // Read after the removal, which may have shortened the clip. With 4000 left and a slider
    // maximum of 5000, the time target becomes 3990, just inside the clip's end.
    const long long d = clip->getDuration().total_milliseconds();
    if (animationSlider->maximum() > d) {
        ScopedSceneLock lock(sceneManager);
        animationManager->setTimeTarget(ms(d - 10));
    }
}

void QtAnimationDock::slot_editmode()
{
    // The action's check mark has already flipped: it says what the user
    // asked for. The flag follows it, and both fall back to off together
    // when edit mode is not possible, so they never disagree.
    bool wanted = editModeAction->isChecked();
    boost::shared_ptr<Animation> clip;
    // No scene, a scene without nodes or an index outside the library leaves the clip null, which
    // refuses edit mode just as an invalid clip does.
    if (sceneManager && !sceneManager->getNodeArray().empty()) {
        const AnimationList library = sceneManager->getAnimationsLibrary();
        if (currentAnimationIndex >= 0 && currentAnimationIndex < static_cast<int>(library.size()))
            clip = library[currentAnimationIndex];
    }
    if (!clip || !clip->isValid())
        wanted = false;
    editMode = wanted;
    editModeAction->setChecked(editMode);
    toggleEditing(editMode);
}

void QtAnimationDock::toggleEditing(bool on)
{
    currentTimeSpinBox->setEnabled(on);
    animationTimeSpinBox->setEnabled(on);
    insertKeyFrameAction->setEnabled(on);
    deleteKeyFrameAction->setEnabled(on);
}

void QtAnimationDock::slot_cameraAction()
{
    if (!animationManager)
        return;
    ScopedSceneLock lock(sceneManager);
    animationManager->addAnimationCamera();
}

void QtAnimationDock::slot_deleteAnimation()
{
    if (!sceneManager || !animationManager || sceneManager->getAnimationsLibrary().empty())
        return;
    // Asked before any lock is taken, so the scene is not held while the box waits for an answer.
    if (!askYesNo(tr("Do you want to delete the current Animation?")))
        return;
    {
        ScopedSceneLock lock(sceneManager);
        sceneManager->removeAnimation(static_cast<unsigned>(currentAnimationIndex));
    }
    {
        // Takes the removed clip from the player as well. updateComboBox() then selects the first
        // remaining clip, if there is one.
        ScopedSceneLock lock(sceneManager);
        animationManager->setAnimation(boost::shared_ptr<Animation>());
    }
    currentAnimationIndex = 0;
    updateComboBox();
}

// Rebuilds the rows, one for each library entry; a null entry gets an empty text so that row
// numbers still equal library indices. Adding the first row to an empty combo box makes it
// current, which runs slot_comboBoxChanged(0): a rebuild with clips therefore pauses the player
// and moves it to the first clip.
void QtAnimationDock::updateComboBox()
{
    animationComboBox->clear();
    const AnimationList library = sceneManager ? sceneManager->getAnimationsLibrary() : AnimationList();
    for (const boost::shared_ptr<Animation>& clip : library)
        animationComboBox->addItem(QString::fromStdString(clip ? clip->getID() : std::string()));
    // With no rows slot_comboBoxChanged() does not load a clip, so the time widgets are reset
    // here.
    if (library.empty()) {
        currentTimeSpinBox->setEnabled(false);
        animationTimeSpinBox->setEnabled(false);
        currentTimeSpinBox->setValue(0);
        animationTimeSpinBox->setValue(0);
        animationSlider->setValue(0);
        return;
    }
    animationComboBox->setCurrentIndex(0);
    if (editMode) {
        currentTimeSpinBox->setEnabled(true);
        animationTimeSpinBox->setEnabled(true);
    }
}

// Needs a bound player, which setSceneManager() checks first. On No the invalid clips stay listed,
// and slot_editmode() refuses to edit them.
void QtAnimationDock::validateAnimations()
{
    const AnimationList library = sceneManager ? sceneManager->getAnimationsLibrary() : AnimationList();
    bool anyInvalid = false;
    for (const boost::shared_ptr<Animation>& clip : library)
        if (clip && !clip->isValid())
            anyInvalid = true;
    if (anyInvalid && askYesNo(tr("There are invalid animations and they can not be edited in Velmaris."),
                               tr("Do you want to delete these animations?"))) {
        // Only the clips the question was about go; from the back, so the
        // indices of those still to remove stay put.
        for (std::size_t i = library.size(); i-- > 0;) {
            // The list is a copy taken before the removals, so its indices describe the original
            // order. With clips 1 and 3 invalid, 3 goes first and 1 is still at index 1.
            if (!library[i] || library[i]->isValid())
                continue;
            ScopedSceneLock lock(sceneManager);
            sceneManager->removeAnimation(static_cast<unsigned>(i));
        }
        // Held to the end of this block, and so released before updateComboBox() runs the slots
        // that lock again.
        ScopedSceneLock lock(sceneManager);
        animationManager->setAnimation(boost::shared_ptr<Animation>());
    }
    updateComboBox();
}

} // namespace qt
} // namespace velmaris
