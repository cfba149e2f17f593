/*
 * Loads the Designer plug-in library and compares what it offers with one table of expected
 * widgets. The fixture loads the library before each of its tests, and collection() casts the
 * loader's root object afresh on every call, so it still works after that object was deleted and
 * made again. The table drives both the check of the descriptions and the last test, which leaves
 * the fixture aside and lets QUiLoader find the same widgets by searching the library's folder.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "support/QtTestSupport.h"

namespace {

// The widgets of the collection, in its order, as Designer shows them.
struct WidgetEntry {
    // Class name with its namespaces. The expected object name in domXml is derived from it, and
    // QUiLoader is asked for the widget under it.
    const char* name;
    const char* toolTip;
    const char* whatsThis;
    const char* header;
    bool container;
    // Kept apart from toolTip because the two can differ: the scene tree has "Velmaris Scenegraph
    // tree view" as its tool tip but "Velmaris Scenegraph" in the form.
    const char* formToolTip;   // in domXml
    const char* formWhatsThis; // in domXml
};

// Order counts: entry i is compared with plug-in i of the collection. A new widget needs its entry
// at the same position here, and the count of 5 in ADeletedCollectionIsMadeAgain has to follow.
const std::vector<WidgetEntry> expectedWidgets = {
    {"velmaris::qt::QtView", "Velmaris Rendering View", "Velmaris Rendering View as a QtWidget.", "qt/QtView.h", false,
     "Velmaris Rendering View", "Displays a View of the current Velmaris Scene."},
    {"velmaris::qt::QtFXMaterial", "Velmaris FXMaterial", "Velmaris FXMaterial.", "qt/QtFXMaterial.h", true,
     "Velmaris FXMaterial", "Displays information on a FXMaterial."},
    {"velmaris::qt::QtScene", "Velmaris Scenegraph tree view", "Velmaris Scenegraph tree view as a QtWidget.",
     "qt/QtScene.h", false, "Velmaris Scenegraph", "Displays the scenegraph for a SceneManager."},
    {"velmaris::qt::QtProperties", "Velmaris Properties view", "Velmaris Properties view as a QtWidget.",
     "qt/QtProperties.h", false, "Velmaris Properties", "Displays information about the currently selected item."},
    {"velmaris::qt::QtMaterialPanel", "Velmaris Material Panel", "Velmaris Material Panel.", "qt/QtMaterialPanel.h",
     true, "Velmaris Material Panel", "Displays the material panel."},
};

class DesignerPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widgets made in these tests need a QApplication, so it has to exist before the first
        // of them.
        velmaris::testing::qtApplication();
        loader.setFileName(QStringLiteral(VELMARIS_DESIGNER_PLUGIN));
        // A fatal failure here makes GoogleTest skip the test body, so the tests can count on a
        // loaded library.
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    }

    // Null when the root object does not implement the collection interface, or when there is no
    // root object.
    QDesignerCustomWidgetCollectionInterface* collection()
    {
        return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    }

    QPluginLoader loader;
};

TEST_F(DesignerPluginTest, MetadataNamesTheCollectionInterfaceAndClass)
{
    const QJsonObject metaData = loader.metaData();
    EXPECT_EQ(metaData.value("IID").toString(), "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface");
    EXPECT_EQ(metaData.value("className").toString(), "QtRenderingPlugins");
    // The meta-object reports the class with its namespaces, while the className in the library's
    // metadata above is the bare name.
    EXPECT_EQ(loader.instance()->metaObject()->className(), std::string("velmaris::qt::QtRenderingPlugins"));
}

TEST_F(DesignerPluginTest, CollectionListsTheFiveWidgetsInOrder)
{
    QDesignerCustomWidgetCollectionInterface* plugins = collection();
    ASSERT_NE(plugins, nullptr);
    const QList<QDesignerCustomWidgetInterface*> widgets = plugins->customWidgets();
    // Has to be fatal: the loop indexes both lists with the same i.
    ASSERT_EQ(static_cast<std::size_t>(widgets.size()), expectedWidgets.size());
    for (std::size_t i = 0; i < expectedWidgets.size(); ++i) {
        const WidgetEntry& e = expectedWidgets[i];
        QDesignerCustomWidgetInterface* w = widgets[static_cast<int>(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(w->name().toStdString(), e.name);
        EXPECT_EQ(w->group().toStdString(), "velmaris.qt");
        EXPECT_EQ(w->toolTip().toStdString(), e.toolTip);
        EXPECT_EQ(w->whatsThis().toStdString(), e.whatsThis);
        EXPECT_EQ(w->includeFile().toStdString(), e.header);
        EXPECT_TRUE(w->icon().isNull());
        EXPECT_EQ(w->isContainer(), e.container);
        EXPECT_TRUE(w->codeTemplate().isEmpty());

        // Turns "velmaris::qt::QtView" into "velmaris.qt.QtView". Each pass removes one "::", so
        // the loop ends once none is left.
        std::string objectName = e.name;
        for (std::size_t at; (at = objectName.find("::")) != std::string::npos;)
            objectName.replace(at, 2, ".");
        const std::string dom = std::string("<widget class=\"") + e.name + "\" name=\"" + objectName + "\">\n" +
                                " <property name=\"geometry\">\n"
                                "  <rect>\n"
                                "   <x>0</x>\n"
                                "   <y>0</y>\n"
                                "   <width>100</width>\n"
                                "   <height>100</height>\n"
                                "  </rect>\n"
                                " </property>\n"
                                " <property name=\"toolTip\" >\n"
                                "  <string>" +
                                e.formToolTip +
                                "</string>\n"
                                " </property>\n"
                                " <property name=\"whatsThis\" >\n"
                                "  <string>" +
                                e.formWhatsThis +
                                "</string>\n"
                                " </property>\n"
                                "</widget>\n";
        // Compared character by character, so spaces and line ends in the XML count too, including
        // the space before the closing bracket of the toolTip and whatsThis properties.
        EXPECT_EQ(w->domXml().toStdString(), dom);

        // Needs a collection that nothing in this process has initialized yet.
        EXPECT_FALSE(w->isInitialized());
        w->initialize(nullptr);
        // The second call checks that initializing twice is harmless and leaves the plug-in
        // initialized.
        w->initialize(nullptr);
        EXPECT_TRUE(w->isInitialized());
    }
}

TEST_F(DesignerPluginTest, EachPluginCreatesItsWidgetUnderTheParent)
{
    // Owns the widgets made in the loop and deletes them at the end of the test.
    QWidget parent;
    for (QDesignerCustomWidgetInterface* w : collection()->customWidgets()) {
        SCOPED_TRACE(w->name().toStdString());
        QWidget* made = w->createWidget(&parent);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->metaObject()->className(), w->name().toStdString());
        EXPECT_EQ(made->parentWidget(), &parent);
    }
}

TEST_F(DesignerPluginTest, ADeletedCollectionIsMadeAgain)
{
    QObject* first = loader.instance();
    EXPECT_EQ(loader.instance(), first);
    // QPluginLoader notices that its root object is gone, so the next instance() call makes a new
    // one instead of returning a dangling pointer.
    delete first;
    QObject* second = loader.instance();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(collection(), nullptr);
    EXPECT_EQ(collection()->customWidgets().size(), 5);
}

TEST(DesignerFormLoader, FindsTheWidgetsInThePluginFolder)
{
    velmaris::testing::qtApplication();
    QUiLoader uiLoader;
    // Drops the default search folders, so the widgets can only come from the folder added next.
    uiLoader.clearPluginPaths();
    uiLoader.addPluginPath(QFileInfo(QStringLiteral(VELMARIS_DESIGNER_PLUGIN)).absolutePath());
    const QStringList available = uiLoader.availableWidgets();
    QWidget parent;
    for (const WidgetEntry& e : expectedWidgets) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(available.contains(QString::fromLatin1(e.name)));
        // QUiLoader gives the widget the name passed here, not the dotted name from domXml.
        QWidget* made = uiLoader.createWidget(QString::fromLatin1(e.name), &parent, QStringLiteral("made"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->metaObject()->className(), std::string(e.name));
        EXPECT_EQ(made->objectName().toStdString(), "made");
    }
}

} // namespace
