#pragma once

#include "qt/designer/DesignerWidgetPlugin.h"

namespace velmaris {
namespace qt {

// Offers `QtMaterialPanel` to Qt Designer's widget box.
class QtMaterialPanelPlugin : public DesignerWidgetPlugin {
    Q_OBJECT

public:
    explicit QtMaterialPanelPlugin(QObject* parent = nullptr);

    QWidget* createWidget(QWidget* parent) override;
};

} // namespace qt
} // namespace velmaris
