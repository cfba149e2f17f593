/*
 * Describes the QtFXMaterial widget to the shared plug-in base and creates it when Designer asks
 * for one.
 */
#include "qt/designer/QtFXMaterialPlugin.h"

#include "qt/QtFXMaterial.h"

namespace velmaris {
namespace qt {

// The braces follow the field order of DesignerWidgetDescription; the final true marks the widget
// as a container.
QtFXMaterialPlugin::QtFXMaterialPlugin(QObject* parent)
    : DesignerWidgetPlugin({QStringLiteral("QtFXMaterial"),
                            QStringLiteral("Velmaris FXMaterial"),
                            QStringLiteral("Velmaris FXMaterial."),
                            QStringLiteral("Velmaris FXMaterial"),
                            QStringLiteral("Displays information on a FXMaterial."),
                            true},
                           parent)
{
}

QWidget* QtFXMaterialPlugin::createWidget(QWidget* parent)
{
    return new QtFXMaterial(parent);
}

} // namespace qt
} // namespace velmaris
