#pragma once

#include <QAbstractSlider>

#include <boost/shared_ptr.hpp>

#include "qt/Export.h"

class QPainter;
class QTimer;

namespace velmaris {
namespace scene {
class AnimationManager;
}
namespace qt {

// The horizontal time line of the animation dock. Its value is a time in
// milliseconds on the player's current clip; it paints a ruler (a tick every
// 500 ms, a label every 1000 ms), the clip's key frames, the handle at its
// value and the player's current time, and lets the user scrub, snap to a
// key frame on release and make the player jump with a double click.
//
// GUI thread only. Painting only reads the player; the jump is made under the
// scene's lock. A repaint timer (50 ms) lets the current-time marker follow
// a playing clip.
class VELMARIS_QT_API QtAnimationSlider : public QAbstractSlider {
    Q_OBJECT

public:
    explicit QtAnimationSlider(QWidget* parent = nullptr);
    ~QtAnimationSlider() override;

    void setAnimationManager(boost::shared_ptr<scene::AnimationManager> manager);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintFrames(QPainter& painter);
    void paintTimeLine(QPainter& painter);
    // The first key frame within 1 % of the maximum of value, in
    // milliseconds, or value itself.
    int selectNearestFrame(int value);
    // The slider value under widget x.
    int valueAt(int x) const;
    // The widget x of a value, in float; 0 for an empty range.
    float positionOf(float value, int span) const;

    boost::shared_ptr<scene::AnimationManager> player;
    int hoverValue;
    QTimer* repaintTimer;
};

} // namespace qt
} // namespace velmaris
