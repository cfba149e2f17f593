#pragma once

#include "qt/designer/DesignerWidgetPlugin.h"

namespace velmaris {
namespace qt {

// Offers `QtView` to Qt Designer's widget box.
class QtViewPlugin : public DesignerWidgetPlugin {
    Q_OBJECT

public:
    explicit QtViewPlugin(QObject* parent = nullptr);

    QWidget* createWidget(QWidget* parent) override;
};

} // namespace qt
} // namespace velmaris
