#pragma once

#include <vector>

#include <QAbstractSlider>
#include <QSize>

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
// scene's lock. A timer (50 ms) lets the current-time marker follow a
// playing clip: each tick repaints when what the time line shows (current
// time, key times, clip, range, value, size) differs from what it drew last.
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

    // What a paint of the whole widget showed.
    struct Drawn {
        const scene::AnimationManager* player = nullptr;
        long long currentTime = 0; // ms
        bool hasClip = false;
        std::vector<float> frames; // s
        int minimum = 0;
        int maximum = 0;
        int value = 0;
        int hoverValue = 0;
        QSize size;
        bool operator==(const Drawn& o) const
        {
            return player == o.player && currentTime == o.currentTime && hasClip == o.hasClip &&
                   frames == o.frames && minimum == o.minimum && maximum == o.maximum && value == o.value &&
                   hoverValue == o.hoverValue && size == o.size;
        }
    };
    Drawn currentState() const;
    void repaintIfChanged();

    boost::shared_ptr<scene::AnimationManager> player;
    int hoverValue;
    QTimer* repaintTimer;
    Drawn drawn;
    bool drawnValid = false;
};

} // namespace qt
} // namespace velmaris
