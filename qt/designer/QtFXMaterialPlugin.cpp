#include "qt/designer/QtFXMaterialPlugin.h"

#include <QIcon>

#include "qt/QtFXMaterial.h"
#include "qt/designer/DesignerDescription.h"

namespace velmaris {
namespace qt {

QtFXMaterialPlugin::QtFXMaterialPlugin(QObject* parent) : QObject(parent) {}

QString QtFXMaterialPlugin::name() const
{
    return QStringLiteral("velmaris::qt::QtFXMaterial");
}

QString QtFXMaterialPlugin::group() const
{
    return designerGroup();
}

QString QtFXMaterialPlugin::toolTip() const
{
    return QStringLiteral("Velmaris FXMaterial");
}

QString QtFXMaterialPlugin::whatsThis() const
{
    return QStringLiteral("Velmaris FXMaterial.");
}

QString QtFXMaterialPlugin::includeFile() const
{
    return designerIncludeFile(QStringLiteral("QtFXMaterial"));
}

QIcon QtFXMaterialPlugin::icon() const
{
    return QIcon();
}

bool QtFXMaterialPlugin::isContainer() const
{
    return true;
}

QWidget* QtFXMaterialPlugin::createWidget(QWidget* parent)
{
    return new QtFXMaterial(parent);
}

bool QtFXMaterialPlugin::isInitialized() const
{
    return initialized;
}

void QtFXMaterialPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!initialized)
        initialized = true;
}

QString QtFXMaterialPlugin::domXml() const
{
    return designerDomXml(name(), QStringLiteral("Velmaris FXMaterial"), QStringLiteral("Displays information on a FXMaterial."));
}

QString QtFXMaterialPlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
