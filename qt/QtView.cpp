#include "qt/QtView.h"

#include <algorithm>
#include <cctype>
#include <limits>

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
#include <QOpenGLExtraFunctions>
#include <QOpenGLTexture>
#include <QPainter>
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
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/window/ILayout.h"
#include "engine/window/Viewport.h"
#include "qt/QtMaterialPanel.h"
#include "qt/ScopedSceneLock.h"
#include "scene/CameraInstance.h"
#include "scene/Node.h"
#include "scene/animation/AnimationManager.h"
#include "scene/material/Effect.h"
#include "scene/material/Evaluator.h"
#include "scene/material/Material.h"
#include "scene/material/Render.h"

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_TEXTURE_COMPARE_MODE
#define GL_TEXTURE_COMPARE_MODE 0x884C
#endif
#ifndef GL_COMPARE_REF_TO_TEXTURE
#define GL_COMPARE_REF_TO_TEXTURE 0x884E
#endif

namespace velmaris {
namespace qt {

namespace {

// An unsigned whole number: an optional sign, then digits. A minus sign
// wraps as the unsigned conversion does.
bool readUnsigned(const std::string& text, unsigned int& value)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return false;
    unsigned long long result = 0;
    for (; pos < text.size(); ++pos) {
        if (!std::isdigit(static_cast<unsigned char>(text[pos])))
            return false;
        result = result * 10 + static_cast<unsigned int>(text[pos] - '0');
        if (result > std::numeric_limits<unsigned int>::max())
            return false;
    }
    value = static_cast<unsigned int>(result);
    if (negative)
        value = 0u - value;
    return true;
}

const char* const statsTemplate =
    "<h4 align=\"center\">Morvik Stats</h4><p align=\"center\"><table width=\"100%\" height=\"180\"><tr><td "
    "align=\"left\">Triangles:</td><td align=\"right\">%1</td></tr><tr><td align=\"left\">Vertices:</td><td "
    "align=\"right\">%2</td></tr><tr><td align=\"left\">Timing:</td><td align=\"right\">%3</td></tr><tr><td "
    "colspan=\"2\" width=\"150\"></td></tr></table>";
const char* const cursorTemplate =
    "<p align=\"center\"><table width=\"100%\" ><tr><td align=\"left\">%1</td></tr></table>";

} // namespace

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
    connect(this, &QtView::needsUpdate, this, static_cast<void (QWidget::*)()>(&QWidget::update));

    using boost::placeholders::_1;
    registerHandler(core::event::EventType("ObjectPicked"), boost::bind(&QtView::handleObjectPicked, this, _1));
    registerHandler(core::event::EventType("DisplayMessageAt"), boost::bind(&QtView::handleDisplayMessageAt, this, _1));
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
    if (!window)
        return;
    makeCurrent();
    window->attach(scene);
}

void QtView::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    core::event::EventBase::setEventManager(manager);
    if (window)
        window->setEventManager(manager);
}

void QtView::setWindow(boost::shared_ptr<engine::window::Window> newWindow)
{
    if (!newWindow)
        return;
    if (window)
        window->setChangeCallback(std::function<void()>());
    window = newWindow;
    connectWindow();
    window->resize(Eigen::Vector2i(width(), height()));
}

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

void QtView::loadMaterial(std::string materialID, std::string nodeID, unsigned int instanceIndex,
                          unsigned int primitiveIndex)
{
    if (!window || materialID.empty() || nodeID.empty())
        return;
    const boost::shared_ptr<scene::SceneManager> scene = window->getSceneManager();
    if (!scene)
        return;
    ScopedSceneLock lock(scene);
    const boost::shared_ptr<scene::Material> material = scene->getMaterialWithID(materialID);
    if (!material)
        return;
    const boost::shared_ptr<scene::Node> node = scene->getNodeByID(nodeID);
    if (!node)
        return;
    node->setMaterial(material, instanceIndex, primitiveIndex);
}

