#include "EditorWindow.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>

#include <limits>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "engine/fx/FXManager.h"
#include "engine/window/ILayout.h"
#include "engine/window/Window.h"
#include "GLDriver.h"
#include "PlyLoad.h"
#include "ply/PlyWriter.h"
#include "scene/Node.h"
#include "scene/animation/Animation.h"
#include "qt/QtAnimationDock.h"
#include "qt/QtFXMaterial.h"
#include "qt/QtMaterialPanel.h"
#include "qt/QtProperties.h"
#include "qt/QtScene.h"
#include "qt/QtView.h"

// The images the widgets name are compiled into the editor's static
// library, whose unreferenced objects the linker drops: registered by hand.
static void initEditorResources()
{
    Q_INIT_RESOURCE(editor);
}

namespace velmaris {
namespace editor {

namespace {
// The tag of the editor's own pick requests.
const char* const selectTag = "SelectClick";
// A press and release closer than this (pixels) is a click, not a drag.
const int clickSlop = 4;
} // namespace

EditorWindow::EditorWindow(QWidget* parent)
    : QMainWindow(parent), core::event::EventBase(), events(boost::make_shared<core::event::EventManager>(true)),
      view(nullptr), materialPanel(nullptr), materialDock(nullptr), animationDock(nullptr), effectDock(nullptr), effectEditor(nullptr),
      sceneDock(nullptr), sceneTree(nullptr), propertiesDock(nullptr), properties(nullptr)
{
    initEditorResources();
    setWindowTitle(tr("Velmaris Editor"));

    view = new qt::QtView(this);
    view->setObjectName("Velmaris_Rendering_QtView");
    view->setEventManager(events);
    view->installEventFilter(this);
    setCentralWidget(view);
    connect(view, &QOpenGLWidget::frameSwapped, this, [this]() { attachScene(); });
    // The driver is loaded once a frame has been drawn.
    connect(view, &QOpenGLWidget::frameSwapped, this, []() {
        static const bool kept = (keepGLDriverLoaded(), true);
        (void)kept;
    });

    materialDock = new QDockWidget(tr("Materials"), this);
    materialDock->setObjectName("MaterialDock");
    materialPanel = new qt::QtMaterialPanel(materialDock);
    materialPanel->setEventManager(events);
    materialDock->setWidget(materialPanel);
    addDockWidget(Qt::RightDockWidgetArea, materialDock);

    effectDock = new QDockWidget(tr("Effect"), this);
    effectDock->setObjectName("EffectDock");
    effectEditor = new qt::QtFXMaterial(effectDock);
    effectEditor->setEventManager(events);
    effectDock->setWidget(effectEditor);
    addDockWidget(Qt::RightDockWidgetArea, effectDock);
    splitDockWidget(materialDock, effectDock, Qt::Vertical);

    animationDock = new qt::QtAnimationDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, animationDock);

    sceneDock = new QDockWidget(tr("Scene"), this);
    sceneDock->setObjectName("SceneDock");
    sceneTree = new qt::QtScene(sceneDock);
    sceneTree->setEventManager(events);
    sceneDock->setWidget(sceneTree);
    addDockWidget(Qt::LeftDockWidgetArea, sceneDock);

    propertiesDock = new QDockWidget(tr("Properties"), this);
    propertiesDock->setObjectName("PropertiesDock");
    properties = new qt::QtProperties(propertiesDock);
    properties->setEventManager(events);
    propertiesDock->setWidget(properties);
    addDockWidget(Qt::LeftDockWidgetArea, propertiesDock);
    splitDockWidget(sceneDock, propertiesDock, Qt::Vertical);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* openAction = file->addAction(tr("&Open PLY..."), this, &EditorWindow::open);
    openAction->setShortcut(QKeySequence::Open);
    QAction* saveAction = file->addAction(tr("&Save as PLY..."), this, &EditorWindow::saveAs);
    saveAction->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction* quitAction = file->addAction(tr("&Quit"), qApp, &QApplication::quit);
    quitAction->setShortcut(QKeySequence::Quit);

    using boost::placeholders::_1;
    setEventManager(events);
    registerHandler(core::event::EventType("ObjectPicked"), boost::bind(&EditorWindow::handleObjectPicked, this, _1));
    registerHandler(core::event::EventType("SelectObject"), boost::bind(&EditorWindow::handleSelectObject, this, _1));

