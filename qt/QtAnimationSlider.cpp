#include "qt/QtAnimationSlider.h"

#include <climits>
#include <cmath>
#include <vector>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "qt/ScopedSceneLock.h"
#include "scene/animation/AnimationManager.h"

namespace velmaris {
namespace qt {

namespace {

QLinearGradient verticalGradient(const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// A float position or time as an int; NaN becomes 0 and values an int cannot
// hold (a huge key time read from a file) the nearest bound halved, so
// pixel arithmetic on the result cannot overflow either.
int toInt(float x)
{
    if (!(x == x))
        return 0;
    if (x >= static_cast<float>(INT_MAX / 2))
        return INT_MAX / 2;
    if (x <= static_cast<float>(INT_MIN / 2))
        return INT_MIN / 2;
    return static_cast<int>(x);
}

} // namespace

QtAnimationSlider::QtAnimationSlider(QWidget* parent) : QAbstractSlider(parent), hoverValue(0)
{
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_MouseTracking);
    repaintTimer = new QTimer(this);
    connect(repaintTimer, &QTimer::timeout, this, &QtAnimationSlider::repaintIfChanged);
    repaintTimer->start(50);
}

QtAnimationSlider::Drawn QtAnimationSlider::currentState() const
{
    Drawn state;
    state.player = player.get();
    if (player) {
        state.currentTime = player->getCurrentTime().total_milliseconds();
        state.hasClip = static_cast<bool>(player->getAnimation());
        state.frames = player->getFrameTimes();
    }
    state.minimum = minimum();
    state.maximum = maximum();
    state.value = value();
    state.hoverValue = hoverValue;
    state.size = size();
    return state;
}

void QtAnimationSlider::repaintIfChanged()
{
    // A repaint of this widget recomposes the whole window around the GL
    // view: only a change of what the time line shows is worth one.
    if (!drawnValid || !(currentState() == drawn))
        update();
}

QtAnimationSlider::~QtAnimationSlider() = default;

void QtAnimationSlider::setAnimationManager(boost::shared_ptr<scene::AnimationManager> manager)
{
    player = std::move(manager);
}

int QtAnimationSlider::valueAt(int x) const
{
    // 64-bit: x times a range of up to 150000 ms does not fit an int for a
    // wide widget. An empty widget or range maps every x to the minimum.
    const long long w = width();
    const long long span = static_cast<long long>(maximum()) - minimum();
    if (w <= 0 || span <= 0)
        return minimum();
    const long long v = minimum() + (static_cast<long long>(x) * span) / w;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

float QtAnimationSlider::positionOf(float value, int span) const
{
    if (maximum() <= 0)
        return 0.0f;
    return value * (static_cast<float>(span) / static_cast<float>(maximum()));
}

int QtAnimationSlider::selectNearestFrame(int value)
{
    const float threshold = static_cast<float>(maximum() / 100);
    if (!player || !player->getAnimation())
        return value;
    const std::vector<float>& frames = player->getFrameTimes();
    for (float f : frames)
        if (std::fabs(f * 1000.0f - static_cast<float>(value)) < threshold)
            return static_cast<int>(f * 1000.0f);
    return value;
}

void QtAnimationSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int v = valueAt(event->x());
    hoverValue = v;
    if (event->buttons() & Qt::LeftButton)
        setValue(v);
    repaint();
    QWidget::mouseMoveEvent(event);
}

void QtAnimationSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setValue(selectNearestFrame(valueAt(event->x())));
    repaint();
    QWidget::mouseReleaseEvent(event);
}

void QtAnimationSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int v = valueAt(event->x());
    if (player) {
        // The scene thread runs the player: the jump is made under the lock,
        // and the lock is gone before setValue's signals reach the dock.
        ScopedSceneLock lock(player->getSceneManager());
        player->setTime(boost::posix_time::milliseconds(v));
    }
    setValue(v);
    repaint();
    QWidget::mouseDoubleClickEvent(event);
}

