/*
 * Tests the properties panel: its tabs, the editors its delegate makes for the cells, and the way
 * from an editor to the scene node. An editor writes to the model, the scene thread applies the
 * change on its next pass, and the refreshed value comes back to the cell. Some tests call the
 * delegate by hand in the order a view would, others work the shown view with mouse and keys. The
 * scene thread runs meanwhile, so tests that touch the node do so mostly under the scene's lock
 * and wait for results.
 */
#include "qt/QtProperties.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "qt/QtPropertiesItemDelegate.h"
#include "scene/Light.h"
#include "support/EventRecorder.h"
#include "support/QtTestSupport.h"

using namespace velmaris;
using namespace velmaris::testing;
using velmaris::qt::QtProperties;
using velmaris::qt::QtPropertiesItemDelegate;
using velmaris::qt::QtPropertiesModel;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;

namespace {

enum Row { ID = 0, TRANSLATION, ROTATION, SCALE, LAYERS, LIGHTS, CAMERAS };

struct Panel : ::testing::Test {
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>();
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<Node> node = addChild(scene, scene->getRoot(), "node");
    QtProperties panel;
    // Bound to the model the panel created, so it must stay declared after panel, as must the
    // delegate found among the panel's children.
    QtPropertiesModel& model = *panel.getModel();
    QtPropertiesItemDelegate* delegate = panel.findChild<QtPropertiesItemDelegate*>();
    // Declared last and so destroyed first, taking its child editors with it while the panel and
    // its delegate still exist.
    QWidget host; // parent of the editors

    Panel()
    {
        panel.setEventManager(events);
        panel.setSceneManager(scene);
    }
    void select(const std::string& id)
    {
        events->triggerEvent("ObjectSelected", id + ", QtView");
        drainEvents();
    }
    QModelIndex cell(int group, int row) const { return model.index(row, 1, model.index(group, 0)); }
    // Does by hand what a view does on opening an editor: create it, route its events through the
    // delegate, then load the cell's value. The result may be null, so callers check it.
    QWidget* editorFor(const QModelIndex& index)
    {
        QWidget* editor = delegate->createEditor(&host, QStyleOptionViewItem(), index);
        if (editor) {
            editor->installEventFilter(delegate); // as a view does
            delegate->setEditorData(editor, index);
        }
        return editor;
    }
    void press(QWidget* editor, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // Hands the key straight to the delegate's filter, so neither focus nor a visible window
        // is needed.
        delegate->eventFilter(editor, &event);
    }
};

TEST_F(Panel, OpensOnCoordWithEachTabShowingItsRows)
{
    QTabWidget* tabs = panel.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Basics");
    EXPECT_EQ(tabs->tabText(1), "Coord");
    EXPECT_EQ(tabs->tabText(2), "Object");
    EXPECT_EQ(tabs->currentIndex(), 1);
    // The three views share one model and differ only in the rows they hide: tab 0 shows rows 0
    // and 4, tab 1 rows 1 to 3, tab 2 rows 5 and 6.
    const std::vector<std::vector<int>> shown = {{ID, LAYERS}, {TRANSLATION, ROTATION, SCALE}, {LIGHTS, CAMERAS}};
    for (int t = 0; t < 3; ++t) {
        QTreeView* view = qobject_cast<QTreeView*>(tabs->widget(t));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model(), &model);
        std::vector<int> visible;
        for (int r = 0; r < model.rowCount(); ++r)
            if (!view->isRowHidden(r, QModelIndex()))
                visible.push_back(r);
        EXPECT_EQ(visible, shown[t]) << t;
        EXPECT_EQ(view->itemDelegate(), delegate);
    }
}

