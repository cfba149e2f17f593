// A host that opens a file gives each widget the new scene: nothing the
// widget held of the old scene may still be shown or edited.

#include <QDoubleSpinBox>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "qt/QtMaterialPanel.h"
#include "qt/QtProperties.h"
#include "qt/QtScene.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"
#include "support/QtTestSupport.h"

using namespace velmaris;
using namespace velmaris::testing;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;

namespace {

// Two scenes on one event manager, each with a node "node" (the same id, as
// two files read by the PLY reader share theirs) at x 1 and x 2, and a
// material of its own.
struct NewScene : ::testing::Test {
    // Declared before the scenes because their initialisers take it. Both scenes share this one
    // manager, so an event that names only "node" fits either of them, and a widget must look the
    // id up in the scene it was given last.
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>();
    boost::shared_ptr<SceneManager> sceneA = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<SceneManager> sceneB = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<Node> nodeA, nodeB;

    NewScene()
    {
        nodeA = fill(sceneA, "A", 1.0f, "materialA");
        nodeB = fill(sceneB, "B", 2.0f, "materialB");
    }
    static boost::shared_ptr<Node> fill(const boost::shared_ptr<SceneManager>& scene, const std::string& name, float x,
                                        const std::string& material)
    {
        // One locked block holds the whole build, so the scene is never released half filled.
        // "node" is named alike in both scenes while the child gets the scene's own letter: childA
        // and childB tell the trees apart.
        return locked(scene, [&] {
            scene->setSceneName(name);
            boost::shared_ptr<Node> node = addChild(scene, scene->getRoot(), "node");
            node->setTranslation(Eigen::Translation3f(x, 0, 0));
            addChild(scene, node, "child" + name);
            scene->addMaterial(boost::make_shared<scene::Material>(material, "defaultEffect"));
            return node;
        });
    }
    float x(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& node)
    {
        return locked(scene, [&] { return node->getTranslation().x(); });
    }
    void select(const std::string& id)
    {
        // The payload is the node's id followed by the name of the sending widget. QtView is named
        // here so that the selection comes from neither of the widgets under test.
        events->triggerEvent("ObjectSelected", id + ", QtView");
        drainEvents();
    }
    // Long enough for several scene passes.
    static void letScenesRun() { processEventsUntil([] { return false; }, 100); }
};

TEST_F(NewScene, PropertiesDropTheOldNodeItsPendingEditsAndTheOpenEditor)
{
    qt::QtProperties panel;
    const boost::shared_ptr<qt::QtPropertiesModel> model = panel.getModel();
    panel.setEventManager(events);
    panel.setSceneManager(sceneA);
    QTreeView* coord = qobject_cast<QTreeView*>(panel.findChild<QTabWidget*>()->widget(1));
    ASSERT_NE(coord, nullptr);
    panel.show();
    select("node");
    // Column 1 holds the values; x is the first row below the second top-level row. Both indexes
    // are used again after the change of scene, so the test relies on the model keeping its rows
    // and only emptying them.
    const QModelIndex idCell = model->index(0, 1);
    const QModelIndex xCell = model->index(0, 1, model->index(1, 0));
    ASSERT_EQ(model->data(idCell, Qt::DisplayRole).toString(), "node");

    // No pass of the old scene applies what is typed now: only the panel
    // could still carry it anywhere.
    sceneA->stop();
    coord->edit(xCell);
    QDoubleSpinBox* spin = coord->findChild<QDoubleSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // Ctrl+A selects the whole number, so the 5 replaces it instead of being typed into it. 5 is
    // neither scene's x (1 and 2), so an edit that reached either node would show in the checks
    // below.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "5");
    drainEvents();

    // The QPointer turns null when the spin box is destroyed, which makes the closing of the
    // editor visible without touching a dead object.
    const QPointer<QDoubleSpinBox> editor = spin;
    panel.setSceneManager(sceneB);
    drainEvents();
    // Objects released with deleteLater go only when their DeferredDelete event is delivered.
    // Processing ordinary events need not do that here, so it is asked for explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    // The new scene has a "node" too. A panel that carried the selected id over would show "node"
    // again; the cell must stay empty until something is selected in the new scene.
    EXPECT_EQ(model->data(idCell, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model->data(xCell, Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(model->flags(xCell) & Qt::ItemIsEditable);
    // Nothing signals that an edit was not applied, so the scenes get time to run before the
    // unchanged values are read.
    letScenesRun();
    EXPECT_FLOAT_EQ(x(sceneA, nodeA), 1.0f);
    EXPECT_FLOAT_EQ(x(sceneB, nodeB), 2.0f);

    // The panel works on the new scene.
    select("node");
    EXPECT_DOUBLE_EQ(model->data(xCell, Qt::DisplayRole).toDouble(), 2.0);
    ASSERT_TRUE(model->setData(xCell, 3.0, Qt::EditRole));
    // setData returns before the node has moved, so the test waits for the value to arrive. 3 is
    // exact as a float, so comparing with == is sound.
    EXPECT_TRUE(processEventsUntil([&] { return x(sceneB, nodeB) == 3.0f; }));
    EXPECT_FLOAT_EQ(x(sceneA, nodeA), 1.0f);
}

TEST_F(NewScene, TheTreeShowsOnlyTheNewScene)
{
    EventRecorder selections(events, {"SelectObject"});
    qt::QtScene tree;
    tree.setEventManager(events);
    tree.setSceneManager(sceneA);
    tree.show();
    select("childA");
    ASSERT_NE(tree.findItem("childA", 1), nullptr);

    tree.setSceneManager(sceneB);
    drainEvents();
    EXPECT_EQ(tree.findItem("childA", 1), nullptr);
    EXPECT_NE(tree.findItem("childB", 1), nullptr);
    QTreeWidget* view = tree.findChild<QTreeWidget*>();
    EXPECT_TRUE(view->selectedItems().isEmpty());
    // fill adds "node" and one child below the root, and the root counts as well: 1 + 1 + 1 = 3.
    EXPECT_EQ(tree.findChild<QLabel*>()->text(), "Scene: B (3 elements).");

    QTreeWidgetItem* item = tree.findItem("childB", 1);
    ASSERT_NE(item, nullptr);
    // The item lies two levels below the root. Scrolling to it expands its parents, and only then
    // does visualItemRect give a rectangle that a click can hit.
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(item).center());
    ASSERT_FALSE(selections.get().empty());
    // The widget puts its own name behind the id, the same form that select() sends under QtView's
    // name.
    EXPECT_EQ(selections.get().back().second, "childB, QtScene");
}

TEST_F(NewScene, TheMaterialPanelDropsTheOldTilesAtOnce)
{
    EventRecorder chosen(events, {"MaterialSelected"});
    qt::QtMaterialPanel panel;
    panel.setEventManager(events);
    panel.resize(250, 400);
    panel.show();
    panel.setSceneManager(sceneA);
    const boost::shared_ptr<qt::QtMaterialPanelModel> model = panel.getModel();
    // The tile of a material, or an invalid index.
    const auto tile = [&](const QString& id) {
        // The grid position of a material is not fixed by the test, so each cell is compared by
        // its text. The invalid index returned at the end doubles as "not there".
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->index(r, c).data(Qt::DisplayRole).toString() == id)
                    return model->index(r, c);
        return QModelIndex();
    };
    ASSERT_TRUE(processEventsUntil([&] { return tile("materialA").isValid(); }));
    // The click also selects the tile, which gives the later check for an empty selection
    // something to lose.
    QTest::mouseClick(panel.viewport(), Qt::LeftButton, Qt::NoModifier, panel.visualRect(tile("materialA")).center());
    ASSERT_FALSE(chosen.get().empty());
    ASSERT_EQ(chosen.get().back().second, "materialA");

    panel.setSceneManager(sceneB);
    // Before any event runs: the new scene's list has not come yet.
    EXPECT_FALSE(tile("materialA").isValid());
    EXPECT_TRUE(panel.selectionModel()->selectedIndexes().isEmpty());

    ASSERT_TRUE(processEventsUntil([&] { return tile("materialB").isValid(); }));
    EXPECT_FALSE(tile("materialA").isValid());
    // mimeData hands a new object to its caller, so the test has to own and free it.
    std::unique_ptr<QMimeData> drag(model->mimeData({tile("materialB")}));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->text(), "materialB");
}

} // namespace
