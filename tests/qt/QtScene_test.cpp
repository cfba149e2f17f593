/*
 * Drives the scene tree widget from both sides: through its tree, actions and slots, and through
 * the scene and event manager it is connected to. Events raised on the manager show up in the tree
 * once the GUI event loop has run, so tests call drainEvents() between raising an event and
 * reading the tree. In the other direction, selections and toggles in the widget raise events that
 * an EventRecorder collects. The fixture's widget starts with neither scene nor manager, and each
 * test attaches what it needs. Items carry the shown text in column 0 and the node's id in column
 * 1, which item() searches.
 */
#include "qt/QtScene.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "support/EventRecorder.h"
#include "support/QtTestSupport.h"

using namespace velmaris;
using namespace velmaris::testing;
using velmaris::qt::QtScene;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;

namespace {

// Reaches the protected slots, as the widget's own connections do.
class TestScene : public QtScene {
public:
    using QtScene::findItemWorker;
    using QtScene::reloadTree;
    using QtScene::showContextMenu;
};

// The members are initialized in the order written, and that order is needed: the scene takes the
// event manager, and tree and label are looked up inside the finished widget.
struct SceneTree : ::testing::Test {
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>();
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<Node> root = scene->getRoot();
    TestScene widget;
    QTreeWidget* tree = widget.findChild<QTreeWidget*>();
    QLabel* label = widget.findChild<QLabel*>();

    // Looks an action up by its visible text, so a renamed menu entry gives null here.
    QAction* action(const char* text)
    {
        for (QAction* a : widget.findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Triggers a checkable action so that it ends checked as given.
    void trigger(const char* text, bool checked)
    {
        QAction* a = action(text);
        ASSERT_NE(a, nullptr);
        // trigger() flips a checkable action, so the opposite state is set first:
        // trigger("Hidden", true) unchecks the action, then the trigger checks it. setChecked()
        // does not emit triggered(), so only the second call counts as a user's click.
        a->setChecked(!checked);
        a->trigger();
    }
    QTreeWidgetItem* item(const std::string& id) { return widget.findItem(QString::fromStdString(id), 1); }
    // Rebuilds of the tree: each one inserts the root item anew.
    int countRebuilds(const std::function<void()>& work)
    {
        int rebuilds = 0;
        // Rows inserted at the top level have an invalid parent index. Adding 1 only for those
        // counts root items and leaves out rows added below them.
        QMetaObject::Connection c =
            QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted,
                             [&](const QModelIndex& parent, int, int) { rebuilds += !parent.isValid(); });
        work();
        // The lambda refers to the local counter, so the connection must not outlive this call.
        QObject::disconnect(c);
        return rebuilds;
    }
};

TEST_F(SceneTree, CaptionCountsTheNodesAndNamesTheScene)
{
    struct Case {
        std::string sceneName;
        int children;
        QString caption;
    };
    // The count includes the root node: two children give 3 elements, and a scene with nothing
    // added gives 1.
    const Case cases[] = {
        {"DefaultScene", 2, "Scene: DefaultScene (3 elements)."},
        {"", 0, "Scene: <No Name> (1 elements)."},
    };
    for (const Case& c : cases) {
        auto s = boost::make_shared<SceneManager>();
        s->setSceneName(c.sceneName);
        for (int i = 0; i < c.children; ++i)
            addChild(s, s->getRoot(), "c" + std::to_string(i));
        // A fresh widget for each case, so no caption is left over from the case before.
        TestScene w;
        w.setSceneManager(s);
        EXPECT_EQ(w.findChild<QLabel*>()->text(), c.caption) << c.sceneName;
    }
}

TEST_F(SceneTree, ItemsShowNameOrIdVisibilityAndCastShadow)
{
    auto named = addChild(scene, root, "n1", "Lamp");
    auto unnamed = addChild(scene, named, "n2");
    auto hidden = addChild(scene, root, "n3", "Ghost");
    hidden->setVisible(false);
    addChild(scene, hidden, "n4");
    // Visibility and layers are set before the scene is attached, because this test checks the
    // state the items get while the tree is being built.
    named->addToLayer("cast_shadow");
    widget.setSceneManager(scene);

    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->columnCount(), 1);
    EXPECT_TRUE(tree->isHeaderHidden());
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(1).toStdString(), root->getID());
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(0), "Lamp");
    EXPECT_EQ(top->child(0)->child(0)->text(0), "n2"); // listed under its id
    EXPECT_EQ(top->child(1)->text(0), "Ghost");
    // The item leads back to the very node it was made for, not just to an equal id.
    EXPECT_EQ(dynamic_cast<qt::QtSceneItem*>(item("n2"))->getNode(), unnamed);

    EXPECT_TRUE(item("n1")->isExpanded());
    // The hidden node has a child, so it could be expanded; it starts collapsed because it is
    // invisible.
    EXPECT_FALSE(item("n3")->isExpanded());
    EXPECT_EQ(item("n3")->foreground(0).color(), QColor(Qt::gray));
    EXPECT_EQ(item("n1")->background(0).color(), QColor(Qt::lightGray));
    EXPECT_EQ(item("n2")->background(0).color(), QColor(Qt::white));
}