TEST_F(Panel, EachCellGetsTheEditorOfItsGroup)
{
    node->addInstanceLight(boost::make_shared<scene::Light>(scene, scene::Light::POINT, "l0", ""));
    node->addInstanceLight(boost::make_shared<scene::Light>(scene, scene::Light::POINT, "l1", ""));
    select("node");
    const QModelIndex lights = model.index(LIGHTS, 0);

    QDoubleSpinBox* spin = qobject_cast<QDoubleSpinBox*>(editorFor(cell(TRANSLATION, 0)));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->decimals(), 2);
    EXPECT_DOUBLE_EQ(spin->singleStep(), 0.1);
    EXPECT_TRUE(spin->isAccelerated());
    // Values beyond a million in either direction are clamped, not refused; 1.23456 below is
    // rounded to the two decimals.
    spin->setValue(2e6);
    EXPECT_DOUBLE_EQ(spin->value(), 1e6);
    spin->setValue(-2e6);
    EXPECT_DOUBLE_EQ(spin->value(), -1e6);
    spin->setValue(1.23456);
    EXPECT_DOUBLE_EQ(spin->value(), 1.23);

    QComboBox* combo = qobject_cast<QComboBox*>(editorFor(cell(LAYERS, 1)));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "false");
    EXPECT_EQ(combo->itemText(1), "true");

    for (int light = 0; light < 2; ++light)
        EXPECT_NE(qobject_cast<QColorDialog*>(editorFor(model.index(0, 1, model.index(light, 0, lights)))), nullptr)
            << light;
    // The editor may also be null here: qobject_cast gives null for null, so the checks only rule
    // out a spin box or combo box for the ID.
    QWidget* plain = editorFor(model.index(ID, 1));
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(plain), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(plain), nullptr);
}

TEST_F(Panel, OpeningAnEditorChangesNothing)
{
    // The spin box holds two decimals, so an editor that wrote its value back on opening would
    // turn the node's 1.234567 into 1.23.
    locked(scene, [&] { node->setTranslation(Eigen::Translation3f(1.234567f, 0, 0)); });
    select("node");
    QWidget* editor = editorFor(cell(TRANSLATION, 0));
    ASSERT_NE(editor, nullptr);
    press(editor, Qt::Key_Tab); // the editor is now the last one seen
    delegate->setEditorData(editor, cell(TRANSLATION, 0));
    // The condition never holds, so this waits out the 100 ms and gives the scene thread time for
    // passes that would apply a stray edit.
    processEventsUntil([] { return false; }, 100);
    EXPECT_FLOAT_EQ(locked(scene, [&] { return node->getTranslation().x(); }), 1.234567f);
}

TEST_F(Panel, ChoosingTrueForCastShadowChangesTheLayerOnTheNextPass)
{
    select("node");
    QComboBox* combo = qobject_cast<QComboBox*>(editorFor(cell(LAYERS, 1)));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    // Without a view nobody else calls setModelData(). The model shows the choice at once, while
    // the node's layer follows only with the scene thread's next pass.
    delegate->setModelData(combo, &model, cell(LAYERS, 1));
    EXPECT_TRUE(model.data(cell(LAYERS, 1), Qt::EditRole).toBool());
    EXPECT_TRUE(processEventsUntil([&] { return locked(scene, [&] { return node->inLayer("cast_shadow"); }); }));
}

TEST_F(Panel, EnterCommitsOneActionAndTheNextChangeCountsFromThere)
{
    EventRecorder recorder(events, {"TranslationAction"});
    locked(scene, [&] { node->setTranslation(Eigen::Translation3f(0, 2, 0)); });
    select("node");
    QDoubleSpinBox* spin = qobject_cast<QDoubleSpinBox*>(editorFor(cell(TRANSLATION, 1)));
    ASSERT_NE(spin, nullptr);
    spin->setValue(3.5);
    delegate->setModelData(spin, &model, cell(TRANSLATION, 1));
    press(spin, Qt::Key_Return);
    press(spin, Qt::Key_Enter); // no change since: nothing more
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, node->getID() + ",  0\n1.5\n  0");

    // The first commit moved the starting point to 3.5, so 4.0 is reported as 0.5, not as 2 from
    // the original position. Losing the focus commits just as Enter does.
    spin->setValue(4.0);
    delegate->setModelData(spin, &model, cell(TRANSLATION, 1));
    QFocusEvent focusOut(QEvent::FocusOut);
    delegate->eventFilter(spin, &focusOut);
    ASSERT_EQ(recorder.get().size(), 2u);
    EXPECT_EQ(recorder.get()[1].second, node->getID() + ",  0\n0.5\n  0");
    EXPECT_TRUE(processEventsUntil([&] { return locked(scene, [&] { return node->getTranslation().y() == 4.0f; }); }));
}

