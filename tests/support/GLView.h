#pragma once

// The rendering view as the GL widget tests drive it: its frames counted as
// they are swapped, and the state a test reads made reachable.

#include <atomic>

#include <QOpenGLWidget>

#include "qt/QtView.h"

namespace velmaris {
namespace testing {

class GLView : public qt::QtView {
public:
    GLView() : QtView(nullptr, "QtView")
    {
        connect(this, &QOpenGLWidget::frameSwapped, [this]() { ++frames; });
    }
    using QtView::droppedMaterialId;
    using QtView::messages;
    std::atomic<int> frames{0};
};

} // namespace testing
} // namespace velmaris
