/*
 * Draws each index as a fixed 100 by 120 pixel tile, one shared icon above the index's display
 * text, and reports that same size as the hint so that cells and painted area agree.
 */
#include "qt/QtMaterialPanelModelDelegate.h"

#include <QPainter>

namespace velmaris {
namespace qt {

namespace {
const int tileWidth = 100;
const int tileHeight = 120;
const int pictureSize = 98;
} // namespace

QtMaterialPanelModelDelegate::QtMaterialPanelModelDelegate(QObject* parent)
    : QStyledItemDelegate(parent), icon(":/material_sphere.jpg")
{
}

void QtMaterialPanelModelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const int x = option.rect.x();
    const int y = option.rect.y();
    const QRect tile(x, y, tileWidth, tileHeight);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();

    const QString text = index.data(Qt::DisplayRole).toString();
    // An index without text is an empty slot: it is cleared to the base colour and gets no
    // highlight, even when selected.
    if (text.isEmpty()) {
        painter->fillRect(tile, option.palette.brush(group, QPalette::Base));
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(tile, option.palette.brush(group, QPalette::Highlight));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The offset centres the picture across the tile (1 + 98 + 1 = 100); the caption takes the
    // strip from 100 to 120.
    painter->drawPixmap(x + 1, y + 1, icon.pixmap(pictureSize, pictureSize));
    painter->drawText(QRect(x, y + 100, tileWidth, 20), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->restore();
}

QSize QtMaterialPanelModelDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(tileWidth, tileHeight);
}

} // namespace qt
} // namespace velmaris
