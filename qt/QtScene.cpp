#include "qt/QtScene.h"

#include "qt/SceneLock.h"

#include <string>
#include <utility>
#include <vector>

#include <QBrush>
#include <QMenu>

namespace velmaris {
namespace qt {

namespace {

// What the tree shows of one node, read under the scene lock.
struct NodeEntry {
    boost::shared_ptr<scene::Node> node;
    QString text;
    QString id;
    bool visible;
    bool castShadow;
    int parent; // index of the parent's entry; -1 for the first
    int row;    // among the parent's children
    int depth;  // below the first
};

// Deeper nodes start collapsed: the view lays expanded items out by
// recursion, one level per expanded ancestor, and a chain of many thousand
// expanded levels would exhaust the GUI thread's stack.
const int kMaxExpandedDepth = 1000;

} // namespace

QtScene::QtScene(QWidget* parent)
    : QWidget(parent), rootItem(nullptr), tree(nullptr), label(nullptr), layout(nullptr), hideAction(nullptr),
      castShadowAction(nullptr), transparentAction(nullptr), postRenderAction(nullptr)
{
    layout = new QVBoxLayout(this);
    tree = new TreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label = new QLabel(this);
    layout->addWidget(tree);
    layout->addWidget(label);

    hideAction = new QAction(tr("Hidden"), this);
    hideAction->setCheckable(true);
    castShadowAction = new QAction(tr("Cast Shadow"), this);
    castShadowAction->setCheckable(true);
    postRenderAction = new QAction(tr("Post Render"), this);
    postRenderAction->setCheckable(true);
    transparentAction = new QAction(tr("Transparent"), this);
    transparentAction->setCheckable(true);

    connect(tree, SIGNAL(itemSelectionChanged()), this, SLOT(sendSelectionEvent()));
    // Queued: both signals may be emitted on the event manager's thread, and
    // a burst of topology events emits once (see handleEvent).
    connect(this, SIGNAL(sceneSelection(QString)), this, SLOT(selectItem(QString)), Qt::QueuedConnection);
    connect(this, SIGNAL(sceneUpdated()), this, SLOT(reloadTree()), Qt::QueuedConnection);
    connect(tree, SIGNAL(customContextMenuRequested(const QPoint &)), this, SLOT(showContextMenu(const QPoint &)));
    connect(hideAction, SIGNAL(triggered()), this, SLOT(hideNode()));
    connect(castShadowAction, SIGNAL(triggered()), this, SLOT(castShadowNode()));
    connect(transparentAction, SIGNAL(triggered()), this, SLOT(transparentNode()));
    connect(postRenderAction, SIGNAL(triggered()), this, SLOT(postRenderNode()));
}

QtScene::~QtScene()
{
    // No delivery runs once this returns, so none reaches a half-destroyed
    // widget.
    if (eventManager)
        eventManager->removeEventListener(this);
    deleteItems();
    scene.reset();
    eventManager.reset();
}

void QtScene::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    if (eventManager)
        eventManager->removeEventListener(this);
    eventManager = std::move(manager);
    if (eventManager) {
        eventManager->registerEventListener(this, core::event::EventType("ObjectSelected"));
        eventManager->registerEventListener(this, core::event::EventType("SceneAttached"));
        eventManager->registerEventListener(this, core::event::EventType("SceneTopologyUpdate"));
    }
}

void QtScene::setSceneManager(boost::shared_ptr<scene::SceneManager> sceneManager)
{
    if (!sceneManager)
        return;
    scene = sceneManager;
    boost::shared_ptr<scene::Node> root;
    std::string sceneName;
    {
        SceneLock lock(scene); // getRoot makes the root on first use
        root = scene->getRoot();
        sceneName = scene->getSceneName();
    }
    if (!root)
        return;

    const bool blocked = tree->blockSignals(true); // a rebuild is no selection
    deleteItems();
    rootItem = new QtSceneItem(root, static_cast<QtSceneItem*>(nullptr));
    tree->insertTopLevelItem(0, rootItem);
    const int count = populateTree(rootItem);
    tree->blockSignals(blocked);

    const QString name = sceneName.empty() ? QString("<No Name>") : QString::fromStdString(sceneName);
    label->setText(tr("Scene: %1 (%2 elements).").arg(name).arg(count));
}

int QtScene::populateTree(QtSceneItem* item)
{
    if (!item || !item->getNode())
        return 0;

    // Read the subtree under the scene lock, in pre-order, without
    // recursion; the items are made after the lock is released.
    std::vector<NodeEntry> entries;
    {
        SceneLock lock(scene);
        std::vector<std::pair<boost::shared_ptr<scene::Node>, std::pair<int, int>>> stack;
        stack.emplace_back(item->getNode(), std::make_pair(-1, 0));
        while (!stack.empty()) {
            boost::shared_ptr<scene::Node> node = std::move(stack.back().first);
            const std::pair<int, int> place = stack.back().second;
            stack.pop_back();
            const std::string name = node->getName();
            const std::string id = node->getID();
            const unsigned int childCount = node->getChildCount();
            NodeEntry entry;
            entry.text = QString::fromStdString(name.empty() ? id : name);
            entry.id = QString::fromStdString(id);
            entry.visible = node->isVisible();
            entry.castShadow = node->inLayer("cast_shadow");
            entry.parent = place.first;
            entry.row = place.second;
            entry.depth = place.first >= 0 ? entries[place.first].depth + 1 : 0;
            const int self = static_cast<int>(entries.size());
            for (unsigned int i = childCount; i-- > 0;)
                if (boost::shared_ptr<scene::Node> child = node->getChildNode(i))
                    stack.emplace_back(std::move(child), std::make_pair(self, static_cast<int>(i)));
            entry.node = std::move(node);
            entries.push_back(std::move(entry));
        }
    }
    // Rows count the children that exist: an empty child slot was skipped.
    std::vector<int> nextRow(entries.size(), 0);
    for (NodeEntry& entry : entries)
        if (entry.parent >= 0)
            entry.row = nextRow[entry.parent]++;

    // The new items are built detached and handed to item in one insertion:
    // one announcement to the view instead of one per node.
    std::vector<QtSceneItem*> items(entries.size(), nullptr);
    items[0] = item;
    QList<QTreeWidgetItem*> topChildren;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NodeEntry& entry = entries[i];
        if (i > 0) {
            QtSceneItem* parentItem = entry.parent > 0 ? items[entry.parent] : nullptr;
            items[i] = new QtSceneItem(entry.node, parentItem);
            if (entry.parent == 0)
                topChildren.append(items[i]);
        }
        QtSceneItem* current = items[i];
        current->setText(0, entry.text);
        current->setText(1, entry.id);
        if (!entry.visible)
            current->setForeground(0, QBrush(Qt::gray));
        current->setBackground(0, QBrush(entry.castShadow ? Qt::lightGray : Qt::white));
    }
    item->addChildren(topChildren);

