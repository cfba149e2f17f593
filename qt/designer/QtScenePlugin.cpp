#include "qt/designer/QtScenePlugin.h"

#include <QIcon>

#include "qt/QtScene.h"
#include "qt/designer/DesignerDescription.h"

namespace velmaris {
namespace qt {

QtScenePlugin::QtScenePlugin(QObject* parent) : QObject(parent) {}

QString QtScenePlugin::name() const
{
    return QStringLiteral("velmaris::qt::QtScene");
}

QString QtScenePlugin::group() const
{
    return designerGroup();
}

QString QtScenePlugin::toolTip() const
{
    return QStringLiteral("Velmaris Scenegraph tree view");
}

QString QtScenePlugin::whatsThis() const
{
    return QStringLiteral("Velmaris Scenegraph tree view as a QtWidget.");
}

QString QtScenePlugin::includeFile() const
{
    return designerIncludeFile(QStringLiteral("QtScene"));
}

QIcon QtScenePlugin::icon() const
{
    return QIcon();
}

bool QtScenePlugin::isContainer() const
{
    return false;
}

QWidget* QtScenePlugin::createWidget(QWidget* parent)
{
    return new QtScene(parent);
}

bool QtScenePlugin::isInitialized() const
{
    return initialized;
}

void QtScenePlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!initialized)
        initialized = true;
}

QString QtScenePlugin::domXml() const
{
    return designerDomXml(name(), QStringLiteral("Velmaris Scenegraph"), QStringLiteral("Displays the scenegraph for a SceneManager."));
}

QString QtScenePlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