void QtView::addOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler)
{
    if (handler)
        glHandlers.push_back(handler);
}

void QtView::removeOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler)
{
    glHandlers.remove(handler);
}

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
    if (window)
        window->setChangeCallback(std::function<void()>());
    // A framebuffer blit into the widget's framebuffer, which must have one
    // sample per pixel.
    const QSurfaceFormat surface = context()->format();
    canCopyPicture = surface.samples() <= 1 &&
                     (surface.version() >= qMakePair(3, 0) || context()->hasExtension("GL_ARB_framebuffer_object"));
    window = boost::make_shared<engine::window::Window>(getEventManager(), name + "::window");
    connectWindow();
    window->init();
    for (const boost::shared_ptr<core::interfaces::IOpenGLHandler>& handler : glHandlers)
        if (!handler->isInitialized())
            handler->initialize();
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
    for (const boost::function<void()>& call : calls)
        call();

    if (window) {
        window->update();
        QElapsedTimer timer;
        timer.start();
        window->render();
        lastRenderTime = static_cast<int>(timer.elapsed());
    }

    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    // The engine leaves its own state behind: the quad is drawn with the
    // fixed pipeline over the whole widget.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(width() * ratio), static_cast<GLsizei>(height() * ratio));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    const boost::shared_ptr<engine::fx::FXRenderTarget> picture =
        window ? window->getColorRenderTarget() : boost::shared_ptr<engine::fx::FXRenderTarget>();
    const GLsizei viewWidth = static_cast<GLsizei>(width() * ratio);
    const GLsizei viewHeight = static_cast<GLsizei>(height() * ratio);
    // A picture of the widget's own size is copied as it is: the same
    // pixels the textured quad gives, without shading every pixel again.
    const bool copied = canCopyPicture && picture && picture->getFramebufferID() &&
                        picture->getWidth() == viewWidth && picture->getHeight() == viewHeight;
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glClear(copied ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (copied) {
        QOpenGLExtraFunctions* extra = context()->extraFunctions();
        extra->glBindFramebuffer(GL_READ_FRAMEBUFFER, picture->getFramebufferID());
        extra->glBlitFramebuffer(0, 0, viewWidth, viewHeight, 0, 0, viewWidth, viewHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    } else {
        glEnable(GL_TEXTURE_2D);
        if (picture)
            glBindTexture(GL_TEXTURE_2D, picture->getTextureID());
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }

    if (logoEnabled)
        drawLogo();
    if (showStats)
        drawShadowMaps();

    for (const boost::shared_ptr<core::interfaces::IOpenGLHandler>& handler : glHandlers) {
        if (!handler->isInitialized())
            handler->initialize();
        glPushAttrib(0xFFFFF);
        handler->draw();
        glPopAttrib();
    }
}

// ---- Input

void QtView::keyPressEvent(QKeyEvent* event)
{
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
    window->getLogicManager()->mousePressed(static_cast<int>(event->button()), event->x(), height() - event->y(),
                                            static_cast<int>(modifiers));
    event->accept();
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
    event->ignore();
}

void QtView::wheelEvent(QWheelEvent* event)
{
    modifiers = event->modifiers();
    if (!window)
        return;
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Truncated to whole pixels.
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    window->getLogicManager()->mouseWheel(0, delta > 0 ? 1 : -1, x, height() - y, static_cast<int>(modifiers));
    event->accept();
    update();
}

void QtView::contextMenuEvent(QContextMenuEvent* event)
{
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
    window->getLogicManager()->resetInputState();
    connect(mapper, &QSignalMapper::mappedString, this, &QtView::activateCamera);
    QMenu* animations = menu->addMenu(tr("Animations"));
    connect(animations->addAction("Resume"), &QAction::triggered, this, &QtView::resumeAnimations);
    connect(animations->addAction("Pause"), &QAction::triggered, this, &QtView::pauseAnimations);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(event->globalPos());
    event->accept();
}

void QtView::dragEnterEvent(QDragEnterEvent* event)
{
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
    if (data.getArg(6) != "DropMaterial" || data.getArg(2).empty())
        return;
    unsigned int instanceIndex = 0;
    unsigned int primitiveIndex = 0;
    if (!readUnsigned(data.getArg(2), instanceIndex) || !readUnsigned(data.getArg(3), primitiveIndex))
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
        picked.swap(pickedPrimitives);
    }
    for (const PickedPrimitive& target : picked) {
        const std::string materialID = droppedMaterialId;
        droppedMaterialId.clear();
        loadMaterial(materialID, target.nodeID, target.instanceIndex, target.primitiveIndex);
    }
}

