#pragma once

#include <atomic>

#include <QAction>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <boost/shared_ptr.hpp>

#include "core/event/Event.h"
#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "qt/Export.h"
#include "qt/QtSceneItem.h"
#include "qt/TreeWidget.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// The scene's node tree with a caption under it. Selections in the tree
// leave as "SelectObject"; "ObjectSelected" from elsewhere selects the item;
// "SceneTopologyUpdate" and "SceneAttached" rebuild the tree; the context
// menu toggles visibility and the layers "cast_shadow", "transparent" and
// "post_render" of the selected nodes, then raises "UpdateViews".
//
// handleEvent may run on the event manager's thread: it touches no widget
// and only emits signals, whose queued connections run the work on the GUI
// thread. Node calls made here hold the scene lock, one call at a time.
class VELMARIS_QT_API QtScene : public QWidget, public core::event::EventListener {
    Q_OBJECT
public:
    explicit QtScene(QWidget* parent = nullptr);
    ~QtScene() override;

    // Shows that scene; an empty pointer changes nothing, a scene without a
    // root keeps the items shown.
    void setSceneManager(boost::shared_ptr<scene::SceneManager> sceneManager);
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager);

    // The first item, in pre-order from the root item, whose text in the
    // column equals text; none when there is none.
    QTreeWidgetItem* findItem(QString text, int column);

    void handleEvent(core::event::Event event) override;

signals:
    void triggerEvent(velmaris::core::event::Event event);
    void sceneSelection(QString id);
    void sceneUpdated();

protected slots:
    void sendSelectionEvent();
    void selectItem(QString id);
    void reloadTree();
    void showContextMenu(const QPoint& position);
    void hideNode();
    void castShadowNode();
    void transparentNode();
    void postRenderNode();

protected:
    // Pre-order search of item's subtree, item included.
    QTreeWidgetItem* findItemWorker(QTreeWidgetItem* item, QString text, int column);
    // Fills the subtree below item from its node; returns the number of
    // nodes in it, item's own included.
    int populateTree(QtSceneItem* item);

private:
    // Deletes every item without the recursion of the items' destructors,
    // which a deep chain of nodes would not survive.
    void deleteItems();
    void toggleLayer(QAction* action, const char* layerName);

    boost::shared_ptr<scene::SceneManager> scene;
    boost::shared_ptr<core::event::EventManager> eventManager;
    QtSceneItem* rootItem;
    TreeWidget* tree;
    QLabel* label;
    QVBoxLayout* layout;
    QAction* hideAction;
    QAction* castShadowAction;
    QAction* transparentAction;
    QAction* postRenderAction;
    // A reload is queued and has not started: the further topology events
    // of a burst ride on it instead of queuing their own.
    std::atomic<bool> reloadQueued{false};
};

} // namespace qt
} // namespace velmaris