void QtAnimationSlider::resizeEvent(QResizeEvent*)
{
    repaint();
}

void QtAnimationSlider::paintEvent(QPaintEvent* event)
{
    // Only a paint of the whole widget shows the state everywhere.
    if (event->rect().contains(rect())) {
        drawn = currentState();
        drawnValid = true;
    }
    QPainter painter(this);
    const int w = width();
    const int h = height();

    const QBrush background(verticalGradient(QColor(150, 150, 150), QColor(200, 200, 200)));
    const QPen framePen(QBrush(QColor(153, 153, 153)), 1.0, Qt::SolidLine);
    painter.fillRect(event->rect(), background);

    const QBrush handle(verticalGradient(QColor(100, 100, 100), QColor(150, 150, 150)));
    const float xv = positionOf(static_cast<float>(value()), w);
    const int handleX = toInt(xv - 5.0f);
    const QRect handleRect(QPoint(handleX, 0), QPoint(handleX + 9, h - 1));
    painter.fillRect(handleRect, handle);
    painter.setPen(framePen);
    painter.drawRect(handleRect);

    paintFrames(painter);
    paintTimeLine(painter);

    painter.setPen(QPen(QBrush(QColor(255, 255, 255)), 2));
    painter.drawLine(toInt(xv), 0, toInt(xv), h);

    if (!player)
        return;

    const long long cur = player->getCurrentTime().total_milliseconds();
    // The widget's width, as for the handle: a partial repaint must not move
    // the marker.
    const int xr = toInt(positionOf(static_cast<float>(cur), w));
    painter.setPen(QPen(QBrush(QColor(255, 0, 0)), 2.0, Qt::SolidLine));
    painter.drawLine(xr, 0, xr, h);

    const float threshold = static_cast<float>(maximum() / 100);
    const std::vector<float>& frames = player->getFrameTimes();
    QLinearGradient glow = verticalGradient(QColor(0, 200, 0, 150), QColor(0, 250, 0, 150));
    auto highlight = [&](float fms) {
        painter.setPen(QPen(QBrush(QColor(0, 255, 0)), 2.0, Qt::SolidLine));
        const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), toInt(fms), w, false);
        painter.fillRect(QRect(QPoint(x - 5, 0), QPoint(x + 4, h - 1)), QBrush(glow));
        painter.drawLine(x, 0, x, h);
    };
    for (float f : frames) {
        const float fms = f * 1000.0f;
        if (std::fabs(fms - static_cast<float>(hoverValue)) < threshold)
            highlight(fms);
        if (std::fabs(static_cast<float>(cur) - fms) < 5.0f)
            highlight(fms);
    }
}

void QtAnimationSlider::paintFrames(QPainter& painter)
{
    if (!player || !player->getAnimation())
        return;
    const std::vector<float>& frames = player->getFrameTimes();
    const int h = height();
    for (float f : frames) {
        painter.setPen(QPen(QBrush(QColor(255, 231, 46)), 2.0, Qt::SolidLine));
        const int x =
            QStyle::sliderPositionFromValue(minimum(), maximum(), toInt(f * 1000.0f), width(), false);
        painter.drawLine(x, 0, x, h);
    }
}

void QtAnimationSlider::paintTimeLine(QPainter& painter)
{
    painter.setPen(QPen(QBrush(QColor(0, 0, 0)), 2));
    const int h = height();
    QFont font;
    font.setFamily("Bavaria");
    font.setPointSize(10);
    painter.setFont(font);
    for (long long t = 500; t < maximum(); t += 500) {
        const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), static_cast<int>(t), width(), false);
        if (t % 1000 == 0) {
            painter.drawLine(QLineF(x, h - h / 4, x, h));
            painter.drawText(QPointF(x, h - h / 4), QString::number(t));
        } else {
            painter.drawLine(x, h - h / 8, x, h);
        }
    }
}

} // namespace qt
} // namespace velmaris
