/*
 * Shows the engine's rendering inside a Qt widget and passes the widget's input to the engine.
 * initializeGL makes the engine window; paintGL runs the calls queued by loadEffect, then updates
 * and renders the engine and draws the overlays on top. Other threads reach the view through
 * queues guarded by a mutex and through queued repaints. A dropped material makes a round trip:
 * the drop requests a pick, the engine answers with an event, and the material is bound on the GUI
 * thread under the scene lock.
 */
#include "qt/QtView.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLTexture>
#include <QSignalMapper>
#include <QSurfaceFormat>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "engine/fx/FXEffect.h"
#include "engine/fx/FXManager.h"
#include "engine/fx/FXPipeline.h"
#include "engine/fx/FXRenderTarget.h"
#include "engine/light/LightManager.h"
#include "engine/light/RenderLight.h"
#include "engine/logic/LogicManager.h"
#include "engine/renderer/IRenderer.h"
#include "engine/renderer/TexturedQuad.h"
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/window/ILayout.h"
#include "engine/window/Viewport.h"
#include "qt/QtMaterialPanel.h"
#include "qt/ScopedSceneLock.h"
#include "qt/detail/ReadUnsigned.h"
#include "scene/CameraInstance.h"
#include "scene/Node.h"
#include "scene/animation/AnimationManager.h"
#include "scene/material/Effect.h"
#include "scene/material/Evaluator.h"
#include "scene/material/Material.h"
#include "scene/material/Render.h"

