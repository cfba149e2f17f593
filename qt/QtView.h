#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "core/event/EventBase.h"
#include "core/interfaces/IOpenGLHandler.h"
#include "engine/window/Window.h"
#include "qt/Export.h"
#include "scene/SceneManager.h"

class QOpenGLTexture;
class QPaintEvent;
class QPainter;
class QTextDocument;

namespace velmaris {
namespace qt {

// One fading message on screen.
struct ViewMessage {
    QString text; // empty: to be removed
    QPoint position;
    float level;  // rises from 0, holds above 1, falls back to 0
    int phase;    // 0 fading in, 1 holding, 2 fading out
};

// The OpenGL view of the editor: the engine window renders the attached scene
// off screen and the view draws that picture as a full-screen quad, with a
// logo, shadow-map thumbnails, extra GL drawers, statistics and fading
// messages on top. Input goes to the engine's LogicManager with y counted
// from the bottom edge.
//
// Widgets live on the GUI thread. Handlers may run on any thread: they only
// queue (a repaint, a message, a dropped material) and the GUI thread does
// the work. Scene changes the view makes itself (a dropped material, a loaded
// effect, pausing animations) run on the GUI thread under the scene lock.
class VELMARIS_QT_API QtView : public QOpenGLWidget, protected QOpenGLFunctions, public core::event::EventBase {
    Q_OBJECT

public:
    explicit QtView(QWidget* parent = nullptr, std::string name = "QtView");
    ~QtView() override;

    virtual void setUpdateFrequency(int frequency);
    virtual int getUpdateFrequency();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Needs the window, made when the view is first shown.
    void attach(boost::shared_ptr<scene::SceneManager> scene);
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager) override;

    boost::shared_ptr<engine::window::Window> getWindow() const { return window; }
    // An empty pointer is ignored.
    void setWindow(boost::shared_ptr<engine::window::Window> newWindow);

    // Any thread: the effect is loaded at the next paint, with the GL
    // context current.
    void loadEffect(std::string filename, std::string nodeID, unsigned int instanceIndex,
                    unsigned int primitiveIndex);
    // Binds the material to the node's primitive under the scene lock, so
    // never call it on the scene thread or while holding lockScene.
    void loadMaterial(std::string materialID, std::string nodeID, unsigned int instanceIndex,
                      unsigned int primitiveIndex);

    // An empty pointer is ignored; removing drops every entry of the object.
    void addOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler);
    void removeOpenGLHandler(boost::shared_ptr<core::interfaces::IOpenGLHandler> handler);

    // A null image is ignored.
    void setLogo(const QImage& image);
    void setPresentationMode(bool enabled) { presentationMode = enabled; }

    // A free position for a new message: the position itself, or moved down
    // in steps of 10 until no message on screen stands there (positions at y
    // 2000 or more are taken as they are). Reads the messages on screen:
    // callers hold incomingMutex.
    QPoint validateMessagePosition(QPoint position);

signals:
    void needsUpdate();

public slots:
    virtual void activateCamera(QString sid);
    void enableLogo(bool enabled) { logoEnabled = enabled; }
    void setShowStats(bool enabled) { showStats = enabled; }
    void showStringAtCursor(QString text) { cursorMessage = text; }
    // Under the scene lock, on the GUI thread.
    void pauseAnimations();
    void resumeAnimations();
    // The message fader, every 50 ms.
    void updateMessageDisplay();
    void cleanup();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    void internalLoadEffect(std::string filename, std::string nodeID, unsigned int instanceIndex,
                            unsigned int primitiveIndex);

    void handleObjectPicked(core::event::Event event);
    void handleDisplayMessageAt(core::event::Event event);
    void handleSyncScene();

    void drawStats(QPainter& painter, QPaintEvent* event);
    void drawMessageAtCursor(QPainter& painter, QPaintEvent* event);
    void drawMessageAtPosition(QPainter& painter, QPaintEvent* event, QPoint position, QString text, float level);
    void drawLogo();
    void drawShadowMaps();
    // One step of the render-time graph and its peak, once per paint with
    // statistics shown.
    void advanceStatsGraph();
    // The graph as drawn: scaled so the peak reaches -100; flat while the
    // peak is 0.
    QVector<QPointF> scaledStatsGraph() const;

    std::string name;
    boost::shared_ptr<engine::window::Window> window;
    int updateFrequency;
    Qt::KeyboardModifiers modifiers;
    QOpenGLTexture* logoTexture;
    QSize logoSize;
    bool logoEnabled;
    bool showStats;
    bool presentationMode;
    QVector<QPointF> statsGraph;
    int lastRenderTime;
    int statsPeak;
    quint16 statsPeakAge;
    // GUI thread only.
    std::string droppedMaterialId;
    QString cursorMessage;
    // Guards incomingMessages and every change of messages.
    boost::mutex incomingMutex;
    std::deque<std::pair<QString, QPoint>> incomingMessages;
    // Changed on the GUI thread under incomingMutex; drawn there without it.
    std::vector<ViewMessage> messages;
    // Guards deferredCalls.
    boost::mutex deferredMutex;
    std::list<boost::function<void()>> deferredCalls;
    std::list<boost::shared_ptr<core::interfaces::IOpenGLHandler>> glHandlers;

private slots:
    // GUI thread: binds the dropped material for the picks handed over.
    void applyPickedMaterials();

private:
    void makeLogoTexture(const QImage& image);
    // Has the window ask this view for a repaint whenever it queues a change.
    void connectWindow();

    struct PickedPrimitive {
        std::string nodeID;
        unsigned int instanceIndex;
        unsigned int primitiveIndex;
    };

    // A text box of the overlays, laid out again only when its text changes.
    struct OverlayText {
        QString html;
        std::unique_ptr<QTextDocument> document;
    };
    QTextDocument& overlayDocument(OverlayText& text, const char* styleSheet, const QString& html);

    // Where no GL context exists yet, the logo waits for initializeGL.
    QImage pendingLogo;
    OverlayText statsText;
    OverlayText cursorText;
    // The widget's framebuffer takes the engine's picture as the quad would.
    bool canDrawInPlace = false;
    // "DropMaterial" answers waiting for the GUI thread, handed over under
    // our own mutex rather than inside the queued call.
    boost::mutex pickedMutex;
    std::deque<PickedPrimitive> pickedPrimitives;
};

} // namespace qt
} // namespace velmaris
