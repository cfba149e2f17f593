#pragma once

#include "qt/designer/DesignerWidgetPlugin.h"

namespace velmaris {
namespace qt {

// Offers `QtScene` to Qt Designer's widget box.
class QtScenePlugin : public DesignerWidgetPlugin {
    Q_OBJECT

public:
    explicit QtScenePlugin(QObject* parent = nullptr);

    QWidget* createWidget(QWidget* parent) override;
};

} // namespace qt
} // namespace velmaris