namespace velmaris {
namespace qt {

// The view starts with an event manager of its own, so the handlers below have one to register
// with before setEventManager brings a shared one.
QtView::QtView(QWidget* parent, std::string viewName)
    : QOpenGLWidget(parent), QOpenGLFunctions(),
      core::event::EventBase(boost::make_shared<core::event::EventManager>(false)), name(std::move(viewName)),
      updateFrequency(60), modifiers(Qt::NoModifier), logoTexture(nullptr), logoSize(), logoEnabled(false),
      showStats(false), presentationMode(false), lastRenderTime(0), statsPeak(0), statsPeakAge(0)
{
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setRedBufferSize(8);
    format.setBlueBufferSize(8);
    format.setGreenBufferSize(8);
    // paintGL uses the matrix stacks, glColor4f and glPushAttrib, which a core profile does not
    // have. The format has to be set before the widget creates its context.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    setFormat(format);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);

    // 50 segments, newest first: (150, 0), (147, 0), (147, 0), ..., (0, 0).
    for (int k = 0; k < 50; ++k) {
        statsGraph.push_front(QPointF(3 * k, 0));
        statsGraph.push_front(QPointF(3 * k + 3, 0));
    }
    // An emit from another thread is queued to the GUI thread, so loadEffect can ask for a paint
    // from there. The cast picks the update() overload without arguments.
    connect(this, &QtView::needsUpdate, this, static_cast<void (QWidget::*)()>(&QWidget::update));

    using boost::placeholders::_1;
    registerHandler(core::event::EventType("ObjectPicked"), boost::bind(&QtView::handleObjectPicked, this, _1));
    registerHandler(core::event::EventType("DisplayMessageAt"), boost::bind(&QtView::handleDisplayMessageAt, this, _1));
    // Both events only ask for a repaint; the bind has no placeholder, so the event itself is
    // dropped.
    registerHandler(core::event::EventType("SyncScene"), boost::bind(&QtView::handleSyncScene, this));
    registerHandler(core::event::EventType("UpdateViews"), boost::bind(&QtView::handleSyncScene, this));

    QTimer* fader = new QTimer(this);
    connect(fader, &QTimer::timeout, this, &QtView::updateMessageDisplay);
    fader->start(50);
}

QtView::~QtView()
{
    // Leaves the event manager first: once it returns no handler runs. The
    // engine, which others may hold, calls back no more either.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
    if (window)
        window->setChangeCallback(std::function<void()>());
    // The context goes in the base destructor, after this part of the view:
    // its aboutToBeDestroyed must not reach cleanup() then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // Deleting a QOpenGLTexture needs its context current, and Qt does not make it current outside
    // the GL callbacks.
    makeCurrent();
    delete logoTexture;
    logoTexture = nullptr;
    // The window frees its GL objects with this context current.
    window.reset();
    doneCurrent();
}

void QtView::setUpdateFrequency(int frequency)
{
    updateFrequency = frequency;
}

int QtView::getUpdateFrequency()
{
    return updateFrequency;
}

QSize QtView::sizeHint() const
{
    return QSize(400, 400);
}

QSize QtView::minimumSizeHint() const
{
    return QSize(50, 50);
}

void QtView::attach(boost::shared_ptr<scene::SceneManager> scene)
{
    // The scene is not remembered here: without a window, which comes from initializeGL or
    // setWindow, the call has no effect.
    if (!window)
        return;
    makeCurrent();
    window->attach(scene);
}

void QtView::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    // View and window are moved to the same manager. A window made later gets it from
    // getEventManager() in initializeGL.
    core::event::EventBase::setEventManager(manager);
    if (window)
        window->setEventManager(manager);
}

// Takes over a window made elsewhere; null keeps the current one. initializeGL makes its own
// window, so one set before it runs is replaced there.
void QtView::setWindow(boost::shared_ptr<engine::window::Window> newWindow)
{
    if (!newWindow)
        return;
    // Others may still hold the old window, and its callback would go on asking this view for
    // paints. When the same window is passed again, connectWindow puts the callback back.
    if (window)
        window->setChangeCallback(std::function<void()>());
    window = newWindow;
    connectWindow();
    window->resize(Eigen::Vector2i(width(), height()));
}

// Only queues the work, as making an effect needs the context and the engine window;
// internalLoadEffect runs in the next paint. The bind copies the strings, so the caller's may go
// away at once.
void QtView::loadEffect(std::string filename, std::string nodeID, unsigned int instanceIndex,
                        unsigned int primitiveIndex)
{
    {
        boost::lock_guard<boost::mutex> lock(deferredMutex);
        deferredCalls.push_back(
            boost::bind(&QtView::internalLoadEffect, this, filename, nodeID, instanceIndex, primitiveIndex));
    }
    emit needsUpdate();
}

// Binds a material the scene already has to one primitive of a node. An empty or unknown id leaves
// the node as it is; applyPickedMaterials relies on this when no dropped id is left.
void QtView::loadMaterial(std::string materialID, std::string nodeID, unsigned int instanceIndex,
                          unsigned int primitiveIndex)
{
    if (!window || materialID.empty() || nodeID.empty())
        return;
    const boost::shared_ptr<scene::SceneManager> scene = window->getSceneManager();
    if (!scene)
        return;
    // One lock covers both lookups and the assignment, so neither the material nor the node can be
    // taken out of the scene in between by code that holds the lock.
    ScopedSceneLock lock(scene);
    const boost::shared_ptr<scene::Material> material = scene->getMaterialWithID(materialID);
    if (!material)
        return;
    const boost::shared_ptr<scene::Node> node = scene->getNodeByID(nodeID);
    if (!node)
        return;
    node->setMaterial(material, instanceIndex, primitiveIndex);
}

// Needs no current context: the handler is initialized in initializeGL or, when added later, just
// before its first draw in paintGL.
void QtView::addOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler)
{
    if (handler)
        glHandlers.push_back(handler);
}

void QtView::removeOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler)
{
    glHandlers.remove(handler);
}

// Slot for the context menu's camera entries. It raises an event with the camera's sid and leaves
// the switch to whoever handles it.
void QtView::activateCamera(QString sid)
{
    triggerEvent("ActiveCamera", sid.toStdString());
}

void QtView::pauseAnimations()
{
    const boost::shared_ptr<scene::SceneManager> scene = window ? window->getSceneManager() : nullptr;
    if (!scene)
        return;
    // The player runs on the scene thread under the scene lock.
    ScopedSceneLock lock(scene);
    if (const boost::shared_ptr<scene::AnimationManager> player = scene->getAnimationManager())
        player->pause();
}

