// The view's overlays: the fading messages raised by "DisplayMessageAt",
// the statistics panel with its render-time graph, the text at the mouse,
// the logo and the shadow-map thumbnails.
#include "qt/QtView.h"

#include <algorithm>

#include <QOpenGLTexture>
#include <QPainter>
#include <QTextDocument>

#include "engine/fx/FXRenderTarget.h"
#include "engine/light/LightManager.h"
#include "engine/light/RenderLight.h"
#include "engine/logic/LogicManager.h"
#include "engine/renderer/IRenderer.h"
#include "engine/renderer/TexturedQuad.h"
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/window/ILayout.h"
#include "engine/window/Viewport.h"
#include "qt/detail/ReadUnsigned.h"

#ifndef GL_MULTISAMPLE
// Defined here only where the platform's GL header lacks them, as older headers do; the values are
// the standard OpenGL ones.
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

// The fixed height of 180 and the empty last row keep the panel tall enough for the graph, which
// drawStats paints over the lower part of the table.
const char* const statsTemplate =
    "<h4 align=\"center\">Morvik Stats</h4><p align=\"center\"><table width=\"100%\" height=\"180\"><tr><td "
    "align=\"left\">Triangles:</td><td align=\"right\">%1</td></tr><tr><td align=\"left\">Vertices:</td><td "
    "align=\"right\">%2</td></tr><tr><td align=\"left\">Timing:</td><td align=\"right\">%3</td></tr><tr><td "
    "colspan=\"2\" width=\"150\"></td></tr></table>";
const char* const cursorTemplate =
    "<p align=\"center\"><table width=\"100%\" ><tr><td align=\"left\">%1</td></tr></table>";

} // namespace

// Event arguments: 1 is the text, 2 and 3 are x and y. An event with an unreadable number or an
// empty text is dropped; an empty text would also mean "remove me" to updateMessageDisplay.
void QtView::handleDisplayMessageAt(core::event::Event event)
{
    const core::event::EventData& data = event.getEventData();
    unsigned int x = 0;
    unsigned int y = 0;
    if (!detail::readUnsigned(data.getArg(2), x) || !detail::readUnsigned(data.getArg(3), y))
        return;
    const QString text = QString::fromStdString(data.getArg(1));
    if (text.isEmpty())
        return;
    // Taken before validateMessagePosition runs, since that reads messages, which the GUI thread
    // may be changing.
    boost::lock_guard<boost::mutex> lock(incomingMutex);
    incomingMessages.emplace_back(text, validateMessagePosition(QPoint(static_cast<int>(x), static_cast<int>(y))));
}

// ---- Messages

QPoint QtView::validateMessagePosition(QPoint position)
{
    // Ends because y grows by 10 each round until it is free or reaches 2000. With messages at (5,
    // 20) and (5, 30), a request for (5, 20) gets (5, 40).
    for (;;) {
        if (position.y() >= 2000)
            return position;
        // Only an exact match of both coordinates counts as taken: a message at (5, 25) does not
        // move one asked for at (5, 20), though their texts overlap.
        const bool taken = std::any_of(messages.begin(), messages.end(),
                                       [&](const ViewMessage& message) { return message.position == position; });
        if (!taken)
            return position;
        position.setY(position.y() + 10);
    }
}

// Each call is one step of every message's life, so the speed depends on the timer. At 50 ms a
// message takes 5 steps to reach level 1, about 40 to reach 5 and about 25 to fall back to 0, some
// 3.5 s in all. New messages are taken in first and get their first step in the same call.
void QtView::updateMessageDisplay()
{
    boost::lock_guard<boost::mutex> lock(incomingMutex);
    while (!incomingMessages.empty()) {
        const std::pair<QString, QPoint> incoming = incomingMessages.front();
        incomingMessages.pop_front();
        // The position is checked again because the handler could not see messages still in the
        // queue. Two queued for (10, 50) both arrive with that position; the first is on screen by
        // the time the second is checked, which moves to (10, 60).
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
            // The level falls from about 5, but drawing caps the opacity at level 1, so the text
            // looks unchanged for about 20 steps and visibly fades only in the last 5.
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
    // The GL calls below, made before the painter exists, need this widget's context to be
    // current.
    makeCurrent();
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_LINE_SMOOTH);

    QPainter painter(this);
    // Qt 5.15's antialiasing is its high-quality one.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // paintGL changes GL state behind the painter's back. The native painting bracket lets the
    // painter flush before it and set its own state again after it; without it the overlays below
    // could be drawn with the scene's state.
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
    // Level 0.4 gives alpha 102; each level from 1 up gives 255. The clamps keep the value within
    // the 0 to 255 that QColor accepts.
    const int alpha = static_cast<int>(std::min(255.0f, level * 255.0f));
    painter.setPen(QColor(250, 250, 250, std::max(0, alpha)));
    painter.setFont(QFont("Verdana", 13));
    painter.drawText(position, text);
}

