#include "qt/designer/QtPropertiesPlugin.h"

#include <QIcon>

#include "qt/QtProperties.h"
#include "qt/designer/DesignerDescription.h"

namespace velmaris {
namespace qt {

QtPropertiesPlugin::QtPropertiesPlugin(QObject* parent) : QObject(parent) {}

QString QtPropertiesPlugin::name() const
{
    return QStringLiteral("velmaris::qt::QtProperties");
}

QString QtPropertiesPlugin::group() const
{
    return designerGroup();
}

QString QtPropertiesPlugin::toolTip() const
{
    return QStringLiteral("Velmaris Properties view");
}

QString QtPropertiesPlugin::whatsThis() const
{
    return QStringLiteral("Velmaris Properties view as a QtWidget.");
}

QString QtPropertiesPlugin::includeFile() const
{
    return designerIncludeFile(QStringLiteral("QtProperties"));
}

QIcon QtPropertiesPlugin::icon() const
{
    return QIcon();
}

bool QtPropertiesPlugin::isContainer() const
{
    return false;
}

QWidget* QtPropertiesPlugin::createWidget(QWidget* parent)
{
    return new QtProperties(parent);
}

bool QtPropertiesPlugin::isInitialized() const
{
    return initialized;
}

void QtPropertiesPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!initialized)
        initialized = true;
}

QString QtPropertiesPlugin::domXml() const
{
    return designerDomXml(name(), QStringLiteral("Velmaris Properties"), QStringLiteral("Displays information about the currently selected item."));
}

QString QtPropertiesPlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
