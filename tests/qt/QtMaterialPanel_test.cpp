/*
 * Checks a material browser against a live scene: a table model lays the scene's material ids out
 * in a grid, a panel picks the column count from its width, and a delegate paints the tiles. A
 * change to the scene raises an event, the event marks the model for reload, and a later call to
 * update() refreshes the cells. Tests that show a panel therefore pump Qt events until the last
 * expected cell fills, while the others call update() by hand. The fixture supplies the event
 * manager and scene they share.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "qt/QtMaterialPanel.h"
#include "qt/QtMaterialPanelModel.h"
#include "qt/QtMaterialPanelModelDelegate.h"
#include "scene/SceneManager.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"
#include "support/QtTestSupport.h"

using velmaris::core::event::Event;
using velmaris::core::event::EventManager;
using velmaris::qt::QtMaterialPanel;
using velmaris::qt::QtMaterialPanelModel;
using velmaris::qt::QtMaterialPanelModelDelegate;
using velmaris::scene::Material;
using velmaris::scene::SceneManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::processEventsUntil;

namespace {

// Gives each test its own event manager and scene, joined at construction so that scene changes
// reach listeners on that manager.
class MaterialPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before any widget can be constructed, so this comes
        // first.
        velmaris::testing::qtApplication();
        events = boost::make_shared<EventManager>(false);
        scene = boost::make_shared<SceneManager>(events);
    }
    void TearDown() override { scene->stop(); }

    // The scene starts with "defaultMaterial"; these come after it.
    void addMaterials(const std::vector<std::string>& ids)
    {
        // The lock is taken per material rather than around the loop, so other users of the scene
        // can get in between two additions.
        for (const std::string& id : ids) {
            scene->lockScene();
            scene->addMaterial(boost::make_shared<Material>(id, "defaultEffect"));
            scene->unlockScene();
        }
    }

    // An invalid QVariant converts to an empty string, so "" here means either no material or no
    // data. Tests that care about the difference call data() and isValid() directly.
    static QString cell(const QtMaterialPanelModel& model, int row, int column)
    {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }

    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<SceneManager> scene;
};

TEST_F(MaterialPanelTest, TilesFollowThePanelWidthRowByRow)
{
    // Expected rows follow count / columns + 1 in integer arithmetic: five materials in two
    // columns give 5 / 2 + 1 = 3, and four also give 4 / 2 + 1 = 3. At least one cell is thus left
    // empty after the last material.
    struct Case {
        int width;
        std::vector<std::string> extra; // after "defaultMaterial"
        int columns;
        int rows;
    };
    const std::vector<Case> cases = {
        {250, {"m1", "m2", "m3", "m4"}, 2, 3}, // five materials: last row half empty
        {250, {"m1", "m2", "m3"}, 2, 3},       // four: a whole empty last row
        {50, {"m1"}, 1, 3},                    // narrower than a tile: one column
        {430, {}, 4, 1},
    };
    for (const Case& c : cases) {
        // Replaces the scene made for the previous case, so its materials don't leak into this
        // one. The matching TearDown() closes the loop body, and the framework calls it once more
        // after the last case.
        SetUp();
        addMaterials(c.extra);
        QtMaterialPanel panel;
        panel.setEventManager(events);
        panel.resize(c.width, 300);
        panel.show();
        panel.setSceneManager(scene);
        QtMaterialPanelModel& model = *panel.getModel();
        const int count = 1 + static_cast<int>(c.extra.size());
        // Waits on the last material, since the earlier cells alone would not show that the list
        // is complete. With five materials in two columns that is index 4, at row 2, column 0.
        ASSERT_TRUE(processEventsUntil([&] { return cell(model, (count - 1) / c.columns, (count - 1) % c.columns)
                                                       .size() > 0; }))
            << "width " << c.width;
        EXPECT_EQ(model.columnCount(), c.columns) << "width " << c.width;
        EXPECT_EQ(model.rowCount(), c.rows) << "width " << c.width;
        std::vector<std::string> expected = {"defaultMaterial"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        // Walks the entire grid, including the cells past the last material, which must read as
        // empty.
        for (int k = 0; k < c.rows * c.columns; ++k) {
            const std::string want = k < count ? expected[k] : std::string();
            EXPECT_EQ(cell(model, k / c.columns, k % c.columns).toStdString(), want) << "cell " << k;
        }
        // The tile size stays fixed even when the panel is only 50 wide, and it equals the
        // delegate's size hint.
        EXPECT_EQ(panel.columnWidth(0), 100);
        EXPECT_EQ(panel.rowHeight(0), 120);
        TearDown();
    }
}

TEST_F(MaterialPanelTest, OnlyMaterialListUpdatesQueueAReloadRunByTheNextPass)
{
    // Driven by hand: the model is attached but not registered, so no scene
    // pass runs it.
    QtMaterialPanelModel model;
    model.setEventManager(events);
    // Three columns keep both materials of this test on row 0.
    model.setColumnCount(3);
    // The return value tells whether a reload was pending, and the call consumes it, so an
    // immediate second call returns false.
    EXPECT_TRUE(model.update(boost::posix_time::milliseconds(10))); // pending since construction
    EXPECT_FALSE(model.update(boost::posix_time::milliseconds(10)));

    model.attach(scene);
    EXPECT_TRUE(model.update(boost::posix_time::milliseconds(10)));
    EXPECT_EQ(cell(model, 0, 0), "defaultMaterial");

    scene->addMaterial(boost::make_shared<Material>("late", "defaultEffect")); // raises "MaterialList"
    events->triggerEvent("SceneUpdate", "");
    EXPECT_EQ(cell(model, 0, 1), "") << "no reload before the pass";
    EXPECT_TRUE(model.update(boost::posix_time::milliseconds(10)));
    EXPECT_EQ(cell(model, 0, 1), "late");

    // Neither empty data nor "NodeList" may queue a reload; the event name alone is not enough.
    events->triggerEvent("SceneUpdate", "");
    events->triggerEvent("SceneUpdate", "NodeList");
    EXPECT_FALSE(model.update(boost::posix_time::milliseconds(10)));

    events->triggerEvent("SceneAttached", "");
    EXPECT_TRUE(model.update(boost::posix_time::milliseconds(10)));
}

TEST_F(MaterialPanelTest, WithoutColumnsTheModelShowsNothing)
{
    QtMaterialPanelModel model;
    model.attach(scene);
    EXPECT_TRUE(model.update(boost::posix_time::milliseconds(10)));
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // The ids were already loaded by update() above, so setting the columns reveals them without
    // another pass: 1 / 2 + 1 = 1 row.
    model.setColumnCount(2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, 0, 0), "defaultMaterial");
}

TEST_F(MaterialPanelTest, SelectionRaisesMaterialSelectedAndADragCarriesTheSameId)
{
    addMaterials({"brick"});
    EventRecorder recorder(events, {"MaterialSelected"});
    QtMaterialPanel panel;
    panel.setEventManager(events);
    panel.resize(250, 300);
    panel.show();
    panel.setSceneManager(scene);
    QtMaterialPanelModel& model = *panel.getModel();
    ASSERT_TRUE(processEventsUntil([&] { return cell(model, 0, 1) == "brick"; }));

    panel.selectionModel()->select(model.index(0, 1), QItemSelectionModel::ClearAndSelect);
    // No events are pumped between the selection and this check, so the notification has to arrive
    // during select() itself.
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, "brick");

    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 1)}));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), "brick");
    EXPECT_EQ(model.mimeData({model.index(1, 0)}), nullptr) << "an empty cell carries nothing";
    // A drag carries exactly one material, so two indexes yield null even though both cells are
    // filled.
    EXPECT_EQ(model.mimeData({model.index(0, 0), model.index(0, 1)}), nullptr);

    // An empty cell is selectable and sends an empty id.
    panel.selectionModel()->select(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(recorder.get().size(), 2u);
    EXPECT_EQ(recorder.get()[1].second, "");

    EXPECT_EQ(model.flags(model.index(0, 0)),
              Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
}

TEST_F(MaterialPanelTest, DelegatePaintsEmptyCellsWithTheBaseAndSelectedTilesWithTheHighlight)
{
    QtMaterialPanelModel model;
    model.attach(scene);
    model.update(boost::posix_time::milliseconds(10));
    // One material in two columns gives a filled cell at (0, 0) and an empty one at (0, 1), the
    // two kinds painted below.
    model.setColumnCount(2);
    QtMaterialPanelModelDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 120);
    option.palette.setColor(QPalette::Base, QColor(10, 20, 30));
    option.palette.setColor(QPalette::Highlight, QColor(200, 100, 50));
    EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(100, 120));

    struct Case {
        QModelIndex index;
        bool selected;
        QColor centre; // no sphere resource in the tests: the fill shows
    };
    const std::vector<Case> cases = {
        {model.index(0, 1), false, QColor(10, 20, 30)},
        {model.index(0, 1), true, QColor(10, 20, 30)}, // empty wins over selected
        {model.index(0, 0), true, QColor(200, 100, 50)},
        {model.index(0, 0), false, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        QImage image(100, 120, QImage::Format_RGB32);
        // White differs from both palette colours, so a white centre shows that neither the base
        // nor the highlight was filled there.
        image.fill(Qt::white);
        option.state = c.selected ? QStyle::State_Selected : QStyle::State_None;
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            delegate.paint(&painter, option, c.index);
        }
        EXPECT_EQ(image.pixelColor(50, 50), c.centre) << "row " << c.index.row() << " column " << c.index.column()
                                                      << " selected " << c.selected;
    }
}

TEST_F(MaterialPanelTest, MaterialListChangingOnOtherThreadsWhileThePanelIsShown)
{
    QtMaterialPanel panel;
    panel.setEventManager(events);
    panel.resize(300, 400);
    panel.show();
    panel.setSceneManager(scene);

    const int perThread = 40;
    std::atomic<int> done(0);
    std::vector<std::thread> writers;
    // The index t is captured by value because the loop changes it while the threads run. It also
    // keeps the ids distinct, from "t0_0" to "t1_39".
    for (int t = 0; t < 2; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                scene->lockScene();
                scene->addMaterial(
                    boost::make_shared<Material>("t" + std::to_string(t) + "_" + std::to_string(i), "defaultEffect"));
                scene->unlockScene();
                // The pause spreads the additions out so that they overlap with the resizing and
                // painting.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            ++done;
        });
    // The GUI keeps painting and resizing meanwhile.
    int width = 300;
    // Joining straight away would block the GUI thread and stop the event loop, so it works until
    // both writers have reported.
    while (done.load() < 2) {
        // Switching between two widths makes the column count change while materials are still
        // arriving.
        width = width == 300 ? 520 : 300;
        panel.resize(width, 400);
        panel.grab();
        QCoreApplication::processEvents();
    }
    for (std::thread& writer : writers)
        writer.join();

    QtMaterialPanelModel& model = *panel.getModel();
    // The two writers interleave unpredictably, so only the total of 81 is checked, not the order.
    // With three columns, for instance, the last index 80 sits at row 26, column 2, and the grid
    // has 81 / 3 + 1 = 28 rows.
    const int total = 1 + 2 * perThread;
    ASSERT_TRUE(processEventsUntil([&] {
        const int last = total - 1;
        return !cell(model, last / model.columnCount(), last % model.columnCount()).isEmpty();
    }));
    EXPECT_EQ(model.rowCount(), total / model.columnCount() + 1);
}

} // namespace
