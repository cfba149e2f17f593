#pragma once

#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace velmaris {
namespace qt {

// What Designer shows of one widget of the collection.
struct DesignerWidgetDescription {
    QString className;  // without the namespace, e.g. "QtScene"
    QString toolTip;
    QString whatsThis;
    QString formToolTip;  // the tool tip and "What's This" a dropped widget gets
    QString formWhatsThis;
    bool container;
};

// The part of Designer's widget interface that the collection's five plug-ins
// share; each plug-in names its widget and makes it.
class DesignerWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    DesignerWidgetPlugin(DesignerWidgetDescription description, QObject* parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;
    QString codeTemplate() const override;

private:
    const DesignerWidgetDescription description;
    bool initialized = false;
};

} // namespace qt
} // namespace velmaris
