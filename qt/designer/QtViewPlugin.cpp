/*
 * Hands the base class the texts that present the rendering view to Qt Designer, and builds one
 * new view per createWidget call.
 */
#include "qt/designer/QtViewPlugin.h"

#include "qt/QtView.h"

namespace velmaris {
namespace qt {

QtViewPlugin::QtViewPlugin(QObject* parent)
    : DesignerWidgetPlugin({QStringLiteral("QtView"),
                            QStringLiteral("Velmaris Rendering View"),
                            QStringLiteral("Velmaris Rendering View as a QtWidget."),
                            QStringLiteral("Velmaris Rendering View"),
                            QStringLiteral("Displays a View of the current Velmaris Scene."),
                            false},
                           parent)
{
}

QWidget* QtViewPlugin::createWidget(QWidget* parent)
{
    // Views made here are all given the same second argument, whatever their parent.
    return new QtView(parent, "QtViewPlugin");
}

} // namespace qt
} // namespace velmaris