void QtView::resumeAnimations()
{
    const boost::shared_ptr<scene::SceneManager> scene = window ? window->getSceneManager() : nullptr;
    if (!scene)
        return;
    ScopedSceneLock lock(scene);
    if (const boost::shared_ptr<scene::AnimationManager> player = scene->getAnimationManager())
        player->resume();
}

void QtView::cleanup() {}

// The callback captures this, so it has to be cleared before the view goes away or lets go of the
// window, as the destructor, setWindow and initializeGL do.
void QtView::connectWindow()
{
    // Any thread: a change the engine queued (a parameter, the camera, a
    // technique) is drawn at a paint, asked for here.
    window->setChangeCallback([this] { QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection); });
}

// ---- GL callbacks

void QtView::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QtView::cleanup, Qt::UniqueConnection);
    initializeOpenGLFunctions();
    // Qt calls initializeGL again when the widget gets a new context, for example after moving to
    // another top-level window. The earlier window must then stop calling back before it is
    // replaced.
    if (window)
        window->setChangeCallback(std::function<void()>());
    // The engine draws into the widget's framebuffer only where that gives
    // the quad's pixels: one sample per pixel.
    canDrawInPlace = context()->format().samples() <= 1;
    window = boost::make_shared<engine::window::Window>(getEventManager(), name + "::window");
    // Connected before init, so a change queued during init already asks for a paint.
    connectWindow();
    window->init();
    for (const boost::shared_ptr<core::interfaces::IOpenGLHandler>& handler : glHandlers)
        if (!handler->isInitialized())
            handler->initialize();
    // The texture can only be made with a context current, so an image that came earlier waits in
    // pendingLogo. Emptying it keeps a second initializeGL from using it again.
    if (!pendingLogo.isNull()) {
        makeLogoTexture(pendingLogo);
        pendingLogo = QImage();
    }
}

void QtView::resizeGL(int w, int h)
{
    if (window)
        window->resize(Eigen::Vector2i(w, h));
    else
        glViewport(0, 0, w, h == 0 ? 1 : h);
}

void QtView::paintGL()
{
    // Taken out under the mutex and run after it is released, so a queued
    // call may queue another (for the next paint) and loadEffect callers
    // never wait for GL work.
    std::list<boost::function<void()>> calls;
    {
        boost::lock_guard<boost::mutex> lock(deferredMutex);
        calls.swap(deferredCalls);
    }
    // Runs before the engine's update and before the size is compared below, because
    // internalLoadEffect can extend the pipeline and resize the window. What it loads is part of
    // this frame.
    for (const boost::function<void()>& call : calls)
        call();

    // Framebuffer sizes are in device pixels, widget sizes are not. At a ratio of 2 a 400 by 300
    // widget has an 800 by 600 framebuffer; a window resized to 400 by 300 then fails the
    // comparison below and is drawn as a scaled quad.
    const qreal ratio = devicePixelRatioF();
    const GLsizei viewWidth = static_cast<GLsizei>(width() * ratio);
    const GLsizei viewHeight = static_cast<GLsizei>(height() * ratio);
    // A window of the widget's own size draws straight into the widget's
    // framebuffer: the pixels the textured quad would give, with no copy.
    const bool drawnInPlace = window && window->isInited() && canDrawInPlace &&
                              window->getSize() == Eigen::Vector2i(viewWidth, viewHeight);
    if (window) {
        window->update();
        QElapsedTimer timer;
        // Started after update(), so lastRenderTime covers render() alone, in whole milliseconds.
        // GL may still be working through the commands when it is read.
        timer.start();
        if (drawnInPlace) {
            // Built anew for each paint, as the widget's framebuffer object can change, for
            // instance on a resize.
            engine::fx::FXRenderTarget widgetFramebuffer(defaultFramebufferObject(), viewWidth, viewHeight);
            window->render(widgetFramebuffer);
        } else {
            window->render();
        }
        lastRenderTime = static_cast<int>(timer.elapsed());
    }

    // A QOpenGLWidget draws into a framebuffer object of its own, not into framebuffer 0, and the
    // engine may have left another one bound.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    // The engine leaves its own state behind: the quad is drawn with the
    // fixed pipeline over the whole widget.
    glUseProgram(0);
    // Enabling and binding GL_TEXTURE_2D act on the active unit, so unit 0 is chosen before the
    // quad is textured.
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, viewWidth, viewHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glMatrixMode(GL_MODELVIEW);
    // With both matrices set to identity, vertex coordinates are clip coordinates: -1 to 1 spans
    // the widget, whatever its size.
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Under the default texture environment the texel is multiplied by this colour, so white
    // leaves the engine's image unchanged.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (drawnInPlace) {
        // GL handlers draw over a cleared depth buffer, as over the quad.
        if (!glHandlers.empty())
            glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        if (window)
            glBindTexture(GL_TEXTURE_2D, window->getColorRenderTarget()->getTextureID());
        engine::renderer::drawFullScreenQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }

    // Overlays come after the image in both paths, so they lie on top of it: the logo, then the
    // shadow maps, then the GL handlers.
    if (logoEnabled)
        drawLogo();
    if (showStats)
        drawShadowMaps();

    for (const boost::shared_ptr<core::interfaces::IOpenGLHandler>& handler : glHandlers) {
        if (!handler->isInitialized())
            handler->initialize();
        // Keeps attribute state changed by one handler from reaching the next. The contents of the
        // matrices and the framebuffer binding are not on this stack, so a handler that changes
        // them has to put them back itself.
        glPushAttrib(0xFFFFF);
        handler->draw();
        glPopAttrib();
    }
}

