#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include "qt/Export.h"

namespace velmaris {
namespace qt {

class QtPropertiesModel;

// Gives each editable cell of the property model its editor (a spin box for
// numbers, a "false"/"true" combo box for layers, a colour dialog for light
// colours), passes every change in an editor to the model at once and turns
// Return, Enter and the loss of focus into the model's edit events.
class VELMARIS_QT_API QtPropertiesItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QtPropertiesItemDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

protected slots:
    void editorValueChanged(double value);
    void comboBoxValueChanged(int index);
    void colorValueChanged(QColor color);

private:
    void commitLastEditor();

    // Guarded: the last editor may have been destroyed since.
    QPointer<QObject> lastEditor;
    mutable QtPropertiesModel* editModel;
    // Persistent: the row may be replaced while the edit is open.
    mutable QPersistentModelIndex editedIndex;
};

} // namespace qt
} // namespace velmaris
