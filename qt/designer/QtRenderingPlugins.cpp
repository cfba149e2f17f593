/*
 * Creates one plug-in object per widget in the constructor and hands Designer the same objects on
 * each customWidgets call.
 */
#include "qt/designer/QtRenderingPlugins.h"

#include "qt/designer/QtFXMaterialPlugin.h"
#include "qt/designer/QtMaterialPanelPlugin.h"
#include "qt/designer/QtPropertiesPlugin.h"
#include "qt/designer/QtScenePlugin.h"
#include "qt/designer/QtViewPlugin.h"

namespace velmaris {
namespace qt {

QtRenderingPlugins::QtRenderingPlugins(QObject* parent) : QObject(parent)
{
    // The append order is the order customWidgets returns; each plug-in gets this collection as
    // its parent.
    widgets.append(new QtViewPlugin(this));
    widgets.append(new QtFXMaterialPlugin(this));
    widgets.append(new QtScenePlugin(this));
    widgets.append(new QtPropertiesPlugin(this));
    widgets.append(new QtMaterialPanelPlugin(this));
}

QList<QDesignerCustomWidgetInterface*> QtRenderingPlugins::customWidgets() const
{
    return widgets;
}

} // namespace qt
} // namespace velmaris