// Two nodes share the name "same". The one met first, "a", must win, and "deep" is found one level
// further down.
TEST_F(SceneTree, FindItemSearchesInPreOrderFromTheRoot)
{
    addChild(scene, addChild(scene, root, "a", "same"), "a1", "deep");
    addChild(scene, root, "b", "same");
    widget.setSceneManager(scene);

    EXPECT_EQ(widget.findItem("same", 0), item("a"));
    EXPECT_EQ(widget.findItem("deep", 0), item("a1"));
    EXPECT_EQ(widget.findItem("none", 0), nullptr);
    // The worker looks at the start item itself and then at what lies below it. "deep" is under
    // "a", so a search from "b" does not find it.
    EXPECT_EQ(widget.findItemWorker(item("b"), "same", 0), item("b"));
    EXPECT_EQ(widget.findItemWorker(item("b"), "deep", 0), nullptr);
}

TEST_F(SceneTree, AnEmptySceneKeepsTheItems)
{
    addChild(scene, root, "a");
    widget.setSceneManager(scene);
    // A null scene is accepted and leaves the items of the previous scene in place.
    widget.setSceneManager(boost::shared_ptr<SceneManager>());
    EXPECT_NE(item("a"), nullptr);
}

TEST_F(SceneTree, SelectionInTheTreeAnnouncesTheFirstSelectedItem)
{
    addChild(scene, root, "a");
    addChild(scene, root, "b");
    widget.setSceneManager(scene);
    EventRecorder recorder(events, {"SelectObject"});

    // Without a manager nothing is announced.
    tree->setCurrentItem(item("a"));
    EXPECT_TRUE(recorder.get().empty());

    widget.setEventManager(events);
    const QModelIndex top = tree->model()->index(0, 0);
    const QItemSelection both(tree->model()->index(0, 0, top), tree->model()->index(1, 0, top));
    // Selecting both rows in one call makes one selection change, so exactly one event is expected
    // although two items are selected.
    tree->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(tree->selectedItems().size(), 2);
    ASSERT_EQ(recorder.get().size(), 1u);
    // The order of selectedItems() is Qt's matter, so the expected id is read from that list
    // instead of being written out. The data has the form "id, QtScene".
    EXPECT_EQ(recorder.get()[0].second, tree->selectedItems().first()->text(1).toStdString() + ", QtScene");
    recorder.clear();
    tree->clearSelection();
    EXPECT_TRUE(recorder.get().empty()); // nothing selected: nothing to announce
}

TEST_F(SceneTree, OutsideSelectionsSelectTheItemWithoutAnnouncingIt)
{
    addChild(scene, root, "a");
    addChild(scene, root, "b");
    widget.setSceneManager(scene);
    widget.setEventManager(events);
    EventRecorder recorder(events, {"SelectObject"});

    struct Case {
        const char* data;
        const char* selected; // id, or "" for no selection
    };
    // The cases build on each other: each starts with the selection the one before left. "b,
    // QtScene" and the unknown id therefore expect "a", still selected from the first case.
    const Case cases[] = {
        {"a, QtView", "a"},
        {"b, QtScene", "a"}, // its own selection coming back: ignored
        {"unknown, QtView", "a"},
        {"b, QtView", "b"},
        {", QtView", ""},
    };
    for (const Case& c : cases) {
        // The second part of the data names the sender. The widget uses it to tell its own
        // selections from those of others.
        events->triggerEvent("ObjectSelected", c.data);
        drainEvents();
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        // An empty id stands for clearing the selection.
        if (*c.selected) {
            ASSERT_EQ(selected.size(), 1) << c.data;
            EXPECT_EQ(selected.first()->text(1), c.selected) << c.data;
        } else {
            EXPECT_TRUE(selected.isEmpty()) << c.data;
        }
    }
    // Taking over a selection from outside must not raise SelectObject in turn, or two views could
    // keep answering each other.
    EXPECT_TRUE(recorder.get().empty());
}

