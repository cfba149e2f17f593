/*
 * Hands the base class the texts that present the scenegraph tree to Qt Designer, and builds one
 * new tree view per createWidget call.
 */
#include "qt/designer/QtScenePlugin.h"

#include "qt/QtScene.h"

namespace velmaris {
namespace qt {

QtScenePlugin::QtScenePlugin(QObject* parent)
    : DesignerWidgetPlugin({QStringLiteral("QtScene"),
                            QStringLiteral("Velmaris Scenegraph tree view"),
                            QStringLiteral("Velmaris Scenegraph tree view as a QtWidget."),
                            QStringLiteral("Velmaris Scenegraph"),
                            QStringLiteral("Displays the scenegraph for a SceneManager."),
                            false},
                           parent)
{
}

QWidget* QtScenePlugin::createWidget(QWidget* parent)
{
    // Nothing is remembered here, so two calls give two independent views.
    return new QtScene(parent);
}

} // namespace qt
} // namespace velmaris
