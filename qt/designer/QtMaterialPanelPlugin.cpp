#include "qt/designer/QtMaterialPanelPlugin.h"

#include <QIcon>

#include "qt/QtMaterialPanel.h"
#include "qt/designer/DesignerDescription.h"

namespace velmaris {
namespace qt {

QtMaterialPanelPlugin::QtMaterialPanelPlugin(QObject* parent) : QObject(parent) {}

QString QtMaterialPanelPlugin::name() const
{
    return QStringLiteral("velmaris::qt::QtMaterialPanel");
}

QString QtMaterialPanelPlugin::group() const
{
    return designerGroup();
}

QString QtMaterialPanelPlugin::toolTip() const
{
    return QStringLiteral("Velmaris Material Panel");
}

QString QtMaterialPanelPlugin::whatsThis() const
{
    return QStringLiteral("Velmaris Material Panel.");
}

QString QtMaterialPanelPlugin::includeFile() const
{
    return designerIncludeFile(QStringLiteral("QtMaterialPanel"));
}

QIcon QtMaterialPanelPlugin::icon() const
{
    return QIcon();
}

bool QtMaterialPanelPlugin::isContainer() const
{
    return true;
}

QWidget* QtMaterialPanelPlugin::createWidget(QWidget* parent)
{
    return new QtMaterialPanel(parent);
}

bool QtMaterialPanelPlugin::isInitialized() const
{
    return initialized;
}

void QtMaterialPanelPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!initialized)
        initialized = true;
}

QString QtMaterialPanelPlugin::domXml() const
{
    return designerDomXml(name(), QStringLiteral("Velmaris Material Panel"), QStringLiteral("Displays the material panel."));
}

QString QtMaterialPanelPlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
