/*
 * Tests the two-column tree of property names and values that shows a scene node and edits it.
 * Selecting a node by event fills the cells; setData() only queues an edit, and a later update()
 * writes it to the node, so most tests go through select, edit, pass and check. Edits of
 * translation and rotation can also be reported as actions, between beginEdit() and commitEdit().
 * The angle conversions are static and are tested without a scene.
 */
#include "qt/QtPropertiesModel.h"

#include <cmath>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QColor>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "support/EventRecorder.h"
#include "support/QtTestSupport.h"

using namespace velmaris;
using namespace velmaris::testing;
using velmaris::qt::QtPropertiesModel;
using velmaris::scene::Camera;
using velmaris::scene::Light;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;

namespace {

// These are the model's top-level row numbers, so their order must match the titles checked in
// RowsTitlesAndHeaders; a row inserted in the model shifts every later index used here.
enum Row { ID = 0, TRANSLATION, ROTATION, SCALE, LAYERS, LIGHTS, CAMERAS };

Eigen::Matrix4f rotationAbout(const Eigen::Vector3f& axis, float degrees)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    // AngleAxisf takes radians and a unit axis: the factor turns 90 degrees into about 1.5708, and
    // normalized() lets callers pass an axis such as (1, 2, 3).
    m.topLeftCorner<3, 3>() = Eigen::AngleAxisf(degrees * 0.017453292f, axis.normalized()).toRotationMatrix();
    return m;
}

// A model attached to a scene whose thread does not drive it: the tests run
// the passes themselves with update().
struct PropertyModel : ::testing::Test {
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>();
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<QtPropertiesModel> model{new QtPropertiesModel(QStringList() << "Property" << "Value")};
    boost::shared_ptr<Node> node = addChild(scene, scene->getRoot(), "node");

    PropertyModel()
    {
        model->setEventManager(events);
        model->attach(scene);
    }
    // The body runs before the members are destroyed, so the model gives up its event manager
    // while events, scene and node still exist.
    ~PropertyModel() override { model->setEventManager(boost::shared_ptr<core::event::EventManager>()); }

    void select(const std::string& id)
    {
        // The event's data is the node's id, a comma and the name of the sender. Draining the Qt
        // events afterwards lets a test read the new cells as soon as select() returns.
        events->triggerEvent("ObjectSelected", id + ", QtView");
        drainEvents();
    }
    // The parent index must be in column 0, since cells in column 1 have no children; the default
    // column 1 is the value beside the title.
    QModelIndex cell(int group, int row, int column = 1) const
    {
        return model->index(row, column, model->index(group, 0));
    }
    // One level deeper, for lights and cameras: cell(LIGHTS, 1, 0, 1) is the value in the first
    // property row of the second light.
    QModelIndex cell(int group, int row, int child, int column) const
    {
        return model->index(child, column, model->index(row, 0, model->index(group, 0)));
    }
    QVariant value(const QModelIndex& index) const { return model->data(index, Qt::DisplayRole); }
    // Returns what update() returns: true when the pass applied an edit, false when nothing was
    // left to do. The tests use it to tell a dropped edit from an applied one.
    bool pass() { return model->update(boost::posix_time::milliseconds(10)); }
};

