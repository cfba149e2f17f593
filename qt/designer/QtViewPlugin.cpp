#include "qt/designer/QtViewPlugin.h"

#include <QIcon>

#include "qt/QtView.h"
#include "qt/designer/DesignerDescription.h"

namespace velmaris {
namespace qt {

QtViewPlugin::QtViewPlugin(QObject* parent) : QObject(parent) {}

QString QtViewPlugin::name() const
{
    return QStringLiteral("velmaris::qt::QtView");
}

QString QtViewPlugin::group() const
{
    return designerGroup();
}

QString QtViewPlugin::toolTip() const
{
    return QStringLiteral("Velmaris Rendering View");
}

QString QtViewPlugin::whatsThis() const
{
    return QStringLiteral("Velmaris Rendering View as a QtWidget.");
}

QString QtViewPlugin::includeFile() const
{
    return designerIncludeFile(QStringLiteral("QtView"));
}

QIcon QtViewPlugin::icon() const
{
    return QIcon();
}

bool QtViewPlugin::isContainer() const
{
    return false;
}

QWidget* QtViewPlugin::createWidget(QWidget* parent)
{
    return new QtView(parent, "QtViewPlugin");
}

bool QtViewPlugin::isInitialized() const
{
    return initialized;
}

void QtViewPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!initialized)
        initialized = true;
}

QString QtViewPlugin::domXml() const
{
    return designerDomXml(name(), QStringLiteral("Velmaris Rendering View"), QStringLiteral("Displays a View of the current Velmaris Scene."));
}

QString QtViewPlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