// ---- Input

void QtView::keyPressEvent(QKeyEvent* event)
{
    // Stored before the window check, here and in the other input handlers, because
    // contextMenuEvent reads the last known modifiers to decide whether to open.
    modifiers = event->modifiers();
    if (!window)
        return;
    window->getLogicManager()->keyPressed(event->key(), static_cast<int>(modifiers));
    event->accept();
    update();
}

void QtView::keyReleaseEvent(QKeyEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    window->getLogicManager()->keyReleased(event->key(), static_cast<int>(modifiers));
    event->accept();
    update();
}

void QtView::mousePressEvent(QMouseEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    // Qt counts y from the top, the engine gets it from the bottom: in a widget 400 high, y = 100
    // is passed on as 300. The other mouse handlers and the drop do the same.
    window->getLogicManager()->mousePressed(static_cast<int>(event->button()), event->x(), height() - event->y(),
                                            static_cast<int>(modifiers));
    event->accept();
    // The engine shows the effect of the input only at a paint. Qt merges repeated requests, so a
    // burst of moves does not cost one paint each.
    update();
}

void QtView::mouseReleaseEvent(QMouseEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    window->getLogicManager()->mouseReleased(static_cast<int>(event->button()), event->x(), height() - event->y(),
                                             static_cast<int>(modifiers));
    event->accept();
    update();
}

// Mouse tracking is on, so moves arrive with no button held as well.
void QtView::mouseMoveEvent(QMouseEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    window->getLogicManager()->mouseMoved(event->x(), height() - event->y(), static_cast<int>(modifiers));
    event->accept();
    update();
}

void QtView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget's own version would call mousePressEvent and report the second click to the engine
    // as another press.
    event->ignore();
}

void QtView::wheelEvent(QWheelEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    const QPoint angle = event->angleDelta();
    // The vertical turn wins; the horizontal one counts only when there is no vertical part.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Truncated to whole pixels.
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    // Only the direction is passed on: deltas of 120 and 15 both give 1, and -120 gives -1.
    window->getLogicManager()->mouseWheel(0, delta > 0 ? 1 : -1, x, height() - y, static_cast<int>(modifiers));
    event->accept();
    update();
}

