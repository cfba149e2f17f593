/*
 * Builds and copies tree items that share ownership of a scene node: the base constructor puts the
 * item under its parent, and a copy takes the pointer, so both items refer to the same node.
 */
#include "qt/QtSceneItem.h"

namespace velmaris {
namespace qt {

QtSceneItem::QtSceneItem(boost::shared_ptr<scene::Node> node, QtSceneItem* parent)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type), node(std::move(node))
{
}

QtSceneItem::QtSceneItem(boost::shared_ptr<scene::Node> node, QTreeWidget* parent)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type), node(std::move(node))
{
}

QtSceneItem::QtSceneItem(const QtSceneItem& other) : QTreeWidgetItem(other), node(other.node) {}

QtSceneItem& QtSceneItem::operator=(const QtSceneItem& other)
{
    QTreeWidgetItem::operator=(other);
    node = other.node;
    return *this;
}

QtSceneItem::~QtSceneItem() = default;

} // namespace qt
} // namespace velmaris
