#pragma once

#include "qt/designer/DesignerWidgetPlugin.h"

namespace velmaris {
namespace qt {

// Offers `QtFXMaterial` to Qt Designer's widget box.
class QtFXMaterialPlugin : public DesignerWidgetPlugin {
    Q_OBJECT

public:
    explicit QtFXMaterialPlugin(QObject* parent = nullptr);

    QWidget* createWidget(QWidget* parent) override;
};

} // namespace qt
} // namespace velmaris
