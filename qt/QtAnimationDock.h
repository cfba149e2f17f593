#pragma once

#include <QDockWidget>

#include <boost/shared_ptr.hpp>

#include "qt/Export.h"

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QSpinBox;
class QToolBar;

namespace velmaris {
namespace scene {
class AnimationManager;
class SceneManager;
}
namespace qt {

class QtAnimationSlider;

// The dock with which the user plays, pauses and edits the key-frame
// animations of one scene: a tool bar (new animation, pause, the scene's
// animations, current and animation time, insert and delete key frame, edit
// mode, add camera, delete animation) above the time line.
//
// GUI thread only. The scene thread also runs the player, so every call that
// changes the player or the scene's animation library is made under the
// scene's lock, taken around that one call: widget updates, whose signals
// can re-enter the dock's slots, always run with the lock released.
//
// The action icons (":/icons/pause.png", ":/icons/resume.png", ...) are
// resources of the host application; a missing one leaves the action without
// an icon.
class VELMARIS_QT_API QtAnimationDock : public QDockWidget {
    Q_OBJECT

public:
    explicit QtAnimationDock(QWidget* parent = nullptr);
    ~QtAnimationDock() override;

    // Binds the dock to a scene and its player; an empty scene changes
    // nothing. Asks whether to delete the clips that cannot be edited.
    // Another scene first drops the clips shown of the old one.
    void setSceneManager(boost::shared_ptr<scene::SceneManager> scene);

    void pause();
    void unPause();

signals:
    void updateAnimationSlider();
    bool animationPaused(bool paused);

protected:
    // Enables or disables the time spin boxes and the key-frame actions.
    void toggleEditing(bool on);

private slots:
    void slot_pauseAnimations();
    void slot_setAnimationTarget(int value);
    void slot_comboBoxChanged(int index);
    void slot_addKeyFrame();
    void slot_animationTime();
    void slot_newAnimation();
    void slot_deleteKeyFrame();
    void slot_editmode();
    void slot_cameraAction();
    void slot_deleteAnimation();

private:
    // ms in milliseconds.
    void addKeyFrame(float ms);
    void updateComboBox();
    void validateAnimations();
    // Gives the time line and the current-time box the range 0 .. range.
    void setTimeLineRange(int range);
    // Empties the combo box and the times, as before any scene was bound.
    void forgetClips();
    // The pause action's icon after the player's paused state.
    void showPlayerState();

    boost::shared_ptr<scene::SceneManager> sceneManager;
    boost::shared_ptr<scene::AnimationManager> animationManager;

    QMainWindow* mainWindow;
    QWidget* centralWidget;
    QToolBar* toolBar;
    QtAnimationSlider* animationSlider;

    QAction* pauseAction;
    QAction* insertKeyFrameAction;
    QAction* newAnimationAction;
    QAction* deleteKeyFrameAction;
    QAction* editModeAction;
    QAction* addCameraAction;
    QAction* deleteAnimationAction;

    QComboBox* animationComboBox;
    QSpinBox* currentTimeSpinBox;
    QSpinBox* animationTimeSpinBox;
    QLabel* currentTimeLabel;
    QLabel* animationLabel;
    QLabel* animationTimeLabel;

    // Always equal to the edit-mode action's check mark.
    bool editMode;
    int currentAnimationIndex;
    // What the pause action's icon shows: the player paused.
    bool iconShowsPaused;
};

} // namespace qt
} // namespace velmaris