void QtView::handleDisplayMessageAt(core::event::Event event)
{
    const core::event::EventData& data = event.getEventData();
    unsigned int x = 0;
    unsigned int y = 0;
    if (!readUnsigned(data.getArg(2), x) || !readUnsigned(data.getArg(3), y))
        return;
    const QString text = QString::fromStdString(data.getArg(1));
    if (text.isEmpty())
        return;
    boost::lock_guard<boost::mutex> lock(incomingMutex);
    incomingMessages.emplace_back(text, validateMessagePosition(QPoint(static_cast<int>(x), static_cast<int>(y))));
}

void QtView::handleSyncScene()
{
    // Any thread: the repaint is requested on the GUI thread.
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

// ---- Messages

QPoint QtView::validateMessagePosition(QPoint position)
{
    for (;;) {
        if (position.y() >= 2000)
            return position;
        const bool taken = std::any_of(messages.begin(), messages.end(),
                                       [&](const ViewMessage& message) { return message.position == position; });
        if (!taken)
            return position;
        position.setY(position.y() + 10);
    }
}

void QtView::updateMessageDisplay()
{
    boost::lock_guard<boost::mutex> lock(incomingMutex);
    while (!incomingMessages.empty()) {
        const std::pair<QString, QPoint> incoming = incomingMessages.front();
        incomingMessages.pop_front();
        messages.push_back(ViewMessage{incoming.first, validateMessagePosition(incoming.second), 0.0f, 0});
    }
    for (ViewMessage& message : messages) {
        switch (message.phase) {
        case 0:
            message.level = static_cast<float>(static_cast<double>(message.level) + 0.2);
            if (message.level >= 1.0f)
                message.phase = 1;
            break;
        case 1:
            message.level = static_cast<float>(static_cast<double>(message.level) + 0.1);
            if (message.level >= 5.0f)
                message.phase = 2;
            break;
        default:
            message.level = static_cast<float>(static_cast<double>(message.level) - 0.2);
            if (message.level <= 0.0f)
                message.text.clear();
            break;
        }
    }
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const ViewMessage& message) { return message.text.isEmpty(); }),
                   messages.end());
}

// ---- Overlays

void QtView::paintEvent(QPaintEvent* event)
{
    // Without a GL context (none could be made) there is nothing to draw.
    if (!isValid())
        return;
    makeCurrent();
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_LINE_SMOOTH);

    QPainter painter(this);
    // Qt 5.15's antialiasing is its high-quality one.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.save();
    painter.beginNativePainting();
    paintGL();
    painter.endNativePainting();
    painter.restore();
    painter.setBackgroundMode(Qt::TransparentMode);

    if (showStats)
        drawStats(painter, event);
    if (!cursorMessage.isEmpty())
        drawMessageAtCursor(painter, event);
    for (const ViewMessage& message : messages)
        drawMessageAtPosition(painter, event, message.position, message.text, message.level);
    painter.end();
}