TEST_F(SceneTree, HidingSelectedNodesMarksThemAndRaisesOneUpdateViews)
{
    auto parent = addChild(scene, root, "p");
    auto child = addChild(scene, parent, "c");
    widget.setSceneManager(scene);
    widget.setEventManager(events);
    EventRecorder recorder(events, {"UpdateViews"});

    // Nothing selected: nothing changes, nothing is raised.
    trigger("Hidden", true);
    EXPECT_TRUE(parent->isVisible());
    EXPECT_TRUE(recorder.get().empty());

    // Parent and child are both selected, so the action has to handle several nodes in one go.
    item("p")->setSelected(true);
    item("c")->setSelected(true);
    trigger("Hidden", true);
    EXPECT_FALSE(parent->isVisible());
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(item("p")->foreground(0).color(), QColor(Qt::gray));
    EXPECT_EQ(item("c")->foreground(0).color(), QColor(Qt::gray));
    EXPECT_FALSE(item("p")->isExpanded());
    // Two nodes changed, yet views are asked to redraw just once. The whole list is compared, so
    // an extra event would fail too.
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>{{"UpdateViews", ""}}));

    // The selection is still in place, so the same two nodes are shown again and their text
    // returns to black.
    trigger("Hidden", false);
    EXPECT_TRUE(parent->isVisible());
    EXPECT_EQ(item("c")->foreground(0).color(), QColor(Qt::black));
}

TEST_F(SceneTree, LayerTogglesChangeTheSelectedNodesLayers)
{
    auto node = addChild(scene, root, "a");
    widget.setSceneManager(scene);
    widget.setEventManager(events);
    item("a")->setSelected(true);
    EventRecorder recorder(events, {"UpdateViews"});

    const std::pair<const char*, const char*> toggles[] = {
        {"Cast Shadow", "cast_shadow"}, {"Transparent", "transparent"}, {"Post Render", "post_render"}};
    for (const auto& toggle : toggles) {
        trigger(toggle.first, true);
        EXPECT_TRUE(node->inLayer(toggle.second)) << toggle.first;
        // Each of the three layers tints the item light gray while it is the only one set, and
        // leaving it turns the item white again.
        EXPECT_EQ(item("a")->background(0).color(), QColor(Qt::lightGray)) << toggle.first;
        trigger(toggle.first, false);
        EXPECT_FALSE(node->inLayer(toggle.second)) << toggle.first;
        EXPECT_EQ(item("a")->background(0).color(), QColor(Qt::white)) << toggle.first;
    }
    // Three toggles, each switched on and off, give 3 * 2 = 6 events.
    EXPECT_EQ(recorder.count("UpdateViews"), 6u);
    // Without a manager the toggles still work, silently.
    widget.setEventManager(boost::shared_ptr<core::event::EventManager>());
    trigger("Cast Shadow", true);
    EXPECT_TRUE(node->inLayer("cast_shadow"));
    // The recorder still listens to the old manager; the count staying at 6 shows that the widget
    // has let go of it.
    EXPECT_EQ(recorder.count("UpdateViews"), 6u);
}

TEST_F(SceneTree, ContextMenuShowsOnlyOverAnItemWithTheNodesState)
{
    auto node = addChild(scene, root, "a");
    node->setVisible(false);
    node->addToLayer("post_render");
    widget.setSceneManager(scene);
    widget.resize(300, 300);
    widget.show();
    drainEvents();

    std::vector<std::pair<QString, bool>> shown;
    // Runs from a timer while the menu is open, copies its entries and closes it, so that
    // showContextMenu() can return.
    auto readMenu = [&] {
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                shown.emplace_back(a->text(), a->isChecked());
            menu->close();
        }
    };
    QTimer::singleShot(100, readMenu);
    widget.showContextMenu(QPoint(290, 290)); // below the items
    // The condition is never true, so this runs events for the full 200 ms, long enough for the
    // 100 ms timer to fire.
    processEventsUntil([] { return false; }, 200); // the timer finds no menu
    EXPECT_TRUE(shown.empty());

    QTimer::singleShot(100, readMenu);
    // The node is hidden and in "post_render", so exactly those two entries must come up checked.
    widget.showContextMenu(tree->visualItemRect(item("a")).center());
    const std::vector<std::pair<QString, bool>> expected = {
        {"Hidden", true}, {"Cast Shadow", false}, {"Transparent", false}, {"Post Render", true}};
    EXPECT_EQ(shown, expected);
}