// Also moves the graph on by one step, so the graph advances per paint and not per unit of time.
// It stands still when there is no renderer to report on.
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
    // A QRect made from two corner points includes both, so the box is w + 12 wide: 6 pixels of
    // margin on each side of the text, which starts at (6, 6).
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w + 11, h + 11)));
    painter.translate(6, 6);
    document.drawContents(&painter);

    advanceStatsGraph();
    const QVector<QPointF> drawn = scaledStatsGraph();

    // Translations add up: the graph's origin lies at (24, 216) in the widget, and the graph grows
    // upwards from there through negative y, to -100 at the peak.
    painter.translate(8, 200);
    painter.setPen(QColor(255, 255, 255, 20));
    for (int x = 0; x <= 150; x += 3)
        painter.drawLine(QPointF(x, -100), QPointF(x, 0));
    for (int y = 0; y >= -99; y -= 3)
        painter.drawLine(QPointF(0, y), QPointF(150, y));
    painter.setPen(QColor(0, 255, 0, 255));
    // drawLines takes the points in pairs, each pair a separate line, so statsGraph must hold an
    // even number of points.
    painter.drawLines(drawn);
    painter.resetTransform();
}

// The document belongs to the given OverlayText; the reference holds until a call with other text
// replaces it. The style sheet is not compared, so each OverlayText must keep to one sheet.
QTextDocument& QtView::overlayDocument(OverlayText& text, const char* styleSheet, const QString& html)
{
    if (!text.document || text.html != html) {
        text.document.reset(new QTextDocument);
        // Must come before setHtml: Qt applies a default style sheet only to HTML set after it.
        text.document->setDefaultStyleSheet(styleSheet);
        text.document->setHtml(html);
        text.document->setTextWidth(text.document->size().width());
        text.html = html;
    }
    return *text.document;
}

// Points are stored as line segments, newest first, each from its newer end to its older one. The
// oldest pair goes and a new pair comes in, so the size stays the same; at least three points must
// be there beforehand. If the front is (147, -16) and the new time is 20, the new segment ends up
// as (147, -20) to (144, -16), joined to the one before.
void QtView::advanceStatsGraph()
{
    statsGraph.removeLast();
    statsGraph.removeLast();
    statsGraph.push_front(statsGraph.front());
    statsGraph.push_front(QPointF(150, -lastRenderTime));

    // Lets the scale recover from a single slow frame: after more than 1000 steps that left the
    // peak unchanged, the loop below finds it anew from the points still shown.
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

// Works on a copy, so statsGraph keeps the raw times and can be rescaled when the peak changes.
// With a peak of 50, a time of 25 is drawn at -50.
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
    // The mouse position counts y from the bottom edge, the painter from the top: in a view 600
    // high, a mouse y of 100 becomes 500.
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
    // No texture can be made without a context. The size is already stored, and a later setLogo
    // simply replaces the waiting image.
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
    // Both deleting the old texture and creating the new one need the context current.
    makeCurrent();
    delete logoTexture;
    logoTexture = new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps);
}

// Draws in the bottom right corner, 10 units from both edges, whatever logoEnabled says; that
// choice is the caller's.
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
    // The projection counts in widget units, the viewport in device pixels. At a ratio of 2 an 800
    // x 600 view gets a 1600 x 1200 viewport, and a logo 100 wide covers 200 pixels.
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float x0 = static_cast<float>(w - logoSize.width() - 10);
    const float lw = static_cast<float>(logoSize.width());
    const float lh = static_cast<float>(logoSize.height());
    // t = 0 is the image's first row, its top.
    engine::renderer::drawTexturedQuad(x0, 10.0f, x0 + lw, lh + 10.0f, 0.0f, 1.0f, 1.0f, 0.0f);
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
        // A skipped light still uses up its index, so its place in the column of thumbnails stays
        // empty.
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
        // With comparison on, sampling returns the result of a depth test; off, it returns the
        // stored depth, which can be shown as a picture. The mode belongs to the texture itself,
        // so it is set back below while the texture is still bound.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        const float left = static_cast<float>(w - 210);
        const float right = static_cast<float>(w - 10);
        // The cast keeps the sum signed. At h = 500 the third thumbnail starts at -110, below the
        // view; unsigned arithmetic would wrap to a huge number.
        const float bottom = static_cast<float>(h - 210 - 200 * static_cast<int>(i));
        const float top = static_cast<float>(h - 11 - 200 * static_cast<int>(i));
        engine::renderer::drawTexturedQuad(left, bottom, right, top, 0.0f, 0.0f, 1.0f, 1.0f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

} // namespace qt
} // namespace velmaris
