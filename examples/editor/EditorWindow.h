#pragma once

#include <string>

#include <QMainWindow>
#include <QPoint>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/event/EventBase.h"
#include "core/event/EventManager.h"
#include "scene/SceneManager.h"

class QDockWidget;

namespace velmaris {
namespace engine {
namespace window {
class Window;
} // namespace window
} // namespace engine
namespace qt {
class QtAnimationDock;
class QtFXMaterial;
class QtMaterialPanel;
class QtProperties;
class QtScene;
class QtView;
} // namespace qt

namespace editor {

// The editor's main window: the rendering view in the centre; the scene
// tree, the properties, the material panel, the effect-parameter editor and
// the animation dock around it; and the File menu. It is the host of the widgets: it owns
// the event manager and the scene, loads and saves PLY files, and answers
// the events a host owns ("SceneAttached", "ObjectSelected").
class EditorWindow : public QMainWindow, public core::event::EventBase {
    Q_OBJECT

public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Loads the file into a new scene and shows it; false (with a message
    // box when interactive) when it cannot be read, with the PLY reader's
    // reason in reason when given.
    bool openFile(const QString& path, bool interactive, QString* reason = nullptr);
    bool saveFile(const QString& path);

    qt::QtView* getView() const { return view; }
    qt::QtMaterialPanel* getMaterialPanel() const { return materialPanel; }
    qt::QtFXMaterial* getEffectEditor() const { return effectEditor; }
    boost::shared_ptr<scene::SceneManager> getScene() const { return scene; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void open();
    void saveAs();

private:
    // Gives the scene to the widgets once the view has its engine window,
    // and again to each new window the view makes with a new GL context.
    void attachScene();
    void replaceEffectEditor();
    // Turns the imported camera toward the model it was placed in front of.
    static void aimCamera(scene::SceneManager& loaded);
    void handleObjectPicked(core::event::Event event);
    void handleSelectObject(core::event::Event event);

    boost::shared_ptr<core::event::EventManager> events;
    boost::shared_ptr<scene::SceneManager> scene;
    qt::QtView* view;
    qt::QtMaterialPanel* materialPanel;
    QDockWidget* materialDock;
    qt::QtAnimationDock* animationDock;
    QDockWidget* effectDock;
    qt::QtFXMaterial* effectEditor;
    QDockWidget* sceneDock;
    qt::QtScene* sceneTree;
    QDockWidget* propertiesDock;
    qt::QtProperties* properties;
    QPoint pressPosition;
    // The engine window and the scene last attached.
    boost::weak_ptr<engine::window::Window> attachedWindow;
    boost::shared_ptr<scene::SceneManager> attachedScene;
    qt::QtFXMaterial* attachedEffectEditor = nullptr;
};

} // namespace editor
} // namespace velmaris