TEST_F(SceneTree, RightButtonDoubleClickNeitherExpandsNorCollapses)
{
    addChild(scene, addChild(scene, root, "a"), "a1");
    widget.setSceneManager(scene);
    widget.resize(300, 300);
    widget.show();
    drainEvents();
    const QPoint at = tree->visualItemRect(item("a")).center();
    // The starting state matters: only an expanded item can show that the right button leaves it
    // alone.
    ASSERT_TRUE(item("a")->isExpanded());
    // A double click: a click, then the double click.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(item("a")->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The counter-check: the same gesture with the left button does collapse the item, so the
    // position and the event sequence are right.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(item("a")->isExpanded());
}

TEST_F(SceneTree, ABurstOfTopologyEventsRebuildsTheTreeOnce)
{
    widget.setSceneManager(scene);
    widget.setEventManager(events);
    const int rebuilds = countRebuilds([&] {
        for (int i = 0; i < 500; ++i)
            addChild(scene, root, "burst" + std::to_string(i));
        drainEvents();
    });
    // All 500 additions happen before the event loop runs again and must be merged into one
    // rebuild. The caption then counts 500 nodes plus the root.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_NE(item("burst499"), nullptr);
    EXPECT_EQ(label->text(), "Scene: DefaultScene (501 elements).");

    // "SceneAttached" reloads too.
    addChild(scene, root, "quiet");
    EXPECT_EQ(countRebuilds([&] {
                  events->triggerEvent("SceneAttached", "");
                  drainEvents();
              }),
              1);
}

TEST_F(SceneTree, NodesAddedFromAHostThreadEndUpInTheTree)
{
    widget.setSceneManager(scene);
    widget.setEventManager(events);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 300; ++i) {
            // The scene is locked for each node separately, so the GUI thread can get in between
            // and rebuild the tree while nodes are still being added.
            scene->lockScene();
            addChild(scene, root, "host" + std::to_string(i));
            scene->unlockScene();
        }
        done = true;
    });
    // Not a fatal check, so join() below is reached even after a timeout; destroying a thread that
    // was not joined would end the program.
    EXPECT_TRUE(processEventsUntil([&] { return done && item("host299") != nullptr; }));
    host.join();
    // Lets rebuilds that are still queued finish before the children are counted.
    drainEvents();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 300);
}

// A chain of 100000 nodes is deep enough that walking it with one call per level could exhaust the
// stack. Building, layout, search and rebuild all have to cope with it.
TEST_F(SceneTree, ADeepChainIsShownAndSearchedWithoutRecursion)
{
    const int depth = 100000;
    root->addNode(deepChain(scene, "deep", depth));
    boost::shared_ptr<Node> last = root;
    while (last->getChildCount() > 0)
        last = last->getChildNode(0);
    // Ids run from "deep0" to "deep99999", so the last node shows that the chain has its full
    // length.
    ASSERT_EQ(last->getID(), "deep" + std::to_string(depth - 1));
    {
        TestScene deep;
        deep.setSceneManager(scene);
        deep.show(); // the view lays the expanded levels out
        drainEvents();
        // The root adds one element to the chain, giving 100001.
        EXPECT_EQ(deep.findChild<QLabel*>()->text(), QString("Scene: DefaultScene (%1 elements).").arg(depth + 1));
        QTreeWidgetItem* found = deep.findItem(QString::fromStdString(last->getID()), 1);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(dynamic_cast<qt::QtSceneItem*>(found)->getNode(), last);
        EXPECT_TRUE(deep.findItem("deep10", 1)->isExpanded());
        // A rebuild also has to take down the old items, which are nested just as deeply.
        deep.reloadTree();
        EXPECT_NE(deep.findItem(QString::fromStdString(last->getID()), 1), nullptr);
    }
    // Runs after the block above has ended, so no widget shows the chain while it is taken apart.
    dismantle(root);
}

// The event manager outlives the widget, so the widget has to end its registration when it is
// destroyed.
TEST_F(SceneTree, ADestroyedTreeReceivesNoMoreEvents)
{
    {
        TestScene gone;
        gone.setSceneManager(scene);
        gone.setEventManager(events);
    }
    addChild(scene, root, "after");
    events->triggerEvent("ObjectSelected", "after, QtView");
    drainEvents(); // nothing is delivered to, or queued for, the destroyed widget
}

} // namespace
