#pragma once

#include <QTreeWidgetItem>
#include <boost/shared_ptr.hpp>

#include "qt/Export.h"
#include "scene/Node.h"

namespace velmaris {
namespace qt {

// One node of the scene tree. Column 0 shows the node's name (its id when
// the name is empty), column 1 holds the id. The item keeps the node alive
// until the tree is rebuilt.
class VELMARIS_QT_API QtSceneItem : public QTreeWidgetItem {
public:
    // A null parent makes a detached item.
    QtSceneItem(boost::shared_ptr<scene::Node> node, QtSceneItem* parent);
    QtSceneItem(boost::shared_ptr<scene::Node> node, QTreeWidget* parent);
    // Values and node only; children and parent are not copied.
    QtSceneItem(const QtSceneItem& other);
    QtSceneItem& operator=(const QtSceneItem& other);
    ~QtSceneItem() override;

    boost::shared_ptr<scene::Node> getNode() const { return node; }
    void setNode(boost::shared_ptr<scene::Node> value) { node = std::move(value); }

private:
    boost::shared_ptr<scene::Node> node;
};

} // namespace qt
} // namespace velmaris