void QtView::drawMessageAtPosition(QPainter& painter, QPaintEvent*, QPoint position, QString text, float level)
{
    painter.resetTransform();
    painter.translate(position);
    const int alpha = static_cast<int>(std::min(255.0f, level * 255.0f));
    painter.setPen(QColor(250, 250, 250, std::max(0, alpha)));
    painter.setFont(QFont("Verdana", 13));
    painter.drawText(position, text);
}

void QtView::drawStats(QPainter& painter, QPaintEvent*)
{
    if (!window || !window->getLayout())
        return;
    const boost::shared_ptr<engine::window::Viewport> viewport = window->getLayout()->getViewport();
    const boost::shared_ptr<engine::renderer::IRenderer> renderer =
        viewport ? viewport->getSceneRenderer() : boost::shared_ptr<engine::renderer::IRenderer>();
    if (!renderer)
        return;

    const QString html = QString(statsTemplate)
                             .arg(renderer->getTriangleCount())
                             .arg(renderer->getVertexCount())
                             .arg(lastRenderTime);
    QTextDocument& document = overlayDocument(statsText, "* { color: #FFFFFF; font-family: Verdana, Times }", html);
    const int w = static_cast<int>(document.size().width());
    const int h = static_cast<int>(document.size().height());

    painter.resetTransform();
    painter.translate(10, 10);
    painter.setPen(QColor(220, 220, 255, 255));
    painter.setBrush(QBrush(QColor(100, 100, 255, 20), Qt::SolidPattern));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w + 11, h + 11)));
    painter.translate(6, 6);
    document.drawContents(&painter);

    advanceStatsGraph();
    const QVector<QPointF> drawn = scaledStatsGraph();

    painter.translate(8, 200);
    painter.setPen(QColor(255, 255, 255, 20));
    for (int x = 0; x <= 150; x += 3)
        painter.drawLine(QPointF(x, -100), QPointF(x, 0));
    for (int y = 0; y >= -99; y -= 3)
        painter.drawLine(QPointF(0, y), QPointF(150, y));
    painter.setPen(QColor(0, 255, 0, 255));
    painter.drawLines(drawn);
    painter.resetTransform();
}

QTextDocument& QtView::overlayDocument(OverlayText& text, const char* styleSheet, const QString& html)
{
    if (!text.document || text.html != html) {
        text.document.reset(new QTextDocument);
        text.document->setDefaultStyleSheet(styleSheet);
        text.document->setHtml(html);
        text.document->setTextWidth(text.document->size().width());
        text.html = html;
    }
    return *text.document;
}

void QtView::advanceStatsGraph()
{
    statsGraph.removeLast();
    statsGraph.removeLast();
    statsGraph.push_front(statsGraph.front());
    statsGraph.push_front(QPointF(150, -lastRenderTime));

    if (statsPeakAge > 1000) {
        statsPeak = 0;
        statsPeakAge = 0;
    }
    const int peakBefore = statsPeak;
    for (QPointF& point : statsGraph) {
        point.setX(point.x() - 3);
        if (-point.y() > statsPeak)
            statsPeak = static_cast<int>(-point.y());
    }
    if (statsPeak == peakBefore)
        ++statsPeakAge;
}

QVector<QPointF> QtView::scaledStatsGraph() const
{
    QVector<QPointF> drawn = statsGraph;
    // All render times 0: a flat line rather than a division by zero.
    if (statsPeak == 0) {
        for (QPointF& point : drawn)
            point.setY(0);
        return drawn;
    }
    for (QPointF& point : drawn)
        point.setY(point.y() * 100 / statsPeak);
    return drawn;
}

void QtView::drawMessageAtCursor(QPainter& painter, QPaintEvent*)
{
    if (!window)
        return;
    const Eigen::Vector2i mouse = window->getLogicManager()->getMousePosition();
    QTextDocument& document = overlayDocument(cursorText,
        "* { color: #FFFFFF; font-family: Verdana, Times; font-size:16pt; }", QString(cursorTemplate).arg(cursorMessage));
    const int w = static_cast<int>(document.size().width());
    const int h = static_cast<int>(document.size().height());
    painter.resetTransform();
    painter.translate(mouse.x(), height() - mouse.y());
    painter.setPen(QColor(220, 220, 255, 255));
    painter.setBrush(QBrush(QColor(180, 180, 200, 200), Qt::SolidPattern));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w + 1, h + 1)));
    document.drawContents(&painter);
    painter.resetTransform();
}

