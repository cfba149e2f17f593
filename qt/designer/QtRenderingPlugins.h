#pragma once

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

namespace velmaris {
namespace qt {

// The Qt Designer plug-in: the collection of the library's five widgets, in
// the order the widget box lists them.
class QtRenderingPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit QtRenderingPlugins(QObject* parent = nullptr);

    // A copy of the list; the plug-ins belong to the collection.
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    QList<QDesignerCustomWidgetInterface*> widgets;
};

} // namespace qt
} // namespace velmaris