    // Expand the visible nodes, with their model indexes found by row from
    // the parent's (looking an item up by pointer would scan its siblings).
    if (item->treeWidget() == tree) {
        QTreeWidget* view = tree;
        tree->deferItemsLayout();
        std::vector<QModelIndex> indexes(entries.size());
        indexes[0] = tree->indexOfItem(item);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const NodeEntry& entry = entries[i];
            if (i > 0)
                indexes[i] = view->model()->index(entry.row, 0, indexes[entry.parent]);
            if (entry.visible && entry.depth < kMaxExpandedDepth) // new items start collapsed
                view->setExpanded(indexes[i], true);
        }
    }
    return static_cast<int>(entries.size());
}

void QtScene::deleteItems()
{
    // Forget the expanded and selected items first: every one of them holds
    // a persistent index that each removal would otherwise have to revisit.
    tree->reset();
    std::vector<QTreeWidgetItem*> items;
    while (tree->topLevelItemCount() > 0)
        items.push_back(tree->takeTopLevelItem(tree->topLevelItemCount() - 1));
    const std::size_t tops = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        for (int c = 0; c < items[i]->childCount(); ++c)
            items.push_back(items[i]->child(c));
    // In reverse level order every item is childless when it is taken from
    // its parent (taking walks the subtree taken), and it is its parent's
    // last child, so no search for it is needed either.
    for (std::size_t i = items.size(); i-- > tops;) {
        QTreeWidgetItem* parent = items[i]->parent();
        delete parent->takeChild(parent->childCount() - 1);
    }
    for (std::size_t i = 0; i < tops; ++i)
        delete items[i];
    rootItem = nullptr;
}

void QtScene::reloadTree()
{
    // Cleared before the scene is read: an event after this point queues
    // the next reload, so the tree always ends up showing the last change.
    reloadQueued.store(false);
    setSceneManager(scene);
}