    resize(1280, 800);
}

EditorWindow::~EditorWindow()
{
    setEventManager(boost::shared_ptr<core::event::EventManager>());
    if (scene)
        scene->stop();
}

bool EditorWindow::openFile(const QString& path, bool interactive, QString* reason)
{
    boost::shared_ptr<scene::SceneManager> loaded = boost::make_shared<scene::SceneManager>(events);
    // The scene thread runs: the load holds the scene lock.
    loaded->lockScene();
    std::string refusal;
    const bool ok = loadPlyScene(path.toStdString(), loaded, refusal);
    if (ok)
        aimCamera(*loaded);
    loaded->unlockScene();
    // A player for the animation dock; it registers a scene controller, so
    // it is made outside the scene lock.
    if (ok)
        loaded->setAnimationsLibrary(std::vector<boost::shared_ptr<scene::Animation>>());
    if (!ok) {
        loaded->stop();
        if (reason)
            *reason = QString::fromStdString(refusal);
        if (interactive) {
            QString text = tr("Could not read %1.").arg(path);
            if (!refusal.empty())
                text += "\n" + QString::fromStdString(refusal);
            QMessageBox::warning(this, tr("Open PLY"), text);
        }
        return false;
    }
    const boost::shared_ptr<scene::SceneManager> previous = scene;
    scene = loaded;
    attachScene();
    if (previous)
        previous->stop();
    setWindowTitle(tr("Velmaris Editor - %1").arg(path));
    statusBar()->showMessage(tr("Loaded %1").arg(path), 5000);
    return true;
}

void EditorWindow::aimCamera(scene::SceneManager& loaded)
{
    // The reader stands its camera in front of the scene looking down -z; a
    // model away from the origin would sit at the edge of the picture, so
    // the camera is turned, not moved, toward the centre of the model.
    const boost::shared_ptr<scene::Node> camera = loaded.getNodeByID("camera_node");
    const boost::shared_ptr<scene::Node> root = loaded.getRoot();
    if (!camera || !root)
        return;
    // The model's own bounds: the root's would count the camera node too.
    Eigen::Vector3f lo = Eigen::Vector3f::Constant(std::numeric_limits<float>::max());
    Eigen::Vector3f hi = -lo;
    for (unsigned int i = 0; i < root->getChildCount(); ++i) {
        const boost::shared_ptr<scene::Node> child = root->getChildNode(i);
        if (!child || child == camera || child->getInstanceGeometryCount() == 0)
            continue;
        lo = lo.cwiseMin(child->getBVMin());
        hi = hi.cwiseMax(child->getBVMax());
    }
    if (!(lo.array() <= hi.array()).all())
        return;
    const Eigen::Vector3f centre = (lo + hi) * 0.5f;
    const Eigen::Vector3f eye = camera->getTranslation().translation();
    const Eigen::Vector3f back = eye - centre;
    if (!back.allFinite() || back.norm() <= 0.0f)
        return;
    const Eigen::Vector3f z = back.normalized();
    Eigen::Vector3f x = Eigen::Vector3f::UnitY().cross(z);
    if (x.norm() < 1e-6f)
        return;
    x.normalize();
    Eigen::Matrix4f rotation = Eigen::Matrix4f::Identity();
    rotation.block<3, 1>(0, 0) = x;
    rotation.block<3, 1>(0, 1) = z.cross(x);
    rotation.block<3, 1>(0, 2) = z;
    camera->setRotation(rotation);
}

bool EditorWindow::saveFile(const QString& path)
{
    if (!scene)
        return false;
    // The writer opens the file as it is made, which can wait (a FIFO, a
    // slow disk): the scene lock, which stalls the scene thread, is taken for
    // the writing only.
    ply::PlyWriter writer(path.toStdString());
    scene->lockScene();
    const bool ok = writer.saveScene(scene);
    scene->unlockScene();
    return ok;
}

void EditorWindow::open()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open PLY"), QString(), tr("PLY files (*.ply)"));
    if (!path.isEmpty())
        openFile(path, true);
}

void EditorWindow::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save as PLY"), QString(), tr("PLY files (*.ply)"));
    if (path.isEmpty())
        return;
    if (!saveFile(path))
        QMessageBox::warning(this, tr("Save as PLY"), tr("Could not write %1.").arg(path));
    else
        statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    attachScene();
    view->setLogo(QImage(":/logo.png"));
}

void EditorWindow::attachScene()
{
    // The engine window exists once the view has been shown.
    const boost::shared_ptr<engine::window::Window> window = view->getWindow();
    if (!scene || !window || (window == attachedWindow.lock() && scene == attachedScene))
        return;
    const bool newWindow = window != attachedWindow.lock();
    if (newWindow && window->getFXManager())
        window->getFXManager()->addSearchPath(VELMARIS_EFFECTS_DIR);
    // The effect editor keeps the material it shows, which belongs to the
    // scene it was chosen in: a new scene gets a new, empty editor.
    if (attachedScene && scene != attachedScene)
        replaceEffectEditor();
    if (newWindow || effectEditor != attachedEffectEditor)
        effectEditor->setFXManager(window->getFXManager());
    view->attach(scene);
    materialPanel->setSceneManager(scene);
    animationDock->setSceneManager(scene);
    sceneTree->setSceneManager(scene);
    properties->setSceneManager(scene);
    attachedWindow = window;
    attachedScene = scene;
    attachedEffectEditor = effectEditor;
    triggerEvent("SceneAttached", "");
    view->update();
}

void EditorWindow::replaceEffectEditor()
{
    qt::QtFXMaterial* old = effectEditor;
    effectEditor = new qt::QtFXMaterial(effectDock);
    effectEditor->setEventManager(events);
    effectDock->setWidget(effectEditor);
    // Deleted later: it may be inside one of its own handlers now.
    old->setEventManager(boost::shared_ptr<core::event::EventManager>());
    old->hide();
    old->deleteLater();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                pressPosition = mouse->pos();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && (mouse->pos() - pressPosition).manhattanLength() < clickSlop &&
                view->getWindow() && view->getWindow()->getLayout()) {
                view->getWindow()->getLayout()->requestPick(mouse->x(), view->height() - mouse->y(), selectTag);
                view->update();
            }
        } else if (event->type() == QEvent::Show) {
            attachScene();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::handleObjectPicked(core::event::Event event)
{
    const core::event::EventData& data = event.getEventData();
    if (data.getArg(6) == selectTag && !data.getArg(1).empty())
        triggerEvent("ObjectSelected", data.getArg(1) + ", QtView");
}

void EditorWindow::handleSelectObject(core::event::Event event)
{
    const core::event::EventData& data = event.getEventData();
    if (data.getArg(1).empty())
        return;
    const std::string source = data.getArg(2);
    triggerEvent("ObjectSelected", data.getArg(1) + ", " + (source.empty() ? std::string("Host") : source));
}

} // namespace editor
} // namespace velmaris
