#pragma once

#include <QList>
#include <QVariant>
#include <QVector>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include "qt/Export.h"

namespace velmaris {
namespace qt {

// One row of the property tree: a value per column, an editable flag per
// column and the owned children. The GUI thread and the scene thread both
// read items, so every operation holds the item's own mutex for its whole
// run (a parent's before its children's).
class VELMARIS_QT_API QtPropertiesItem {
public:
    QtPropertiesItem(const QVector<QVariant>& data, QtPropertiesItem* parent = nullptr);
    ~QtPropertiesItem();

    QtPropertiesItem(const QtPropertiesItem&) = delete;
    QtPropertiesItem& operator=(const QtPropertiesItem&) = delete;

    // None outside 0 .. childCount() - 1.
    QtPropertiesItem* child(int row);
    int childCount();
    // Index among the parent's children; 0 for the root, -1 when not found.
    int row();
    int columnCount();
    // Empty outside the columns.
    QVariant data(int column);
    bool setData(int column, const QVariant& value);
    bool isEditable(int column);
    void setEditable(int column, bool editable);
    QtPropertiesItem* parent();
    bool insertChildren(int position, int count, int columns);
    bool insertColumns(int position, int columns);
    bool removeChildren(int position, int count);
    bool removeColumns(int position, int columns);

private:
    QList<QtPropertiesItem*> childItems;
    QVector<QVariant> itemData;
    QVector<bool> editableColumns;
    QtPropertiesItem* parentItem;
    boost::mutex mutex;
};

} // namespace qt
} // namespace velmaris
