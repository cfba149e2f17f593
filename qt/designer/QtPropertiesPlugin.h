#pragma once

#include "qt/designer/DesignerWidgetPlugin.h"

namespace velmaris {
namespace qt {

// Offers `QtProperties` to Qt Designer's widget box.
class QtPropertiesPlugin : public DesignerWidgetPlugin {
    Q_OBJECT

public:
    explicit QtPropertiesPlugin(QObject* parent = nullptr);

    QWidget* createWidget(QWidget* parent) override;
};

} // namespace qt
} // namespace velmaris
