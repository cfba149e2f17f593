#include "qt/QtPropertiesItemDelegate.h"

#include <algorithm>

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "qt/QtPropertiesModel.h"

namespace velmaris {
namespace qt {

namespace {

enum class EditorKind { Number, Layer, Color, Default };

// The editor follows the top-level row the cell hangs from (the model's row
// order: ID, Translation, Rotation, Scale, Layers, Lights, Cameras) and the
// cell's depth below it.
EditorKind editorKind(const QModelIndex& index)
{
    if (!index.isValid() || !index.parent().isValid())
        return EditorKind::Default;
    QModelIndex group = index;
    int depth = 0;
    while (group.parent().isValid()) {
        group = group.parent();
        ++depth;
    }
    switch (group.row()) {
    case 1:
    case 2:
    case 3:
        return depth == 1 ? EditorKind::Number : EditorKind::Default;
    case 4:
        return depth == 1 ? EditorKind::Layer : EditorKind::Default;
    case 5:
        return depth == 2 ? EditorKind::Color : EditorKind::Default;
    case 6:
        return depth == 2 ? EditorKind::Number : EditorKind::Default;
    default:
        return EditorKind::Default;
    }
}

} // namespace

QtPropertiesItemDelegate::QtPropertiesItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent), editModel(nullptr)
{
}

QWidget* QtPropertiesItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    switch (editorKind(index)) {
    case EditorKind::Number: {
        QDoubleSpinBox* spinBox = new QDoubleSpinBox(parent);
        spinBox->setDecimals(2);
        spinBox->setSingleStep(0.1);
        spinBox->setRange(-1000000.0, 1000000.0);
        spinBox->setAccelerated(true);
        connect(spinBox, SIGNAL(valueChanged(double)), this, SLOT(editorValueChanged(double)));
        return spinBox;
    }
    case EditorKind::Layer: {
        QComboBox* comboBox = new QComboBox(parent);
        comboBox->addItem("false");
        comboBox->addItem("true");
        connect(comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBoxValueChanged(int)));
        return comboBox;
    }
    case EditorKind::Color: {
        QColorDialog* dialog = new QColorDialog(parent);
        connect(dialog, SIGNAL(currentColorChanged(QColor)), this, SLOT(colorValueChanged(QColor)));
        return dialog;
    }
    case EditorKind::Default:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

namespace {

// Set on an editor once it shows its cell's value.
const char* const filledProperty = "velmarisEditorFilled";

// Whether the editor already holds value: the model echoes every change the
// editor commits (its dataChanged), and rewriting the text then would move
// the caret and reformat what the user is typing.
bool editorHolds(QWidget* editor, const QVariant& value)
{
    if (QDoubleSpinBox* spinBox = qobject_cast<QDoubleSpinBox*>(editor))
        return QtPropertiesModel::roundForDisplay(spinBox->value()) ==
               QtPropertiesModel::roundForDisplay(value.toDouble());
    if (QComboBox* comboBox = qobject_cast<QComboBox*>(editor))
        return comboBox->currentIndex() == (value.toBool() ? 1 : 0);
    if (QColorDialog* dialog = qobject_cast<QColorDialog*>(editor))
        return dialog->currentColor() == QColor(value.toString());
    return false;
}

// The number the spin box's text reads as, or its value when the text is
// not a number yet ("-", "1."). The text is read, not interpreted in place:
// that would rewrite it ("1" becomes "1.00") under the caret of a user still
// typing.
double typedValue(QDoubleSpinBox* spinBox)
{
    const QString text = spinBox->cleanText();
    QString full = spinBox->prefix() + text + spinBox->suffix();
    int position = full.size();
    if (spinBox->validate(full, position) != QValidator::Acceptable)
        return spinBox->value();
    return std::min(spinBox->maximum(), std::max(spinBox->minimum(), spinBox->valueFromText(text)));
}

} // namespace

void QtPropertiesItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (editor->property(filledProperty).toBool() && editorHolds(editor, value))
        return;
    editor->setProperty(filledProperty, true);
    // Showing the cell's value is no change: nothing may reach the model
    // (it would write the rounded value back to the node).
    const QSignalBlocker blocker(editor);
    if (QDoubleSpinBox* spinBox = qobject_cast<QDoubleSpinBox*>(editor))
        spinBox->setValue(value.toDouble());
    else if (QComboBox* comboBox = qobject_cast<QComboBox*>(editor))
        comboBox->setCurrentIndex(value.toBool() ? 1 : 0);
    else if (QColorDialog* dialog = qobject_cast<QColorDialog*>(editor))
        dialog->setCurrentColor(QColor(value.toString()));
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void QtPropertiesItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    editModel = dynamic_cast<QtPropertiesModel*>(model);
    if (editModel)
        editModel->beginEdit(index);
    editedIndex = index;
    if (QDoubleSpinBox* spinBox = qobject_cast<QDoubleSpinBox*>(editor)) {
        model->setData(index, typedValue(spinBox), Qt::EditRole);
    } else if (QComboBox* comboBox = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, comboBox->currentIndex() != 0, Qt::EditRole);
    } else if (QColorDialog* dialog = qobject_cast<QColorDialog*>(editor)) {
        model->setData(index, dialog->currentColor(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void QtPropertiesItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool QtPropertiesItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    const bool result = QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QWidget* editor = qobject_cast<QWidget*>(object))
                emit commitData(editor);
            if (editModel) {
                editModel->commitEdit();
                // The next change is measured from the value just committed.
                editModel->beginEdit(editedIndex);
            }
        }
    } else if (event->type() == QEvent::FocusOut && editModel) {
        editModel->commitEdit();
        editModel = nullptr;
    }
    lastEditor = object;
    return result;
}

void QtPropertiesItemDelegate::commitLastEditor()
{
    if (QWidget* editor = qobject_cast<QWidget*>(lastEditor.data()))
        emit commitData(editor);
}

void QtPropertiesItemDelegate::editorValueChanged(double)
{
    commitLastEditor();
}

void QtPropertiesItemDelegate::comboBoxValueChanged(int)
{
    commitLastEditor();
}

void QtPropertiesItemDelegate::colorValueChanged(QColor)
{
    commitLastEditor();
}

} // namespace qt
} // namespace velmaris
