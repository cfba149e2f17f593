#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include "qt/Export.h"

namespace velmaris {
namespace qt {

// Paints one material tile: the sphere picture with the material id under it.
class VELMARIS_QT_API QtMaterialPanelModelDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit QtMaterialPanelModelDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // ":/material_sphere.jpg", supplied by the host; a missing resource
    // leaves the tile without a picture.
    QIcon icon;
};

} // namespace qt
} // namespace velmaris
