/*
 * Keeps a tree of rows in which each row owns its children and guards its own lists with its own
 * mutex. Column changes pass down the tree and lock parent before child, and so does destruction.
 * Positions are checked before anything changes, so a refused call leaves the row as it was. The
 * lock covers the call only, not the later use of a pointer that child() or parent() returned.
 */
#include "qt/QtPropertiesItem.h"

namespace velmaris {
namespace qt {

using Lock = boost::lock_guard<boost::mutex>;

QtPropertiesItem::QtPropertiesItem(const QVector<QVariant>& data, QtPropertiesItem* parent)
    : itemData(data), editableColumns(data.size(), false), parentItem(parent)
{
}

QtPropertiesItem::~QtPropertiesItem()
{
    Lock lock(mutex);
    qDeleteAll(childItems);
}

QtPropertiesItem* QtPropertiesItem::child(int row)
{
    Lock lock(mutex);
    return row >= 0 && row < childItems.size() ? childItems.at(row) : nullptr;
}

int QtPropertiesItem::childCount()
{
    Lock lock(mutex);
    return childItems.size();
}

int QtPropertiesItem::row()
{
    // The parent pointer is copied and the own lock released before the parent's is taken. Holding
    // both would lock child before parent, the reverse of insertColumns, and two threads could
    // block each other for good.
    QtPropertiesItem* parent;
    {
        Lock lock(mutex);
        parent = parentItem;
    }
    if (!parent)
        return 0;
    Lock parentLock(parent->mutex);
    return parent->childItems.indexOf(this);
}

int QtPropertiesItem::columnCount()
{
    Lock lock(mutex);
    return itemData.size();
}

QVariant QtPropertiesItem::data(int column)
{
    Lock lock(mutex);
    return column >= 0 && column < itemData.size() ? itemData.at(column) : QVariant();
}

bool QtPropertiesItem::setData(int column, const QVariant& value)
{
    Lock lock(mutex);
    if (column < 0 || column >= itemData.size())
        return false;
    itemData[column] = value;
    return true;
}

bool QtPropertiesItem::isEditable(int column)
{
    Lock lock(mutex);
    return column >= 0 && column < editableColumns.size() && editableColumns.at(column);
}

void QtPropertiesItem::setEditable(int column, bool editable)
{
    Lock lock(mutex);
    if (column >= 0 && column < editableColumns.size())
        editableColumns[column] = editable;
}

QtPropertiesItem* QtPropertiesItem::parent()
{
    Lock lock(mutex);
    return parentItem;
}

bool QtPropertiesItem::insertChildren(int position, int count, int columns)
{
    Lock lock(mutex);
    if (position < 0 || position > childItems.size())
        return false;
    // Each new row goes in at the same position and pushes the earlier ones down; all are blank,
    // so their order makes no difference.
    for (int i = 0; i < count; ++i)
        childItems.insert(position, new QtPropertiesItem(QVector<QVariant>(columns), this));
    return true;
}

bool QtPropertiesItem::insertColumns(int position, int columns)
{
    Lock lock(mutex);
    if (position < 0 || position > itemData.size())
        return false;
    for (int i = 0; i < columns; ++i) {
        // Values and flags grow together, so one column number fits both vectors; new columns
        // start out not editable.
        itemData.insert(position, QVariant());
        editableColumns.insert(position, false);
    }
    for (QtPropertiesItem* child : childItems)
        child->insertColumns(position, columns);
    return true;
}

bool QtPropertiesItem::removeChildren(int position, int count)
{
    Lock lock(mutex);
    if (position < 0 || count < 0 || position + count > childItems.size())
        return false;
    // takeAt closes the gap, so the next row to delete is again at position.
    for (int i = 0; i < count; ++i)
        delete childItems.takeAt(position);
    return true;
}

bool QtPropertiesItem::removeColumns(int position, int columns)
{
    Lock lock(mutex);
    if (position < 0 || columns < 0 || position + columns > itemData.size())
        return false;
    for (int i = 0; i < columns; ++i) {
        itemData.remove(position);
        editableColumns.remove(position);
    }
    for (QtPropertiesItem* child : childItems)
        child->removeColumns(position, columns);
    return true;
}

} // namespace qt
} // namespace velmaris