TEST_F(Panel, AnEditInTheViewMovesTheNode)
{
    select("node");
    QTreeView* coord = qobject_cast<QTreeView*>(panel.findChild<QTabWidget*>()->widget(1));
    ASSERT_NE(coord, nullptr);
    panel.show();
    drainEvents();
    coord->edit(cell(TRANSLATION, 0));
    QDoubleSpinBox* spin = coord->findChild<QDoubleSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // No key is pressed and the editor stays open: changing the value is enough to reach the node.
    // 7.25 is exact in a float, so the comparison with == holds.
    spin->setValue(7.25);
    EXPECT_TRUE(processEventsUntil([&] { return locked(scene, [&] { return node->getTranslation().x() == 7.25f; }); }));
}

// A person types the value into Translation X of the open panel, key by key,
// while the scene thread applies each change and the model echoes it back.
struct TypedNumber {
    const char* typed;
    float expected;
    int millisPerKey;
};

class TypingInThePanel : public Panel, public ::testing::WithParamInterface<TypedNumber> {
};

TEST_P(TypingInThePanel, StoresTheNumberTypedKeyByKey)
{
    const TypedNumber& c = GetParam();
    // None of the typed numbers is 7, so a case can't pass just because the typing had no effect.
    locked(scene, [&] { node->setTranslation(Eigen::Translation3f(7, 0, 0)); });
    select("node");
    QTreeView* coord = qobject_cast<QTreeView*>(panel.findChild<QTabWidget*>()->widget(1));
    ASSERT_NE(coord, nullptr);
    panel.show();
    drainEvents();
    // The cell has a usable rectangle only once the panel is shown and laid out. It is in viewport
    // coordinates, so the mouse events go to the viewport.
    const QPoint at = coord->visualRect(cell(TRANSLATION, 0)).center();
    QTest::mouseClick(coord->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(coord->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    drainEvents();
    QDoubleSpinBox* spin = coord->findChild<QDoubleSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // Selects the old text, so that the first key replaces the 7 instead of being inserted beside
    // it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    // Scene passes run every 10 ms: between keys the edit is applied and its
    // echo comes back.
    for (const char* key = c.typed; *key; ++key) {
        QTest::keyClicks(spin, QString(QChar(*key)));
        // After "0." and "0.0" the value is still 0. If the echo rewrote the editor's text at that
        // moment, the typed point and zeros would be lost and the final 5 would give another
        // number than 0.05.
        processEventsUntil([] { return false; }, c.millisPerKey);
    }
    QTest::keyClick(spin, Qt::Key_Return);
    // Stops as soon as the value arrives, or after a second; the check below reads it again, so a
    // failure prints the number that was stored.
    processEventsUntil([&] { return locked(scene, [&] { return node->getTranslation().x() == c.expected; }); }, 1000);
    EXPECT_FLOAT_EQ(locked(scene, [&] { return node->getTranslation().x(); }), c.expected);
}

std::vector<TypedNumber> typedNumbers()
{
    std::vector<TypedNumber> cases;
    // With a pass every 10 ms, 40 ms leaves room for several between two keys and 12 ms for about
    // one, so echoes meet the typing at different moments. Five numbers at two speeds make ten
    // cases.
    for (int millis : {40, 12})
        for (const TypedNumber& n : {TypedNumber{"1.5", 1.5f, 0}, TypedNumber{"12.34", 12.34f, 0},
                                     TypedNumber{"0.05", 0.05f, 0}, TypedNumber{"-0.25", -0.25f, 0},
                                     TypedNumber{"3", 3.0f, 0}})
            cases.push_back(TypedNumber{n.typed, n.expected, millis});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Values, TypingInThePanel, ::testing::ValuesIn(typedNumbers()),
                         [](const ::testing::TestParamInfo<TypedNumber>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the point and minus are spelled out and the speed is
                             // added: "-0.25" at 40 ms becomes "minus_0_point_25_at_40ms".
                             std::string name;
                             for (const char* c = info.param.typed; *c; ++c)
                                 name += *c == '.' ? std::string("_point_") : *c == '-' ? std::string("minus_")
                                                                                        : std::string(1, *c);
                             return name + "_at_" + std::to_string(info.param.millisPerKey) + "ms";
                         });

} // namespace