TEST_F(PropertyModel, RowsTitlesAndHeaders)
{
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Property");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Value");
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_EQ(model->columnCount(), 2);
    const std::vector<std::pair<QString, QStringList>> rows = {
        {"ID", {}},
        {"Translation", {"X", "Y", "Z"}},
        {"Rotation", {"X", "Y", "Z"}},
        {"Scale", {"X", "Y", "Z"}},
        {"Layers", {"Hidden", "Cast Shadow", "Transparent", "Post Render"}},
        {"Lights", {}},
        {"Cameras", {}},
    };
    ASSERT_EQ(model->rowCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex group = model->index(r, 0);
        EXPECT_EQ(model->data(group, Qt::DisplayRole).toString(), rows[r].first);
        QStringList children;
        for (int c = 0; c < model->rowCount(group); ++c)
            children << model->data(model->index(c, 0, group), Qt::DisplayRole).toString();
        EXPECT_EQ(children, rows[r].second) << r;
        // The value cell of a top-level row can't be edited, whichever group it is; editable cells
        // start one level down.
        EXPECT_EQ(model->flags(model->index(r, 1)), Qt::ItemIsEnabled);
    }
    EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model->index(0, 0, model->index(1, 1)).isValid()); // only column 0 has children

    EXPECT_TRUE(model->setHeaderData(1, Qt::Horizontal, "Wert"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Wert");
    EXPECT_FALSE(model->setHeaderData(1, Qt::Vertical, "x"));
    // The model has two columns, so section 5 is out of range and must be refused, not stored.
    EXPECT_FALSE(model->setHeaderData(5, Qt::Horizontal, "x"));
}

TEST_F(PropertyModel, SelectionShowsTheNodesValuesRounded)
{
    struct Case {
        float value;
        double shown;
    };
    // Cells show hundredths, with halves going up: 0.125 becomes 0.13 but -0.125 becomes -0.12.
    // The float 2.675f is slightly below 2.675, so it shows 2.67; multiplying by 100 in float
    // precision would round it to 267.5 and give 2.68.
    const Case cases[] = {{1.234567f, 1.23}, {2.675f, 2.67}, {-0.125f, -0.12}, {0.125f, 0.13}, {1000.0f, 1000.0}};
    for (const Case& c : cases) {
        node->setTranslation(Eigen::Translation3f(c.value, 0, 0));
        node->setScale(Eigen::Vector3f(1, c.value, 1));
        select("node");
        EXPECT_DOUBLE_EQ(value(cell(TRANSLATION, 0)).toDouble(), c.shown) << c.value;
        EXPECT_DOUBLE_EQ(value(cell(SCALE, 1)).toDouble(), c.shown) << c.value;
    }
    EXPECT_EQ(value(model->index(ID, 1)).toString(), "node");
    EXPECT_EQ(model->flags(cell(TRANSLATION, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    EXPECT_EQ(model->flags(model->index(ID, 1)), Qt::ItemIsEnabled);
}

TEST_F(PropertyModel, RotationIsShownAsAnglesAboutXYZ)
{
    struct Case {
        Eigen::Vector3f axis;
        float degrees;
        double x, y, z;
    };
    // The cells are in the order X, Y, Z, while the conversion functions work with bank, attitude
    // and heading. A turn about X is the bank, about Y the heading and about Z the attitude, so
    // the Y cell takes the third element of the Euler vector and the Z cell the second.
    const Case cases[] = {
        {Eigen::Vector3f::UnitZ(), 90, 0, 0, 90},
        {Eigen::Vector3f::UnitX(), 30, 30, 0, 0},
        {Eigen::Vector3f::UnitY(), 45, 0, 45, 0},
        {Eigen::Vector3f::UnitY(), -120, 0, -120, 0},
        {Eigen::Vector3f::UnitX(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        node->setRotation(rotationAbout(c.axis, c.degrees));
        select("node");
        // The cell holds hundredths of a degree, so the comparison allows slightly more than one
        // hundredth for rounding and float error.
        EXPECT_NEAR(value(cell(ROTATION, 0)).toDouble(), c.x, 0.011) << c.degrees;
        EXPECT_NEAR(value(cell(ROTATION, 1)).toDouble(), c.y, 0.011) << c.degrees;
        EXPECT_NEAR(value(cell(ROTATION, 2)).toDouble(), c.z, 0.011) << c.degrees;
    }
}

TEST(PropertyAngles, AxisAngleToEulerAndBack)
{
    struct Case {
        Eigen::Vector3f axis;
        float radians;
        Eigen::Vector3f euler; // (bank, attitude, heading) in degrees
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {Eigen::Vector3f::UnitX(), 0, {0, 0, 0}},
        {Eigen::Vector3f::UnitX(), pi / 6, {30, 0, 0}},
        {Eigen::Vector3f::UnitY(), pi / 4, {0, 0, 45}},
        {Eigen::Vector3f::UnitZ(), pi / 3, {0, 60, 0}},
        // test = z sin(angle) above 0.999998: the pole, bank 0.
        {Eigen::Vector3f::UnitZ(), pi / 2, {0, 90, 0}},
        {Eigen::Vector3f(0, 0, 2), pi / 2, {0, 90, 0}}, // the axis is normalised
        {Eigen::Vector3f::UnitZ(), -pi / 2, {0, -90, 0}},
        // x y t = 1/2 * 2 at a half turn about (1, 1, 0): the pole, heading 2 atan2(x, 0).
        {Eigen::Vector3f(1, 1, 0), pi, {0, 90, 180}},
        {Eigen::Vector3f(1, -1, 0), pi, {0, -90, -180}},
    };
    for (const Case& c : cases) {
        const Eigen::Vector3f e = QtPropertiesModel::axisAngleToEuler(c.axis, c.radians);
        // isApprox() is relative to the vectors' lengths, so against the zero vector it accepts
        // nothing but an exact zero; the absolute norm covers that case and its tiny errors.
        EXPECT_TRUE(e.isApprox(c.euler, 1e-3f) || (e - c.euler).norm() < 1e-3f)
            << c.radians << ": " << e.transpose() << " want " << c.euler.transpose();
    }

    // The arguments go in as heading, attitude, bank, the reverse of the (bank, attitude, heading)
    // vector that axisAngleToEuler() returns. Swapping them still compiles, since all are plain
    // floats.
    struct Back {
        float heading, attitude, bank;
        Eigen::Vector3f axis;
        float degrees;
    };
    const Back backs[] = {
        {0, 0, 0, Eigen::Vector3f::UnitX(), 0}, // no rotation: axis (1, 0, 0)
        {90, 0, 0, Eigen::Vector3f::UnitY(), 90},
        {0, 90, 0, Eigen::Vector3f::UnitZ(), 90},
        {0, 0, 30, Eigen::Vector3f::UnitX(), 30},
        {0, 0, -30, -Eigen::Vector3f::UnitX(), 30},
    };
    for (const Back& b : backs) {
        const Eigen::AngleAxisf r = QtPropertiesModel::eulerToAxisAngle(b.heading, b.attitude, b.bank);
        // The angle comes back in radians and is not negative here: a bank of -30 degrees is
        // expected as 30 degrees about the negative X axis.
        EXPECT_NEAR(r.angle() * 57.29578f, b.degrees, 1e-3f) << b.heading << " " << b.attitude << " " << b.bank;
        EXPECT_TRUE(r.axis().isApprox(b.axis, 1e-4f)) << r.axis().transpose();
    }
}

TEST(PropertyAngles, EulerAnglesRoundTrip)
{
    // The attitudes stay between -90 and 90 degrees, away from the poles, where different headings
    // and banks give the same rotation and a round trip could not restore them.
    const Eigen::Vector3f angles[] = {{10, 20, 30}, {-45, 15, 80}, {170, -60, -5}, {0, 0, 120}};
    for (const Eigen::Vector3f& a : angles) { // heading, attitude, bank
        const Eigen::AngleAxisf r = QtPropertiesModel::eulerToAxisAngle(a[0], a[1], a[2]);
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.topLeftCorner<3, 3>() = r.toRotationMatrix();
        const Eigen::Vector3f e = QtPropertiesModel::rotationToEuler(m); // bank, attitude, heading
        // The order is reversed on the way back: {10, 20, 30} goes in as heading, attitude, bank
        // and returns as (30, 20, 10), so e[0] is compared with a[2].
        EXPECT_NEAR(e[0], a[2], 1e-2f) << a.transpose();
        EXPECT_NEAR(e[1], a[1], 1e-2f) << a.transpose();
        EXPECT_NEAR(e[2], a[0], 1e-2f) << a.transpose();
    }
}

TEST_F(PropertyModel, AnEditWaitsForThePassAndChangesOnlyTheEditedComponent)
{
    // These values have more digits than a cell shows. If an edit wrote the whole row group back
    // from the cells, y would change from 2.675 to 2.67 when only x was edited, and the exact
    // comparisons below would fail.
    node->setTranslation(Eigen::Translation3f(1.234567f, 2.675f, -3.14159f));
    node->setScale(Eigen::Vector3f(0.333333f, 1.987654f, 4.5f));
    const Eigen::Matrix4f turned = rotationAbout(Eigen::Vector3f(1, 2, 3), 40);
    node->setRotation(turned);
    select("node");

    EXPECT_TRUE(model->setData(cell(TRANSLATION, 0), 5.0, Qt::EditRole));
    EXPECT_FLOAT_EQ(node->getTranslation().x(), 1.234567f); // not before the pass
    EXPECT_TRUE(pass());
    EXPECT_EQ(node->getTranslation().vector(), Eigen::Vector3f(5.0f, 2.675f, -3.14159f));
    EXPECT_FALSE(pass()); // nothing left to apply

    EXPECT_TRUE(model->setData(cell(SCALE, 2), 2.0, Qt::EditRole));
    EXPECT_TRUE(pass());
    EXPECT_EQ(node->getScale(), Eigen::Vector3f(0.333333f, 1.987654f, 2.0f));

    // The node keeps a matrix, not angles, so editing one angle means splitting the matrix,
    // replacing that angle and building it again. The bank and heading from before are kept here
    // to show that both survive it at full precision.
    const Eigen::Vector3f before = QtPropertiesModel::rotationToEuler(turned); // bank, attitude, heading
    EXPECT_TRUE(model->setData(cell(ROTATION, 2), 12.0, Qt::EditRole)); // Z: the attitude
    EXPECT_TRUE(pass());
    const Eigen::Vector3f after = QtPropertiesModel::rotationToEuler(node->getRotation());
    EXPECT_NEAR(after[0], before[0], 1e-3f);
    EXPECT_NEAR(after[1], 12.0f, 1e-3f);
    EXPECT_NEAR(after[2], before[2], 1e-3f);
    EXPECT_NE(std::floor(before[0] * 100) / 100, before[0]); // the kept angles were not cell values

    // The refresh from "NodeTransformationUpdate" shows the new values.
    drainEvents();
    EXPECT_DOUBLE_EQ(value(cell(SCALE, 2)).toDouble(), 2.0);
    EXPECT_NEAR(value(cell(ROTATION, 2)).toDouble(), 12.0, 0.011);
}

TEST_F(PropertyModel, SetDataRefusesOtherRolesAndColumns)
{
    select("node");
    EXPECT_FALSE(model->setData(cell(TRANSLATION, 0), 5.0, Qt::DisplayRole));
    EXPECT_FALSE(model->setData(QModelIndex(), 5.0, Qt::EditRole));
    // A refused setData() must leave nothing in the queue either, which the empty pass shows.
    EXPECT_FALSE(pass());
    EXPECT_EQ(node->getTranslation().x(), 0.0f);
}

TEST_F(PropertyModel, LayerEditsAddAndRemoveTheLayers)
{
    select("node");
    EXPECT_FALSE(value(cell(LAYERS, 1)).toBool());
    EXPECT_TRUE(model->setData(cell(LAYERS, 1), true, Qt::EditRole));
    // Both edits wait in the queue and one pass applies them. Row 0 is "Hidden", so setting it to
    // true makes isVisible() false.
    EXPECT_TRUE(model->setData(cell(LAYERS, 0), true, Qt::EditRole));
    EXPECT_FALSE(node->inLayer("cast_shadow"));
    EXPECT_TRUE(pass());
    EXPECT_TRUE(node->inLayer("cast_shadow"));
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(model->setData(cell(LAYERS, 1), false, Qt::EditRole));
    EXPECT_TRUE(pass());
    EXPECT_FALSE(node->inLayer("cast_shadow"));
}

TEST_F(PropertyModel, LightsAndCamerasHaveARowEachAndEditsChangeOnlyTheirOwn)
{
    auto light0 = boost::make_shared<Light>(scene, Light::POINT, "light0", "L0");
    auto light1 = boost::make_shared<Light>(scene, Light::POINT, "light1", "L1");
    // Neither this colour nor the near plane below is a round number, so a write that went through
    // rounded values would show in the untouched light or camera.
    light0->setColor(0.1f, 0.3f, 0.7f);
    node->addInstanceLight(light0);
    node->addInstanceLight(light1);
    auto camera = boost::make_shared<Camera>(scene, Camera::PERSPECTIVE, "cam0", "C0");
    camera->setZNear(0.123456f);
    node->addInstanceCamera(camera);
    select("node");

    ASSERT_EQ(model->rowCount(model->index(LIGHTS, 0)), 2);
    EXPECT_EQ(value(model->index(0, 0, model->index(LIGHTS, 0))).toString(), "light0");
    EXPECT_EQ(value(model->index(1, 0, model->index(LIGHTS, 0))).toString(), "light1");
    EXPECT_EQ(value(cell(LIGHTS, 0, 0, 0)).toString(), "color");
    // QColor keeps integers per channel, so the expected colour is built from the same floats
    // instead of comparing the channels with 0.1, 0.3 and 0.7.
    EXPECT_EQ(value(cell(LIGHTS, 0, 0, 1)).value<QColor>(), QColor::fromRgbF(0.1f, 0.3f, 0.7f));
    ASSERT_EQ(model->rowCount(model->index(CAMERAS, 0)), 1);
    EXPECT_EQ(value(model->index(0, 0, model->index(CAMERAS, 0))).toString(), "cam0");
    // Camera values are shown in full, unlike the transformation cells: 0.123456 is not cut to
    // 0.12.
    EXPECT_FLOAT_EQ(value(cell(CAMERAS, 0, 0, 1)).toFloat(), 0.123456f);
    EXPECT_FLOAT_EQ(value(cell(CAMERAS, 0, 1, 1)).toFloat(), 10000.0f);
    EXPECT_FLOAT_EQ(value(cell(CAMERAS, 0, 2, 1)).toFloat(), 45.0f);

    // The edit goes to the second light and is 51 of 255 in blue, which must arrive as 0.2, while
    // light0 keeps its exact floats.
    EXPECT_TRUE(model->setData(cell(LIGHTS, 1, 0, 1), QColor(255, 0, 51), Qt::EditRole));
    EXPECT_TRUE(model->setData(cell(CAMERAS, 0, 1, 1), 500.0, Qt::EditRole));
    EXPECT_TRUE(pass());
    EXPECT_EQ(light1->getColor(), Eigen::Vector3f(1.0f, 0.0f, 51 / 255.0f));
    EXPECT_EQ(light0->getColor(), Eigen::Vector3f(0.1f, 0.3f, 0.7f));
    EXPECT_FLOAT_EQ(camera->getZFar(), 500.0f);
    EXPECT_FLOAT_EQ(camera->getZNear(), 0.123456f);
}

TEST_F(PropertyModel, AnUnknownIdEmptiesTheValuesAndRemovesLightRows)
{
    node->addInstanceLight(boost::make_shared<Light>(scene, Light::POINT, "light0", "L0"));
    select("node");
    ASSERT_EQ(model->rowCount(model->index(LIGHTS, 0)), 1);
    // No node has this id, so the selection clears the model: texts become empty, the cells lose
    // their editable flag and the rows made for the light disappear.
    select("nobody");
    EXPECT_EQ(value(model->index(ID, 1)).toString(), "");
    EXPECT_EQ(value(cell(TRANSLATION, 0)).toString(), "");
    EXPECT_EQ(model->flags(cell(TRANSLATION, 0)), Qt::ItemIsEnabled);
    EXPECT_EQ(model->rowCount(model->index(LIGHTS, 0)), 0);
    // Edits without a node are dropped, not kept for the next one.
    EXPECT_TRUE(model->setData(cell(TRANSLATION, 0), 7.0, Qt::EditRole));
    // setData() returned true even though no node was selected, so its result alone does not
    // promise a change; the pass has nothing to apply.
    EXPECT_FALSE(pass());
    select("node");
    EXPECT_FALSE(pass());
    EXPECT_EQ(node->getTranslation().x(), 0.0f);
}

TEST_F(PropertyModel, QueuedEditsOfReplacedRowsAreDropped)
{
    auto light = boost::make_shared<Light>(scene, Light::POINT, "light0", "L0");
    node->addInstanceLight(light);
    select("node");
    EXPECT_TRUE(model->setData(cell(LIGHTS, 0, 0, 1), QColor(0, 0, 0), Qt::EditRole));
    select("node"); // the light rows are made anew; the queued cell is gone
    EXPECT_FALSE(pass());
    // White is the colour the light had from the start; black would mean that the edit had reached
    // it through a row that no longer exists.
    EXPECT_EQ(light->getColor(), Eigen::Vector3f(1, 1, 1));
}

TEST_F(PropertyModel, EditsQueuedBeforeASelectionGoToTheirOwnNode)
{
    auto other = addChild(scene, scene->getRoot(), "other");
    select("node");
    EXPECT_TRUE(model->setData(cell(TRANSLATION, 1), 4.0, Qt::EditRole));
    select("other");
    // The pass comes only after the second selection, yet the edit must reach the node that was
    // selected when it was made. Transformation cells outlive a selection, unlike light rows, so
    // their queued edits are kept.
    pass();
    EXPECT_EQ(node->getTranslation().y(), 4.0f);
    EXPECT_EQ(other->getTranslation().y(), 0.0f);
}

TEST_F(PropertyModel, CommittedEditsRaiseTheirActions)
{
    EventRecorder recorder(events, {"TranslationAction", "RotationAction"});
    node->setTranslation(Eigen::Translation3f(0, 2, 0));
    select("node");
    const std::string id = node->getID();

    struct Case {
        int group, row;
        double value;
        const char* type;
        std::string data;
    };
    // The cases run in order on one node, so each starts from the values left by the one before.
    // Translation data is the change, not the new position: 3.5 from 2 gives 1.5, and the next
    // edit reports only x. Eigen pads the numbers to equal width, which explains the spaces.
    // Rotation data lists a 3x3 matrix column by column; the 120 degree case holds a turn about X
    // alone, without the 90 degrees already set about Z.
    const Case cases[] = {
        {TRANSLATION, 1, 3.5, "TranslationAction", id + ",  0\n1.5\n  0"},
        {TRANSLATION, 1, 3.5, nullptr, ""}, // the same value again: nothing
        {TRANSLATION, 0, -0.25, "TranslationAction", id + ",-0.25\n    0\n    0"},
        {ROTATION, 2, 90.0, "RotationAction",
         id + ",-4.37113883e-08 1 0 -1 -4.37113883e-08 0 0 0 0.99999994 "},
        {ROTATION, 0, 120.0, "RotationAction",
         id + ",0.99999994 0 0 0 -0.50000006 0.866025388 0 -0.866025388 -0.50000006 "},
        {SCALE, 0, 3.0, nullptr, ""}, // other groups raise nothing
    };
    for (const Case& c : cases) {
        recorder.clear();
        // beginEdit() has to come before setData(), because the action reports the difference
        // between the value at the start and the one at the commit. No pass runs in this loop, so
        // the action does not wait for the node to change.
        model->beginEdit(cell(c.group, c.row));
        model->setData(cell(c.group, c.row), c.value, Qt::EditRole);
        model->commitEdit();
        if (c.type) {
            // ASSERT leaves the test on a mismatch, so the element access below can't read from an
            // empty list.
            ASSERT_EQ(recorder.get().size(), 1u) << c.data;
            EXPECT_EQ(recorder.get()[0].first, c.type);
            EXPECT_EQ(recorder.get()[0].second, c.data);
        } else {
            EXPECT_TRUE(recorder.get().empty()) << c.group;
        }
    }
    // Without a selected node nothing is raised.
    select("nobody");
    recorder.clear();
    model->beginEdit(cell(TRANSLATION, 0));
    model->setData(cell(TRANSLATION, 0), 9.0, Qt::EditRole);
    model->commitEdit();
    EXPECT_TRUE(recorder.get().empty());
}

TEST_F(PropertyModel, TheSceneThreadAppliesAnEditOnItsNextPass)
{
    EventRecorder recorder(events, {"SyncScene"});
    // From here the scene's own thread runs update(), so the test waits for the results instead of
    // calling pass().
    scene->addSceneController(model);
    select("node");
    EXPECT_TRUE(model->setData(cell(TRANSLATION, 2), 6.5, Qt::EditRole));
    EXPECT_TRUE(processEventsUntil([&] { return node->getTranslation().z() == 6.5f; }));
    EXPECT_TRUE(processEventsUntil([&] { return recorder.count("SyncScene") > 0; }));
    EXPECT_TRUE(processEventsUntil([&] { return value(cell(TRANSLATION, 2)).toDouble() == 6.5; }));
    // Takes the model off the scene thread's passes before the fixture's destructor removes its
    // event manager.
    scene->removeSceneController(model);
}

TEST_F(PropertyModel, KeepsTheQtModelContractWhileSelectionsAndEditsChangeIt)
{
    // The tester listens to the model's signals and checks its structure on each change; in Fatal
    // mode the first broken rule ends the test program.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto other = addChild(scene, scene->getRoot(), "other");
    // Shares ownership of the cameras, so they stay alive for the whole test whatever the node
    // itself holds.
    std::vector<boost::shared_ptr<Camera>> cameras;
    for (int i = 0; i < 3; ++i) {
        node->addInstanceLight(boost::make_shared<Light>(scene, Light::SPOT, "l" + std::to_string(i), ""));
        cameras.push_back(boost::make_shared<Camera>(scene, Camera::PERSPECTIVE, "c" + std::to_string(i), ""));
        node->addInstanceCamera(cameras.back());
    }
    other->addInstanceLight(boost::make_shared<Light>(scene, Light::SPOT, "lo", ""));
    // The number of light rows goes 3, 1, 0, 3, 3, 1, so rows are inserted, removed and replaced
    // by an equal number.
    const char* selections[] = {"node", "other", "nobody", "node", "node", "other"};
    for (const char* id : selections) {
        select(id);
        model->setData(cell(TRANSLATION, 0), 1.5, Qt::EditRole);
        if (model->rowCount(model->index(LIGHTS, 0)) > 0)
            model->setData(cell(LIGHTS, 0, 0, 1), QColor(10, 20, 30), Qt::EditRole);
        pass();
        drainEvents();
    }
    // The last selection was "other", which has one light; a different count would mean that rows
    // of an earlier selection were left behind or lost.
    EXPECT_EQ(model->rowCount(model->index(LIGHTS, 0)), 1);
}

} // namespace
