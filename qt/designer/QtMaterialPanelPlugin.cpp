/*
 * Hands the shared plug-in base the texts for QtMaterialPanel and builds the panel itself on
 * request.
 */
#include "qt/designer/QtMaterialPanelPlugin.h"

#include "qt/QtMaterialPanel.h"

namespace velmaris {
namespace qt {

QtMaterialPanelPlugin::QtMaterialPanelPlugin(QObject* parent)
    : DesignerWidgetPlugin({QStringLiteral("QtMaterialPanel"),
                            QStringLiteral("Velmaris Material Panel"),
                            QStringLiteral("Velmaris Material Panel."),
                            QStringLiteral("Velmaris Material Panel"),
                            QStringLiteral("Displays the material panel."),
                            true},
                           parent)
{
}

// The new panel is owned by its Qt parent; with a null parent, the caller has to delete it.
QWidget* QtMaterialPanelPlugin::createWidget(QWidget* parent)
{
    return new QtMaterialPanel(parent);
}

} // namespace qt
} // namespace velmaris
