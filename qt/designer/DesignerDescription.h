#pragma once

#include <QString>

namespace velmaris {
namespace qt {

// The widget-box group of every widget of the collection.
inline QString designerGroup()
{
    return QStringLiteral("velmaris.qt");
}

// The header a form's generated code includes for the widget class.
inline QString designerIncludeFile(const QString& className)
{
    return QStringLiteral("qt/") + className + QStringLiteral(".h");
}

// The widget as Designer drops it on a form: 100 x 100 at the origin, with
// its tool tip and "What's This" text. The object name is the class name
// with "::" turned into ".".
inline QString designerDomXml(const QString& className, const QString& toolTip, const QString& whatsThis)
{
    QString objectName = className;
    objectName.replace(QStringLiteral("::"), QStringLiteral("."));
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
           toolTip +
           QStringLiteral("</string>\n"
                          " </property>\n"
                          " <property name=\"whatsThis\" >\n"
                          "  <string>") +
           whatsThis +
           QStringLiteral("</string>\n"
                          " </property>\n"
                          "</widget>\n");
}

} // namespace qt
} // namespace velmaris