void QtView::setLogo(const QImage& image)
{
    if (image.isNull())
        return;
    logoSize = image.size();
    logoEnabled = true;
    if (!context()) {
        pendingLogo = image;
        return;
    }
    makeLogoTexture(image);
}

// Leaves logoEnabled alone: an enableLogo call between setLogo and the
// first show has the last word.
void QtView::makeLogoTexture(const QImage& image)
{
    makeCurrent();
    delete logoTexture;
    logoTexture = new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps);
}

void QtView::drawLogo()
{
    if (!logoTexture)
        return;
    const int w = width();
    const int h = height();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    logoTexture->bind();
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float x0 = static_cast<float>(w - logoSize.width() - 10);
    const float lw = static_cast<float>(logoSize.width());
    const float lh = static_cast<float>(logoSize.height());
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, 10.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x0 + lw, 10.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x0 + lw, lh + 10.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, lh + 10.0f);
    glEnd();
    glDisable(GL_BLEND);
    logoTexture->release();
    glDisable(GL_TEXTURE_2D);
}

void QtView::drawShadowMaps()
{
    if (!window)
        return;
    const boost::shared_ptr<engine::scenegraph::RenderSceneGraph> graph =
        boost::dynamic_pointer_cast<engine::scenegraph::RenderSceneGraph>(window->getRenderScene());
    if (!graph || !graph->getLightManager())
        return;
    const boost::shared_ptr<engine::light::LightManager> lights = graph->getLightManager();
    const int w = width();
    const int h = height();
    const qreal ratio = devicePixelRatioF();
    for (unsigned int i = 0; i < lights->getLightCount(); ++i) {
        const boost::shared_ptr<engine::light::RenderLight> light = lights->getLightAt(i);
        if (!light || !light->isInited() || !light->getShadowMap())
            continue;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, 0, h, -1, 1);
        glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, light->getShadowMap()->getTextureID());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        const float left = static_cast<float>(w - 210);
        const float right = static_cast<float>(w - 10);
        const float bottom = static_cast<float>(h - 210 - 200 * static_cast<int>(i));
        const float top = static_cast<float>(h - 11 - 200 * static_cast<int>(i));
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(left, bottom);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(right, bottom);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(right, top);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(left, top);
        glEnd();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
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
    if (newEffect)
        fx->addEffect(newEffect);
    fx->addMaterial(material);

    const boost::shared_ptr<engine::fx::FXEffect> effect = fx->getFXEffect(effectID);
    if (!effect)
        return;
    const QString scriptClass = QString::fromStdString(effect->getScriptClass()).toLower();
    if (scriptClass != "scene") {
        ScopedSceneLock lock(scene);
        if (const boost::shared_ptr<scene::Node> node = scene->getNodeByID(nodeID))
            node->setMaterial(material, instanceIndex, primitiveIndex);
        return;
    }
    {
        ScopedSceneLock lock(scene);
        boost::shared_ptr<scene::Evaluator> evaluator = scene->getEvaluatorAt(0);
        if (!evaluator) {
            evaluator = boost::make_shared<scene::Evaluator>("Velmaris_Evaluator");
            scene->addEvaluator(evaluator);
        }
        evaluator->addRender(
            boost::make_shared<scene::Render>(boost::shared_ptr<scene::Node>(), std::list<std::string>(), material));
    }
    window->getFXPipeline()->pushBack(fx->addSceneEffectInstance(material));
    window->resize(Eigen::Vector2i(width(), height()));
}

} // namespace qt
} // namespace velmaris