void QtView::contextMenuEvent(QContextMenuEvent* event)
{
    // A click with a modifier held, or in presentation mode, opens no menu, and the ignored event
    // goes on to the parent widget.
    if (modifiers != Qt::NoModifier || presentationMode) {
        event->ignore();
        return;
    }
    const boost::shared_ptr<scene::SceneManager> scene = window ? window->getSceneManager() : nullptr;
    if (!scene)
        return;

    // The menu, its submenus and the mapper are freed once the menu closes.
    QMenu* menu = new QMenu(tr("Viewport"), this);
    QMenu* cameras = menu->addMenu(tr("Cameras"));
    menu->addSeparator();
    QSignalMapper* mapper = new QSignalMapper(menu);
    {
        // The lock is held only while the sids are copied into the actions. The open menu refers
        // to no scene object, and the scene thread is not held up while it is shown.
        ScopedSceneLock lock(scene);
        for (unsigned int i = 0; i < scene->getCameraInstanceCount(); ++i) {
            const boost::shared_ptr<scene::CameraInstance> instance = scene->getCameraInstanceAt(i);
            if (!instance)
                continue;
            const QString sid = QString::fromStdString(instance->getSID());
            QAction* action = cameras->addAction(sid);
            mapper->setMapping(action, sid);
            connect(action, &QAction::triggered, mapper, static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
        }
    }
    // The menu grabs the mouse, so the release of the button that opened it may never reach this
    // view, and the engine would take it as still held.
    window->getLogicManager()->resetInputState();
    connect(mapper, &QSignalMapper::mappedString, this, &QtView::activateCamera);
    QMenu* animations = menu->addMenu(tr("Animations"));
    connect(animations->addAction("Resume"), &QAction::triggered, this, &QtView::resumeAnimations);
    connect(animations->addAction("Pause"), &QAction::triggered, this, &QtView::pauseAnimations);
    // Deferred deletion matters: the menu hides before the chosen action is triggered, so deleting
    // it at once would lose the choice. popup() returns immediately, which is why the menu lives
    // on the heap.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(event->globalPos());
    event->accept();
}

void QtView::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is null for a drag from another application, so only drags from a material panel of
    // this one are accepted.
    if (qobject_cast<QtMaterialPanel*>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void QtView::dragMoveEvent(QDragMoveEvent* event)
{
    if (qobject_cast<QtMaterialPanel*>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void QtView::dropEvent(QDropEvent* event)
{
    if (!qobject_cast<QtMaterialPanel*>(event->source()))
        return;
    // The pick finds the node under the cursor. Its tag comes back as argument 6 of
    // "ObjectPicked", where handleObjectPicked uses it to tell this pick from others.
    if (window && window->getLayout())
        window->getLayout()->requestPick(event->pos().x(), height() - event->pos().y(), "DropMaterial");
    droppedMaterialId = event->mimeData()->text().toStdString();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The engine answers the pick at its next update, in the next paint.
    update();
}

// ---- Handlers

void QtView::handleObjectPicked(core::event::Event event)
{
    const core::event::EventData& data = event.getEventData();
    // Picks requested for other purposes carry another tag and are left alone. Of the answer,
    // argument 1 is the node's id, 2 the instance index and 3 the primitive index; an index that
    // does not parse ends the handling.
    if (data.getArg(6) != "DropMaterial" || data.getArg(2).empty())
        return;
    unsigned int instanceIndex = 0;
    unsigned int primitiveIndex = 0;
    if (!detail::readUnsigned(data.getArg(2), instanceIndex) || !detail::readUnsigned(data.getArg(3), primitiveIndex))
        return;
    // The answer may come on the scene thread, which holds the scene lock,
    // or from inside the engine's update: the material is bound later, on
    // the GUI thread, where the lock can be taken and droppedMaterialId
    // lives. A view destroyed meanwhile drops the call.
    {
        boost::lock_guard<boost::mutex> lock(pickedMutex);
        pickedPrimitives.push_back(PickedPrimitive{data.getArg(1), instanceIndex, primitiveIndex});
    }
    QMetaObject::invokeMethod(this, "applyPickedMaterials", Qt::QueuedConnection);
}

void QtView::applyPickedMaterials()
{
    std::deque<PickedPrimitive> picked;
    {
        boost::lock_guard<boost::mutex> lock(pickedMutex);
        // Swapping lets pickedMutex go before loadMaterial takes the scene lock.
        // handleObjectPicked can wait for this mutex while its thread holds the scene lock, so
        // holding both here in the opposite order could deadlock. If two calls were queued, the
        // first takes all picks and the second finds none.
        picked.swap(pickedPrimitives);
    }
    for (const PickedPrimitive& target : picked) {
        const std::string materialID = droppedMaterialId;
        // One drop binds once: with "m1" stored and two picks waiting, the first binds "m1" and
        // the second passes an empty id, which loadMaterial ignores.
        droppedMaterialId.clear();
        loadMaterial(materialID, target.nodeID, target.instanceIndex, target.primitiveIndex);
    }
}

void QtView::handleSyncScene()
{
    // Any thread: the repaint is requested on the GUI thread.
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

// ---- Effects

void QtView::internalLoadEffect(std::string filename, std::string nodeID, unsigned int instanceIndex,
                                unsigned int primitiveIndex)
{
    if (!window || filename.empty())
        return;
    const boost::shared_ptr<scene::SceneManager> scene = window->getSceneManager();
    const boost::shared_ptr<engine::fx::FXManager> fx = window->getFXManager();
    if (!scene || !fx)
        return;
    makeCurrent();

    boost::shared_ptr<scene::Effect> newEffect;
    std::string effectID;
    boost::shared_ptr<scene::Material> material;
    {
        ScopedSceneLock lock(scene);
        // An effect is shared by filename, while each load makes a new material. Loading the same
        // file twice gives one effect and two materials; newEffect stays null the second time, so
        // the engine is not given the effect again.
        if (const boost::shared_ptr<scene::Effect> known = scene->getEffectByFilename(filename)) {
            effectID = known->getID();
        } else {
            effectID = scene->generateID();
            newEffect = boost::make_shared<scene::Effect>(effectID, filename, "");
            scene->addEffect(newEffect);
        }
        material = boost::make_shared<scene::Material>(scene->generateID(), effectID);
        scene->addMaterial(material);
    }
    // The material names its effect by id, so the effect goes to the FX manager first. The scene
    // lock has been released by now.
    if (newEffect)
        fx->addEffect(newEffect);
    fx->addMaterial(material);

    const boost::shared_ptr<engine::fx::FXEffect> effect = fx->getFXEffect(effectID);
    if (!effect)
        return;
    const QString scriptClass = QString::fromStdString(effect->getScriptClass()).toLower();
    // The effect's script class, compared without regard to case, decides where the material goes.
    // "Scene" makes it a pass over the whole scene; any other value, an empty one included, binds
    // it to the given primitive.
    if (scriptClass != "scene") {
        ScopedSceneLock lock(scene);
        if (const boost::shared_ptr<scene::Node> node = scene->getNodeByID(nodeID))
            node->setMaterial(material, instanceIndex, primitiveIndex);
        return;
    }
    {
        ScopedSceneLock lock(scene);
        // Scene effects share the evaluator at index 0; the first one creates it if the scene has
        // none.
        boost::shared_ptr<scene::Evaluator> evaluator = scene->getEvaluatorAt(0);
        if (!evaluator) {
            evaluator = boost::make_shared<scene::Evaluator>("Velmaris_Evaluator");
            scene->addEvaluator(evaluator);
        }
        evaluator->addRender(
            boost::make_shared<scene::Render>(boost::shared_ptr<scene::Node>(), std::list<std::string>(), material));
    }
    // Appended, so scene effects stand in the pipeline in the order they were loaded. The resize
    // follows with the widget's size so that the new instance is already in the pipeline when the
    // window handles it.
    window->getFXPipeline()->pushBack(fx->addSceneEffectInstance(material));
    window->resize(Eigen::Vector2i(width(), height()));
}

} // namespace qt
} // namespace velmaris
