// The effect-parameter editor beside a real view: a slider move travels as
// "ChangeMaterialParameter" to the engine window, which applies it on its
// next frame and answers "MaterialParameterUpdated".
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QScrollArea>
#include <QSlider>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/fx/FXManager.h"
#include "engine/window/Window.h"
#include "ply/PlyReader.h"
#include "qt/QtFXMaterial.h"
#include "support/QtTestSupport.h"
#include "qt/QtView.h"
#include "scene/SceneManager.h"
#include "support/EventRecorder.h"

using velmaris::core::event::EventManager;
using velmaris::qt::QtFXMaterial;
using velmaris::qt::QtView;
using velmaris::scene::SceneManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::processEventsUntil;

namespace {

QWidget* cell(QtFXMaterial& editor, int row, int column)
{
    auto* grid = qobject_cast<QGridLayout*>(editor.findChild<QScrollArea*>()->widget()->layout());
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// The row of the parameter, or -1.
int rowOf(QtFXMaterial& editor, const QString& name)
{
    for (int row = 1; row < 20; ++row)
        if (QWidget* w = cell(editor, row, 1))
            if (w->property("FXParameterName").toString() == name)
                return row;
    return -1;
}

TEST(FXMaterialGL, ASliderMoveReachesTheEngineMaterialAndComesBackToTheRow)
{
    velmaris::testing::qtApplication();
    const auto events = boost::make_shared<EventManager>(false);
    const auto scene = boost::make_shared<SceneManager>(events);
    scene->lockScene();
    ASSERT_TRUE(velmaris::ply::PlyReader(VELMARIS_EXAMPLE_MODEL).loadScene(scene));
    scene->unlockScene();
    {
        QtView view(nullptr, "QtView");
        view.setEventManager(events);
        view.resize(160, 120);
        view.show();
        ASSERT_TRUE(processEventsUntil([&] { return view.getWindow() != nullptr; }, 20000));
        view.attach(scene);
        const auto fx = view.getWindow()->getFXManager();
        ASSERT_TRUE(processEventsUntil([&] {
            view.update();
            return fx->getFXMaterial("defaultMaterial") != nullptr;
        }, 20000));

        QtFXMaterial editor;
        editor.setFXManager(fx);
        editor.setEventManager(events);
        EventRecorder answers(events, {"MaterialParameterUpdated"});
        events->triggerEvent("MaterialSelected", "defaultMaterial");
        editor.show();
        ASSERT_TRUE(processEventsUntil([&] { return rowOf(editor, "shininess") > 0; }));

        QSlider* shininess = qobject_cast<QSlider*>(cell(editor, rowOf(editor, "shininess"), 1));
        ASSERT_NE(shininess, nullptr);
        shininess->setValue(100);
        ASSERT_TRUE(processEventsUntil([&] {
            view.update();
            return answers.count("MaterialParameterUpdated") >= 1;
        }, 20000));
        const auto material = fx->getFXMaterial("defaultMaterial");
        EXPECT_EQ(boost::any_cast<float>(material->getParameterByName("shininess")->getParameterValues().at(0)), 100.0f);

        // The answer refreshes the row to the engine's value. (The colour
        // dialog is driven in the headless tests: under X it loads the
        // desktop's dialog helpers, whose memory outlives their unloading.)
        processEventsUntil([&] { return false; }, 200);
        EXPECT_EQ(shininess->value(), 100);
    }
    scene->stop();
}

} // namespace
