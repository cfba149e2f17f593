/*
 * Hands the base class the texts that present the properties view to Qt Designer, and builds one
 * new view per createWidget call.
 */
#include "qt/designer/QtPropertiesPlugin.h"

#include "qt/QtProperties.h"

namespace velmaris {
namespace qt {

QtPropertiesPlugin::QtPropertiesPlugin(QObject* parent)
    : DesignerWidgetPlugin({QStringLiteral("QtProperties"),
                            QStringLiteral("Velmaris Properties view"),
                            QStringLiteral("Velmaris Properties view as a QtWidget."),
                            QStringLiteral("Velmaris Properties"),
                            QStringLiteral("Displays information about the currently selected item."),
                            false},
                           parent)
{
}

QWidget* QtPropertiesPlugin::createWidget(QWidget* parent)
{
    // The plug-in keeps no pointer to the new view, so a later call cannot return the same one.
    return new QtProperties(parent);
}

} // namespace qt
} // namespace velmaris
