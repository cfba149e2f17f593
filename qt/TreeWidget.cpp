/*
 * Ignores a double click of the right button, so that it goes on to the parent widget, and leaves
 * others to QTreeWidget.
 */
#include "qt/TreeWidget.h"

#include <QMouseEvent>

namespace velmaris {
namespace qt {

TreeWidget::TreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

} // namespace qt
} // namespace velmaris
