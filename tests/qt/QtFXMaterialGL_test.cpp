// The effect-parameter editor beside a real view: a slider move travels as
// "ChangeMaterialParameter" to the engine window, which applies it on its
// next frame and answers "MaterialParameterUpdated". Nothing here asks the
// view for a paint: every change must reach the screen by itself.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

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

class CountingView : public QtView {
public:
    CountingView() : QtView(nullptr, "QtView")
    {
        connect(this, &QOpenGLWidget::frameSwapped, [this]() { ++frames; });
    }
    std::atomic<int> frames{0};
};

class FXMaterialGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmaris::testing::qtApplication();
        scene->lockScene();
        ASSERT_TRUE(velmaris::ply::PlyReader(VELMARIS_EXAMPLE_MODEL).loadScene(scene));
        scene->unlockScene();
        view.reset(new CountingView());
        view->setEventManager(events);
        view->resize(160, 120);
        view->move(0, 0);
        view->show();
        ASSERT_TRUE(processEventsUntil([&] { return view->getWindow() != nullptr && view->frames > 0; }, 20000));
        view->attach(scene);
        fx = view->getWindow()->getFXManager();
        ASSERT_TRUE(processEventsUntil([&] { return fx->getFXMaterial("defaultMaterial") != nullptr; }, 20000))
            << "attaching asks for the frame that copies the scene";
        ASSERT_TRUE(settled());
    }
    void TearDown() override
    {
        view.reset();
        scene->stop();
    }

    // What a person sees: the window as the X server shows it, without a
    // paint asked for by the test.
    QImage onScreen() { return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    // Waits until no frame has come for a while (the engine's answers may
    // ask for one more).
    bool settled()
    {
        int last = -1;
        for (int quiet = 0; quiet < 40;) {
            processEventsUntil([] { return false; }, 10);
            quiet = view->frames == last ? quiet + 1 : 0;
            last = view->frames;
        }
        return true;
    }
    static int differing(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    std::unique_ptr<CountingView> view;
    boost::shared_ptr<velmaris::engine::fx::FXManager> fx;
};

TEST_F(FXMaterialGL, ASliderMoveReachesTheEngineMaterialTheScreenAndComesBackToTheRow)
{
    QtFXMaterial editor;
    editor.setFXManager(fx);
    editor.setEventManager(events);
    EventRecorder answers(events, {"MaterialParameterUpdated"});
    events->triggerEvent("MaterialSelected", "defaultMaterial");
    editor.move(400, 0); // beside the view, which the grab reads
    editor.show();
    ASSERT_TRUE(processEventsUntil([&] { return rowOf(editor, "shininess") > 0; }));
    ASSERT_TRUE(settled());
    const QImage before = onScreen();

    QSlider* shininess = qobject_cast<QSlider*>(cell(editor, rowOf(editor, "shininess"), 1));
    ASSERT_NE(shininess, nullptr);
    shininess->setValue(1);
    ASSERT_TRUE(processEventsUntil([&] { return answers.count("MaterialParameterUpdated") >= 1; }, 20000))
        << "the engine applied the change without input over the view";
    const auto material = fx->getFXMaterial("defaultMaterial");
    EXPECT_EQ(boost::any_cast<float>(material->getParameterByName("shininess")->getParameterValues().at(0)), 1.0f);
    ASSERT_TRUE(settled());
    EXPECT_GT(differing(before, onScreen()), 0) << "the wider highlight is on screen";

    // The answer refreshes the row to the engine's value. (The colour
    // dialog is driven in the headless tests: under X it loads the
    // desktop's dialog helpers, whose memory outlives their unloading.)
    EXPECT_EQ(shininess->value(), 1);
}

TEST_F(FXMaterialGL, AChosenTechniqueIsDrawnWithoutInputOverTheView)
{
    QtFXMaterial editor;
    editor.setFXManager(fx);
    editor.setEventManager(events);
    events->triggerEvent("MaterialSelected", "defaultMaterial");
    editor.move(400, 0); // beside the view, which the grab reads
    editor.show();
    QComboBox* techniques = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (techniques = editor.findChild<QComboBox*>()) != nullptr; }));
    ASSERT_EQ(techniques->count(), 2);
    ASSERT_TRUE(settled());
    const QImage lit = onScreen();

    // The user picks the second technique with the keyboard.
    QTest::keyClick(techniques, Qt::Key_Down);
    ASSERT_EQ(fx->getFXMaterial("defaultMaterial")->getTechnique(), 1u);
    ASSERT_TRUE(settled());
    EXPECT_GT(differing(lit, onScreen()), 100) << "the unlit surface is flat";
}

TEST_F(FXMaterialGL, AChangeRaisedOnAnotherThreadIsDrawnWithoutInput)
{
    const QImage grey = onScreen();
    std::thread raiser([&] { events->triggerEvent("ChangeMaterialParameter", "defaultMaterial, diffuseColor, 1 0 0 1"); });
    raiser.join();
    ASSERT_TRUE(processEventsUntil([&] {
        const QColor centre = onScreen().pixelColor(80, 60);
        return centre.red() > 2 * centre.green() + 20;
    }, 20000)) << "the red material reaches the screen";
    EXPECT_GT(differing(grey, onScreen()), 100);
}

} // namespace

namespace {

TEST_F(FXMaterialGL, TheEditorLetsGoOfTheMaterialsOfTheSceneBefore)
{
    QtFXMaterial editor;
    editor.setFXManager(fx);
    editor.setEventManager(events);
    EventRecorder answers(events, {"MaterialParameterUpdated"});
    events->triggerEvent("MaterialSelected", "defaultMaterial");
    editor.move(400, 0);
    editor.show();
    ASSERT_TRUE(processEventsUntil([&] { return rowOf(editor, "shininess") > 0; }));
    qobject_cast<QSlider*>(cell(editor, rowOf(editor, "shininess"), 1))->setValue(1);
    ASSERT_TRUE(processEventsUntil([&] { return answers.count("MaterialParameterUpdated") >= 1; }, 20000));
    const auto dropped = fx->getFXMaterial("defaultMaterial");

    const auto other = boost::make_shared<SceneManager>(events);
    view->attach(other);
    ASSERT_TRUE(processEventsUntil([&] {
        const auto held = fx->getFXMaterial("defaultMaterial");
        return held && held != dropped;
    }, 20000));
    // The next word from the engine finds the editor on the new scene's
    // material, at its own value.
    events->triggerEvent("MaterialParameterUpdated", "defaultMaterial, shininess");
    ASSERT_TRUE(processEventsUntil([&] {
        const int row = rowOf(editor, "shininess");
        return row > 0 && qobject_cast<QSlider*>(cell(editor, row, 1))->value() == 32;
    })) << "the rows follow the material the engine holds";
    view->attach(scene);
    other->stop();
}

} // namespace
