#pragma once

#include <QTreeWidget>

#include "qt/Export.h"

namespace velmaris {
namespace qt {

// The scene tree's view: a right-button double click neither expands nor
// collapses an item (the right button opens the context menu).
class VELMARIS_QT_API TreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeWidget(QWidget* parent = nullptr);

    // The next layout of the items waits for the event loop, so that many
    // expansions in a row each cost only their own record.
    void deferItemsLayout() { scheduleDelayedItemsLayout(); }
    QModelIndex indexOfItem(const QTreeWidgetItem* item) const { return indexFromItem(item); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace qt
} // namespace velmaris
