// The Designer plug-in's widgets with a real GL context: a view made by its
// plug-in, and a form of all five widgets compiled by uic.
#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "engine/window/Window.h"
#include "qt/QtFXMaterial.h"
#include "qt/QtMaterialPanel.h"
#include "qt/QtProperties.h"
#include "qt/QtScene.h"
#include "support/QtTestSupport.h"
#include "qt/QtView.h"
#include "ui_FiveWidgetsForm.h"

using velmaris::qt::QtView;
using velmaris::testing::processEventsUntil;

namespace {

// Takes the view from the plug-in library's own factory instead of constructing it here, so this
// covers loading, the factory call and the first show together.
TEST(DesignerPluginGL, AViewFromItsPluginNamesItsEngineWindow)
{
    velmaris::testing::qtApplication();
    QPluginLoader loader(QStringLiteral(VELMARIS_DESIGNER_PLUGIN));
    auto* plugins = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_NE(plugins, nullptr) << loader.errorString().toStdString();
    // value(0) gives a null pointer for an empty list, so an empty collection fails the next check
    // instead of reading out of range.
    QDesignerCustomWidgetInterface* viewPlugin = plugins->customWidgets().value(0);
    ASSERT_NE(viewPlugin, nullptr);
    ASSERT_EQ(viewPlugin->name(), "velmaris::qt::QtView");

    QWidget form;
    form.resize(200, 200);
    QtView* view = qobject_cast<QtView*>(viewPlugin->createWidget(&form));
    ASSERT_NE(view, nullptr);
    view->resize(100, 100);
    form.show();
    // The engine window is made only after the view is shown, so the event loop has to run; the
    // wait allows up to 20 seconds.
    ASSERT_TRUE(processEventsUntil([&] { return view->getWindow() != nullptr; }, 20000));
    EXPECT_EQ(view->getWindow()->getName(), "QtViewPlugin::window");
}

// Here the view is built by the code uic generates, not by the plug-in's factory, so its engine
// window is named "QtView::window" and not "QtViewPlugin::window".
TEST(DesignerPluginGL, AFormOfTheFiveWidgetsCompiledByUicRuns)
{
    velmaris::testing::qtApplication();
    QWidget form;
    Ui::FiveWidgetsForm ui;
    ui.setupUi(&form);
    form.show();
    ASSERT_TRUE(processEventsUntil([&] { return ui.Velmaris_Rendering_QtView->getWindow() != nullptr; }, 20000));
    EXPECT_EQ(ui.Velmaris_Rendering_QtView->getWindow()->getName(), "QtView::window");
    EXPECT_EQ(ui.scene->parentWidget(), &form);
    EXPECT_EQ(ui.properties->parentWidget(), &form);
    EXPECT_EQ(ui.materials->parentWidget(), &form);
    EXPECT_TRUE(ui.fxMaterial->isVisible());
}

} // namespace
