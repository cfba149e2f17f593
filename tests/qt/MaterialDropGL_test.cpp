// A material tile dragged from the material panel onto the rendering view,
// with a real GL context (virtual X server, Mesa's software renderer).
#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/window/ILayout.h"
#include "engine/window/Window.h"
#include "ply/PlyReader.h"
#include "qt/QtMaterialPanel.h"
#include "qt/QtView.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"
#include "support/GLView.h"
#include "support/QtTestSupport.h"

using velmaris::core::event::EventManager;
using velmaris::qt::QtMaterialPanel;
using velmaris::qt::QtView;
using velmaris::scene::SceneManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::GLView;
using velmaris::testing::processEventsUntil;

namespace {

// Starts the drag a press and move on a tile start.
class DragPanel : public QtMaterialPanel {
public:
    using QtMaterialPanel::startDrag;
};

// The loaded model stands in the middle of a 320 x 240 view; the panel beside
// it shows the scene's materials, "brick" among them.
class MaterialDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmaris::testing::qtApplication();
        events = boost::make_shared<EventManager>(false);
        scene = boost::make_shared<SceneManager>(events);
        scene->lockScene();
        ASSERT_TRUE(velmaris::ply::PlyReader(VELMARIS_EXAMPLE_MODEL).loadScene(scene));
        for (const boost::shared_ptr<velmaris::scene::Node>& node : scene->getNodeArray())
            if (node->getInstanceGeometryCount() > 0)
                nodeID = node->getID();
        scene->addMaterial(boost::make_shared<velmaris::scene::Material>("brick", "defaultEffect"));
        scene->unlockScene();
        ASSERT_FALSE(nodeID.empty());

        view.reset(new GLView());
        view->setEventManager(events);
        view->resize(320, 240);
        view->move(0, 0);
        view->show();
        ASSERT_TRUE(processEventsUntil([&] { return view->getWindow() && view->frames > 0; }, 20000));
        view->attach(scene);
        ASSERT_TRUE(frames(2));

        panel.reset(new DragPanel());
        panel->setEventManager(events);
        panel->resize(250, 300);
        panel->move(400, 0);
        panel->show();
        panel->setSceneManager(scene);
        ASSERT_TRUE(processEventsUntil([&] { return tile("brick").isValid(); }));
    }
    void TearDown() override
    {
        panel.reset();
        view.reset();
        scene->stop();
    }

    QModelIndex tile(const QString& id) const
    {
        QAbstractItemModel* model = panel->getModel().get();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->index(r, c).data(Qt::DisplayRole).toString() == id)
                    return model->index(r, c);
        return QModelIndex();
    }
    bool frames(int n)
    {
        const int target = view->frames + n;
        return processEventsUntil([&] {
            if (view->frames < target)
                view->update();
            return view->frames >= target;
        }, 20000);
    }
    // Chooses the tile and drags it from the panel: inside the drag's own
    // event loop the pointer enters the view, moves to `at` and drops there,
    // carrying the data the panel put on the drag. True when the view took
    // the drop.
    bool dragTileOnto(const QString& id, QPoint at)
    {
        const QModelIndex index = tile(id);
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, panel->visualRect(index).center());
        bool accepted = false;
        QTimer::singleShot(50, [&] {
            QDrag* drag = panel->findChild<QDrag*>();
            if (!drag || !drag->mimeData()) {
                QDrag::cancel();
                return;
            }
            const QMimeData* data = drag->mimeData();
            QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &move);
            QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &drop);
            accepted = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
            QDrag::cancel();
        });
        panel->startDrag(Qt::MoveAction);
        return accepted;
    }

    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<SceneManager> scene;
    std::string nodeID;
    std::unique_ptr<GLView> view;
    std::unique_ptr<DragPanel> panel;
};

TEST_F(MaterialDropTest, ATileDroppedOnTheObjectBindsItsMaterial)
{
    EventRecorder bound(events, {"NodeMaterialChanged"});
    ASSERT_TRUE(dragTileOnto("brick", QPoint(160, 120)));
    ASSERT_TRUE(processEventsUntil([&] {
        view->update();
        return !bound.get().empty();
    }, 20000));
    velmaris::core::event::EventData binding(bound.get()[0].second);
    EXPECT_EQ(binding.getArg(1), nodeID);
    EXPECT_EQ(binding.getArg(4), "brick");
    EXPECT_EQ(view->droppedMaterialId, "");
}

TEST_F(MaterialDropTest, ADropBesideTheObjectKeepsTheMaterialForTheNextPick)
{
    EventRecorder bound(events, {"NodeMaterialChanged"});
    ASSERT_TRUE(dragTileOnto("brick", QPoint(3, 3)));
    ASSERT_TRUE(frames(3));
    EXPECT_TRUE(bound.get().empty());
    EXPECT_EQ(view->droppedMaterialId, "brick");

    // The next pick of a drop that hits the object takes the kept id.
    view->getWindow()->getLayout()->requestPick(160, 120, "DropMaterial");
    ASSERT_TRUE(processEventsUntil([&] {
        view->update();
        return !bound.get().empty();
    }, 20000));
    velmaris::core::event::EventData binding(bound.get()[0].second);
    EXPECT_EQ(binding.getArg(1), nodeID);
    EXPECT_EQ(binding.getArg(4), "brick");
}

} // namespace