QTreeWidgetItem* QtScene::findItem(QString text, int column)
{
    return rootItem ? findItemWorker(rootItem, text, column) : nullptr;
}

QTreeWidgetItem* QtScene::findItemWorker(QTreeWidgetItem* item, QString text, int column)
{
    std::vector<QTreeWidgetItem*> stack;
    if (item)
        stack.push_back(item);
    while (!stack.empty()) {
        QTreeWidgetItem* current = stack.back();
        stack.pop_back();
        if (current->text(column) == text)
            return current;
        for (int i = current->childCount(); i-- > 0;)
            stack.push_back(current->child(i));
    }
    return nullptr;
}

void QtScene::handleEvent(core::event::Event event)
{
    const core::event::EventType& type = event.getEventType();
    if (type == "ObjectSelected") {
        const core::event::EventData& data = event.getEventData();
        if (data.getArg(2) != "QtScene")
            emit sceneSelection(QString::fromStdString(data.getArg(1)));
    } else if (type == "SceneTopologyUpdate" || type == "SceneAttached") {
        // A loader raises one event per node it adds: one reload serves the
        // whole burst, as long as it has not started yet.
        if (!reloadQueued.exchange(true))
            emit sceneUpdated();
    }
}

void QtScene::sendSelectionEvent()
{
    if (!eventManager)
        return;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    eventManager->triggerEvent("SelectObject", selected.first()->text(1).toStdString() + ", QtScene");
}

void QtScene::selectItem(QString id)
{
    const bool blocked = tree->blockSignals(true); // no "SelectObject" for an outside selection
    if (id.isEmpty()) {
        tree->clearSelection();
    } else if (QTreeWidgetItem* item = findItem(id, 1)) {
        tree->setCurrentItem(item);
    }
    tree->blockSignals(blocked);
}

void QtScene::showContextMenu(const QPoint& position)
{
    QtSceneItem* item = dynamic_cast<QtSceneItem*>(tree->itemAt(position));
    if (!item || !item->getNode())
        return;
    const boost::shared_ptr<scene::Node> node = item->getNode();
    {
        SceneLock lock(scene);
        hideAction->setChecked(!node->isVisible());
        castShadowAction->setChecked(node->inLayer("cast_shadow"));
        transparentAction->setChecked(node->inLayer("transparent"));
        postRenderAction->setChecked(node->inLayer("post_render"));
    }
    QMenu menu(this);
    menu.addAction(hideAction);
    menu.addAction(castShadowAction);
    menu.addAction(transparentAction);
    menu.addAction(postRenderAction);
    menu.exec(tree->viewport()->mapToGlobal(position));
}

void QtScene::hideNode()
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    const bool hide = hideAction->isChecked();
    for (QTreeWidgetItem* item : selected) {
        QtSceneItem* sceneItem = dynamic_cast<QtSceneItem*>(item);
        if (!sceneItem || !sceneItem->getNode())
            continue;
        {
            SceneLock lock(scene);
            sceneItem->getNode()->setVisible(!hide);
        }
        if (hide) {
            item->setForeground(0, QBrush(Qt::gray));
            item->setExpanded(false);
        } else {
            item->setForeground(0, QBrush(Qt::black));
        }
    }
    if (eventManager)
        eventManager->triggerEvent("UpdateViews", "");
}

void QtScene::toggleLayer(QAction* action, const char* layerName)
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    const bool on = action->isChecked();
    for (QTreeWidgetItem* item : selected) {
        QtSceneItem* sceneItem = dynamic_cast<QtSceneItem*>(item);
        if (!sceneItem || !sceneItem->getNode())
            continue;
        {
            SceneLock lock(scene);
            if (on)
                sceneItem->getNode()->addToLayer(layerName);
            else
                sceneItem->getNode()->removeFromLayer(layerName);
        }
        item->setBackground(0, QBrush(on ? Qt::lightGray : Qt::white));
    }
    if (eventManager)
        eventManager->triggerEvent("UpdateViews", "");
}

void QtScene::castShadowNode()
{
    toggleLayer(castShadowAction, "cast_shadow");
}

void QtScene::transparentNode()
{
    toggleLayer(transparentAction, "transparent");
}

void QtScene::postRenderNode()
{
    toggleLayer(postRenderAction, "post_render");
}

} // namespace qt
} // namespace velmaris
