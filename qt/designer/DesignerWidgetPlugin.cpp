/*
 * Answers Qt Designer's questions about one widget from a description fixed at construction, so
 * that a derived plug-in has only to supply that description and createWidget. The qualified class
 * name from name() is used again in domXml, which keeps the two in agreement. The only state that
 * changes is the flag set by initialize.
 */
#include "qt/designer/DesignerWidgetPlugin.h"

#include <QIcon>

#include <utility>

namespace velmaris {
namespace qt {

DesignerWidgetPlugin::DesignerWidgetPlugin(DesignerWidgetDescription description, QObject* parent)
    : QObject(parent), description(std::move(description))
{
}

QString DesignerWidgetPlugin::name() const
{
    return QStringLiteral("velmaris::qt::") + description.className;
}

// Plug-ins that return the same group appear under one heading in the widget box.
QString DesignerWidgetPlugin::group() const
{
    return QStringLiteral("velmaris.qt");
}

QString DesignerWidgetPlugin::toolTip() const
{
    return description.toolTip;
}

QString DesignerWidgetPlugin::whatsThis() const
{
    return description.whatsThis;
}

// The header a form's generated code includes for the widget class.
QString DesignerWidgetPlugin::includeFile() const
{
    return QStringLiteral("qt/") + description.className + QStringLiteral(".h");
}

QIcon DesignerWidgetPlugin::icon() const
{
    return QIcon();
}

// True lets Designer place other widgets inside this one on a form.
bool DesignerWidgetPlugin::isContainer() const
{
    return description.container;
}

bool DesignerWidgetPlugin::isInitialized() const
{
    return initialized;
}

// Designer reads the flag back through isInitialized; there is nothing else to set up, so a
// repeated call changes nothing.
void DesignerWidgetPlugin::initialize(QDesignerFormEditorInterface*)
{
    initialized = true;
}

// The widget as Designer drops it on a form: 100 x 100 at the origin, with
// its tool tip and "What's This" text. The object name is the class name
// with "::" turned into ".".
QString DesignerWidgetPlugin::domXml() const
{
    const QString className = name();
    QString objectName = className;
    objectName.replace(QStringLiteral("::"), QStringLiteral("."));
    // The description's texts go into the XML unescaped, so a "<" or "&" in them must already be
    // written as an entity.
    return QStringLiteral("<widget class=\"") + className + QStringLiteral("\" name=\"") + objectName +
           QStringLiteral("\">\n"
                          " <property name=\"geometry\">\n"
                          "  <rect>\n"
                          "   <x>0</x>\n"
                          "   <y>0</y>\n"
                          "   <width>100</width>\n"
                          "   <height>100</height>\n"
                          "  </rect>\n"
                          " </property>\n"
                          " <property name=\"toolTip\" >\n"
                          "  <string>") +
           description.formToolTip +
           QStringLiteral("</string>\n"
                          " </property>\n"
                          " <property name=\"whatsThis\" >\n"
                          "  <string>") +
           description.formWhatsThis +
           QStringLiteral("</string>\n"
                          " </property>\n"
                          "</widget>\n");
}

QString DesignerWidgetPlugin::codeTemplate() const
{
    return QString();
}

} // namespace qt
} // namespace velmaris
