/*
 * Shows materials built from small effects in the parameter editor and checks what its widgets
 * display, what editing them sends out and what comes back. Tests read the editor through its row
 * grid, its title label and its message boxes, since the widgets are found by position or type.
 * Events reach the editor in two steps: the event manager delivers them into the editor's queue,
 * and the next paint handles them, so an event is followed by a paint before the rows are checked.
 * Edits go the other way, as "ChangeMaterialParameter" when an event manager is set and straight
 * into the material's parameter when none is. Modal dialogs block the test that opens them, so
 * their answer is scheduled before the click.
 */
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QErrorMessage>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/fx/FXManager.h"
#include "qt/FXTestEffects.h"
#include "qt/QtFXMaterial.h"
#include "support/QtTestSupport.h"
#include "qt/QtView.h"
#include "support/EventRecorder.h"
#include "support/TempPath.h"

using velmaris::core::event::Event;
using velmaris::core::event::EventListener;
using velmaris::core::event::EventManager;
using velmaris::engine::fx::FXManager;
using velmaris::engine::fx::FXMaterial;
using velmaris::engine::fx::FXMaterialParameter;
using velmaris::qt::QtFXMaterial;
using velmaris::qt::QtView;
using velmaris::testing::EventRecorder;
using velmaris::testing::processEventsUntil;
using velmaris::testing::tempPath;
namespace fxt = velmaris::testing::fx;

namespace {

// Exposes the protected look-up of the host's rendering view.
class InspectableEditor : public QtFXMaterial {
public:
    using QtFXMaterial::QtFXMaterial;
    using QtFXMaterial::getVelmarisQtView;
};

// Base fixture for tests that hand materials to the editor directly. It owns the FX manager and
// the effect files behind the materials, and its static helpers turn grid positions into widgets.
class FXMaterialEditorTest : public ::testing::Test {
protected:
    // The application has to exist before a test constructs its first widget. The manager is new
    // for each test, so material ids may repeat between tests.
    void SetUp() override
    {
        velmaris::testing::qtApplication();
        manager = boost::make_shared<FXManager>();
    }

    // The effect files stay on disk until the test is over, because a reload in the middle of a
    // test needs them.
    void TearDown() override
    {
        for (const std::string& path : effectFiles)
            std::remove(path.c_str());
    }

    // Registers a material under the id, backed by a file named after the effect: "rows" with
    // effect "rowsEffect" uses rowsEffect.fx. Two materials whose effects share an id would share
    // that file, so tests give each effect its own id. The path is recorded before the material is
    // made, so the file is removed even if creation fails.
    boost::shared_ptr<FXMaterial> material(const std::string& id, const fxt::Effect& effect)
    {
        effectFiles.push_back(tempPath(effect.id + ".fx"));
        return fxt::addMaterial(*manager, id, effect, effectFiles.back());
    }

    // The rows live in the layout of the scroll area's content widget. Row 0 holds the technique,
    // and parameter n, counted from 1 in the effect's order, has row n; column 0 is the label and
    // column 1 the widget.
    static QGridLayout* grid(QtFXMaterial& editor)
    {
        return qobject_cast<QGridLayout*>(editor.findChild<QScrollArea*>()->widget()->layout());
    }
    // Null for an empty position, which is how tests recognise a parameter that got no row.
    static QWidget* cell(QtFXMaterial& editor, int row, int column)
    {
        QLayoutItem* item = grid(editor)->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    }
    // Relies on the title being the first label the search meets, ahead of the labels in the rows.
    static std::string title(QtFXMaterial& editor) { return editor.findChild<QLabel*>()->text().toStdString(); }
    // The editor tags each row's widget with its kind as a dynamic property; a widget without the
    // tag gives an empty string.
    static QString kind(QWidget* widget) { return widget->property("FXWidgetType").toString(); }
    // Texts of the message boxes the editor shows now.
    static std::vector<std::string> messages(QtFXMaterial& editor)
    {
        std::vector<std::string> out;
        // A box may exist without being on screen, so hidden ones are left out. The order is that
        // of the editor's children, which lets tests compare several messages at once.
        for (QErrorMessage* box : editor.findChildren<QErrorMessage*>())
            if (box->isVisible())
                out.push_back(box->findChild<QTextEdit*>()->toPlainText().toStdString());
        return out;
    }
    static void closeMessages(QtFXMaterial& editor)
    {
        // QErrorMessage makes done() protected, while QDialog declares it public and virtual. The
        // cast gets past the access check and still runs the override.
        for (QErrorMessage* box : editor.findChildren<QErrorMessage*>())
            static_cast<QDialog*>(box)->done(0);
        // Deferred deletions normally wait for the event loop, which these tests don't run here.
        // Sending them explicitly lets a test check straight afterwards that the boxes are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Paints the editor now, which handles its queued events.
    static void paint(QtFXMaterial& editor) { editor.grab(); }

    // The manager that material() registers in. A test may replace it to stand for another scene's
    // engine; later calls then fill the new one.
    boost::shared_ptr<FXManager> manager;
    std::vector<std::string> effectFiles;
};

// Acts on the next modal dialog of the type once it runs.
template <typename Dialog>
void answerNextDialog(std::function<void(Dialog*)> act)
{
    // A modal dialog runs its own event loop inside the click that opens it, so nothing after the
    // click executes until it closes. The timer fires within that loop, which is why this has to
    // be called before the click. Whatever the callback captured by reference must live until the
    // dialog is answered.
    QTimer* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // No modal window yet, or one of another type, fails the cast, and the timer simply tries
        // again 5 ms later.
        if (Dialog* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopped before the callback runs, so that events processed inside the callback can't
            // answer the same dialog twice. The timer is in the middle of its own signal here,
            // hence deleteLater instead of delete.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Types the file's whole path into the dialog's name field, as a person may:
// selectFile leaves the field alone while it has the focus, which the dialog
// may or may not have been given yet.
void chooseFile(QFileDialog* dialog, const std::string& path)
{
    // The object name belongs to Qt's own widget-based file dialog. If the field is missing, the
    // assertion records a failure but leaves only this helper, not the test that called it.
    QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
}

// The engine's side of "ChangeMaterialParameter": applies the value and
// answers "MaterialParameterUpdated" at once, on the raising thread.
class ImmediateEngine : public EventListener {
public:
    // Registers a raw pointer to itself, so the destructor has to take it out again before the
    // object goes.
    ImmediateEngine(boost::shared_ptr<EventManager> events, boost::shared_ptr<FXManager> manager)
        : events(events), manager(manager)
    {
        events->registerEventListener(this, "ChangeMaterialParameter");
    }
    ~ImmediateEngine() override { events->removeEventListener(this); }

    void handleEvent(Event event) override
    {
        // Arguments are counted from 1: for "mat, fine, 0.7" they are the material "mat", the
        // parameter "fine" and the value "0.7".
        const std::string materialID = event.getEventData().getArg(1);
        const std::string name = event.getEventData().getArg(2);
        // A change for an unknown material or parameter is dropped without an answer and isn't
        // counted.
        const boost::shared_ptr<FXMaterial> material = manager->getFXMaterial(materialID);
        if (!material || !material->getParameterByName(name))
            return;
        ++answers;
        // The value is stored before the answer is raised, because the editor refreshes its row
        // from the material and not from the event's text.
        material->getParameterByName(name)->setParameterValue(event.getEventData().getArg(3));
        events->triggerEvent("MaterialParameterUpdated", materialID + ", " + name);
    }

    // Number of changes applied so far. Tests compare it before and after a step to see that a
    // refresh doesn't keep causing new changes.
    std::atomic<int> answers{0};

private:
    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<FXManager> manager;
};

// Throws if the parameter has no value or its first one isn't a float, so a wrong type fails the
// test instead of passing as some number.
float firstFloat(const boost::shared_ptr<FXMaterialParameter>& parameter)
{
    return boost::any_cast<float>(parameter->getParameterValues().at(0));
}

// Writes a plain green picture. The format is given explicitly, so it doesn't depend on the path's
// extension.
void writeImage(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Setting a null material must be accepted and leave the empty state as it was.
TEST_F(FXMaterialEditorTest, StartsWithoutMaterial)
{
    QtFXMaterial editor;
    EXPECT_EQ(title(editor), "No Material Selected");
    EXPECT_EQ(grid(editor)->count(), 0);
    editor.setFXMaterial(boost::shared_ptr<FXMaterial>());
    EXPECT_EQ(title(editor), "No Material Selected");
}

TEST_F(FXMaterialEditorTest, RowsFollowAnnotationsAndType)
{
    using fxt::Annotation;
    // A parameter's position decides its grid row even when an earlier one is skipped: "plain"
    // leaves row 2 empty and "defaulted" still lands in row 3. The mixed spellings "Slider",
    // "slider" and "COLOR" check that the kind is matched without regard to case. "diffuseMap" has
    // no annotation at all and gets its row from its type.
    fxt::Effect effect{"rowsEffect", {"main"}, {
        {"ranged", "float", {{"UIWidget", std::string("Slider")}, {"UIMin", -1.0f}, {"UIMax", 1.0f}, {"UIStep", 0.01f}}, {0.25f}},
        {"plain", "float", {}, {0.5f}},                                                   // no "UIWidget": no row
        {"defaulted", "float", {{"UIWidget", std::string("slider")}, {"UIName", std::string("Amount")}}, {0.5f}},
        {"diffuseMap", "texture", {}, {std::string("wood.png")}},
        {"hiddenMap", "texture", {{"UIWidget", std::string("none")}}, {std::string("x.png")}},
        {"tint", "float3", {{"UIWidget", std::string("COLOR")}}, {1.0f, 0.5f, 0.0f}},
        {"glow", "float4", {{"UIWidget", std::string("Color")}}, {0.0f, 0.0f, 1.0f, 0.5f}},
        {"named", "float", {{"UIWidget", std::string("texture")}}, {1.0f}},              // not a widget kind
        {"odd", "float", {{"UIWidget", 2.0f}}, {1.0f}},                                   // "UIWidget" not text
    }};
    QtFXMaterial editor;
    editor.setFXMaterial(material("rows", effect));
    EXPECT_EQ(title(editor), "rows");

    struct Row {
        int row;
        const char* label; // empty: no row
        const char* kind;
    };
    const std::vector<Row> rows = {
        {1, "ranged", "SliderWidget"}, {2, "", ""},     {3, "Amount", "SliderWidget"}, {4, "diffuseMap", "TextureWidget"},
        {5, "", ""},                   {6, "tint", "ColorWidget"}, {7, "glow", "ColorWidget"}, {8, "", ""},
        {9, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        QWidget* label = cell(editor, r.row, 0);
        QWidget* widget = cell(editor, r.row, 1);
        // Both columns must be empty for a skipped parameter; a label left without a widget would
        // be an error too.
        if (*r.label == '\0') {
            EXPECT_EQ(label, nullptr);
            EXPECT_EQ(widget, nullptr);
            continue;
        }
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(label)->text(), r.label);
        EXPECT_EQ(kind(widget), r.kind);
    }

    // Sliders count in steps, so a position is the value divided by "UIStep". For "ranged" that is
    // -1 / 0.01 = -100, 1 / 0.01 = 100 and 0.25 / 0.01 = 25. "defaulted" names no range or step
    // and gets 0 to 1 in steps of 0.1, hence 0, 10 and 5.
    struct SliderCase {
        int row;
        int min, max, value;
    };
    for (const SliderCase& s : std::vector<SliderCase>{{1, -100, 100, 25}, {3, 0, 10, 5}}) {
        SCOPED_TRACE(s.row);
        QSlider* slider = qobject_cast<QSlider*>(cell(editor, s.row, 1));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->minimum(), s.min);
        EXPECT_EQ(slider->maximum(), s.max);
        EXPECT_EQ(slider->value(), s.value);
        EXPECT_EQ(slider->tickInterval(), 1);
    }

    QPushButton* tint = qobject_cast<QPushButton*>(cell(editor, 6, 1));
    ASSERT_NE(tint, nullptr);
    // Components from 0 to 1 are scaled to 255 and rounded: 0.5 becomes 127.5, then 128, which is
    // 80 in hexadecimal.
    EXPECT_EQ(tint->text(), "#ff8000");
    EXPECT_EQ(tint->styleSheet(), "background-color: #ff8000");
    EXPECT_EQ(tint->property("FXParameterName").toString(), "tint");
    // The fourth component of "glow", 0.5, is alpha and doesn't appear in the button's text.
    EXPECT_EQ(qobject_cast<QPushButton*>(cell(editor, 7, 1))->text(), "#0000ff");

    QWidget* texture = cell(editor, 4, 1);
    EXPECT_EQ(texture->property("FXParameterName").toString(), "diffuseMap");
    QLabel* preview = texture->findChild<QLabel*>("ImageLabel");
    ASSERT_NE(preview, nullptr);
    // The row is complete even when there is no picture to show: the label is there with an empty
    // pixmap, and the browse button still works on the parameter.
    EXPECT_TRUE(preview->pixmap(Qt::ReturnByValue).isNull());
    QPushButton* browse = texture->findChild<QPushButton*>();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "...");
    EXPECT_EQ(browse->property("FXParameterName").toString(), "diffuseMap");

    // Parameters skipped for a missing or unusable "UIWidget" are passed over silently.
    EXPECT_TRUE(messages(editor).empty());
}

TEST_F(FXMaterialEditorTest, TechniquesShowTheMaterialsChoice)
{
    const auto shown = material("techniques", fxt::Effect{"twoTechniques", {"t0", "t1"}, {}});
    // Chosen before the editor sees the material. The box has to start on "t1", and the check on
    // getTechnique() below shows that filling the box didn't write technique 0 back.
    shown->setTechnique(1);
    QtFXMaterial editor;
    editor.setFXMaterial(shown);
    QComboBox* box = qobject_cast<QComboBox*>(cell(editor, 0, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(cell(editor, 0, 0))->text(), "Technique");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "t0");
    EXPECT_EQ(box->currentText(), "t1");
    EXPECT_EQ(shown->getTechnique(), 1u);

    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is raised by hand.
    emit box->activated(0); // the user's choice
    EXPECT_EQ(shown->getTechnique(), 0u);
}

TEST_F(FXMaterialEditorTest, AnotherMaterialReplacesEveryRow)
{
    const fxt::Effect effect{"replaceEffect", {"a", "b"}, {{"amount", "float", {{"UIWidget", std::string("slider")}}, {0.5f}}}};
    QtFXMaterial editor;
    editor.setFXMaterial(material("first", effect));
    // QPointer turns null when its widget is deleted, which tells a deleted row from one that is
    // merely hidden or taken out of the layout.
    QPointer<QWidget> oldSlider = cell(editor, 1, 1);
    QPointer<QWidget> oldBox = cell(editor, 0, 1);
    ASSERT_TRUE(oldSlider && oldBox);

    editor.setFXMaterial(boost::shared_ptr<FXMaterial>()); // keeps the rows
    EXPECT_EQ(cell(editor, 1, 1), oldSlider.data());

    editor.setFXMaterial(material("second", fxt::Effect{"emptyEffect", {"only"}, {}}));
    // No event loop has run since the switch, so the old widgets must have been deleted at once
    // and not by deleteLater.
    EXPECT_TRUE(oldSlider.isNull());
    EXPECT_TRUE(oldBox.isNull());
    EXPECT_EQ(title(editor), "second");
    EXPECT_EQ(grid(editor)->count(), 2); // the technique label and box
}

TEST_F(FXMaterialEditorTest, ValuesThatCannotBeShownAsDescribedStillGiveARow)
{
    // Each parameter's values are set after creation, so they may be of any
    // kind the engine holds.
    struct Case {
        // Used as the parameter's name and, with a prefix, as the ids of its material and effect,
        // so it must be unique among the cases.
        const char* name;
        const char* widget;
        std::vector<fxt::Annotation> annotations;
        std::vector<boost::any> values;
        std::string shown;   // button text, or slider "min max value"
        std::string message; // empty: none
    };
    // Missing colour components count as 0, so one value of 1 gives pure red and no value gives
    // black. A step of 0 or a range that is text falls back to the default: "zeroStep" uses 0.1
    // and gets 2 / 0.1 = 20 and 0.5 / 0.1 = 5. In "hugeRange" 1e30 / 1e-30 is far beyond an int,
    // and so is the value 1 / 1e-30, so both stop at 2147483647.
    const std::vector<Case> cases = {
        {"oneValue", "color", {}, {1.0f}, "#ff0000", ""},
        {"twoValues", "color", {}, {0.0f, 1.0f}, "#00ff00", ""},
        {"noValue", "color", {}, {}, "#000000", ""},
        {"textColor", "color", {}, {1.0f, std::string("red"), 0.0f}, "#000000",
         "Error reading color from parameter: textColor"},
        {"zeroStep", "slider", {{"UIStep", 0.0f}, {"UIMax", 2.0f}}, {0.5f}, "0 20 5", ""},
        {"textValue", "slider", {}, {std::string("half")}, "0 10 0", ""},
        {"textRange", "slider", {{"UIMin", std::string("low")}, {"UIMax", 3.0f}}, {1.0f}, "0 30 10", ""},
        {"hugeRange", "slider", {{"UIStep", 1e-30f}, {"UIMax", 1e30f}}, {1.0f}, "0 2147483647 2147483647", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fxt::Annotation> annotations = c.annotations;
        annotations.push_back({"UIWidget", std::string(c.widget)});
        // The effect is created with an ordinary 0 and the odd values are put in afterwards, so
        // the effect file itself stays valid. The declared type is float even for the colours,
        // since the annotation picks the widget.
        const auto shown = material(std::string("m_") + c.name,
                                    fxt::Effect{std::string("e_") + c.name, {"t"}, {{c.name, "float", annotations, {0.0f}}}});
        shown->getParameterByName(c.name)->setParameterValue(c.values);
        QtFXMaterial editor;
        editor.setFXMaterial(shown);
        QWidget* widget = cell(editor, 1, 1);
        ASSERT_NE(widget, nullptr);
        // The text in "shown" is read according to the widget that was built: three numbers for a
        // slider, otherwise the button's colour.
        if (QSlider* slider = qobject_cast<QSlider*>(widget)) {
            EXPECT_EQ(std::to_string(slider->minimum()) + " " + std::to_string(slider->maximum()) + " " +
                          std::to_string(slider->value()),
                      c.shown);
        } else {
            EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text().toStdString(), c.shown);
        }
        // Comparing the whole list also catches a message where none is expected, as for the
        // slider with a text value, which just stands at 0.
        EXPECT_EQ(messages(editor), c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message});
    }
}

TEST_F(FXMaterialEditorTest, ATextureWhoseValueIsNotTextIsReported)
{
    const auto shown = material("badTexture", fxt::Effect{"badTextureEffect", {"t"}, {{"map", "texture", {}, {std::string("a.png")}}}});
    // The float replaces the file name only after creation. The row must still appear next to the
    // report, so the user can choose a proper file.
    shown->getParameterByName("map")->setParameterValue(std::vector<boost::any>{boost::any(3.0f)});
    QtFXMaterial editor;
    editor.setFXMaterial(shown);
    ASSERT_NE(cell(editor, 1, 1), nullptr);
    EXPECT_EQ(messages(editor), std::vector<std::string>{"Error reading fileName from parameter: map"});
}

TEST_F(FXMaterialEditorTest, EachMessageBoxIsFreedOnceClosed)
{
    const auto shown = material("messages", fxt::Effect{"messagesEffect", {"t"}, {
        {"a", "float3", {{"UIWidget", std::string("color")}}, {1.0f, 1.0f, 1.0f}},
        {"b", "float3", {{"UIWidget", std::string("color")}}, {1.0f, 1.0f, 1.0f}}}});
    for (const char* name : {"a", "b"})
        shown->getParameterByName(name)->setParameterValue(std::vector<boost::any>{boost::any(std::string("x"))});
    QtFXMaterial editor;
    editor.setFXMaterial(shown);
    // Each unreadable parameter gets its own box, in row order; the second message neither
    // replaces the first nor waits for it to be closed.
    EXPECT_EQ(messages(editor), (std::vector<std::string>{"Error reading color from parameter: a",
                                                          "Error reading color from parameter: b"}));
    closeMessages(editor);
    EXPECT_TRUE(editor.findChildren<QErrorMessage*>().empty());
}

// Adds an event manager and two materials. Tests address the rows of "mat" by number: 1 "gloss", 2
// "fine", 3 "tint", 4 "map"; "plain" has no row.
class FXMaterialEventsTest : public FXMaterialEditorTest {
protected:
    void SetUp() override
    {
        FXMaterialEditorTest::SetUp();
        events = boost::make_shared<EventManager>(false);
        // "gloss" runs from 0 to 5 in steps of 0.5, so its slider has positions 0 to 10 and starts
        // at 1 / 0.5 = 2. "fine" uses the default step of 0.1 and also starts at 2.
        shown = material("mat", fxt::Effect{"matEffect", {"t0", "t1"}, {
            {"gloss", "float", {{"UIWidget", std::string("slider")}, {"UIStep", 0.5f}, {"UIMax", 5.0f}}, {1.0f}},
            {"fine", "float", {{"UIWidget", std::string("slider")}}, {0.2f}},
            {"tint", "float4", {{"UIWidget", std::string("color")}}, {1.0f, 1.0f, 1.0f, 1.0f}},
            {"map", "texture", {}, {std::string("none.png")}},
            {"plain", "float", {}, {0.0f}}}});
        // Has no parameters, so showing it removes every slider, button and preview of "mat".
        other = material("other", fxt::Effect{"otherEffect", {"t"}, {}});
    }

    // An editor showing "mat" through "MaterialSelected".
    void showThroughEvent(QtFXMaterial& editor)
    {
        // The FX manager comes first because a selection handled without one is dropped. Waiting
        // for delivery matters when the event manager has its own thread: painting earlier could
        // find the queue still empty.
        editor.setFXManager(manager);
        editor.setEventManager(events);
        events->triggerEvent("MaterialSelected", "mat");
        events->waitUntilDelivered();
        paint(editor);
        ASSERT_EQ(title(editor), "mat");
    }
    // Null when the row is empty or holds another kind of widget.
    QSlider* slider(QtFXMaterial& editor, int row) { return qobject_cast<QSlider*>(cell(editor, row, 1)); }

    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<FXMaterial> shown;
    boost::shared_ptr<FXMaterial> other;
};

TEST_F(FXMaterialEventsTest, MaterialSelectedShowsOnlyMaterialsTheManagerHolds)
{
    QtFXMaterial editor;
    editor.setEventManager(events);
    // Painting handles and discards this event. It isn't kept for later, so setting the manager
    // afterwards doesn't bring the selection back.
    events->triggerEvent("MaterialSelected", "mat"); // no FX manager yet: dropped
    paint(editor);
    EXPECT_EQ(title(editor), "No Material Selected");

    showThroughEvent(editor);
    events->triggerEvent("MaterialSelected", "unknown");
    paint(editor);
    EXPECT_EQ(title(editor), "mat");
    // An unknown id must leave the rows as well as the title untouched.
    EXPECT_NE(slider(editor, 1), nullptr);

    events->triggerEvent("MaterialSelected", "other");
    paint(editor);
    EXPECT_EQ(title(editor), "other");
}

TEST_F(FXMaterialEventsTest, MaterialParameterUpdatedRefreshesItsRow)
{
    const std::string image = tempPath("preview.png");
    writeImage(image, 64, 64);
    QtFXMaterial editor;
    showThroughEvent(editor);

    // Setting a parameter directly raises no event, so the rows show the old values until an
    // update names them.
    shown->getParameterByName("gloss")->setParameterValue("2");
    shown->getParameterByName("tint")->setParameterValue("0 1 0 1");
    shown->getParameterByName("map")->setParameterValue(image);
    shown->getParameterByName("fine")->setParameterValue("0.9");
    // Another material's and a row-less parameter's updates change nothing.
    events->triggerEvent("MaterialParameterUpdated", "other, fine");
    // "plain" exists in the material but has no row, and "missing" doesn't exist at all; neither
    // may disturb the editor.
    events->triggerEvent("MaterialParameterUpdated", "mat, plain");
    events->triggerEvent("MaterialParameterUpdated", "mat, missing");
    paint(editor);
    // "fine" already holds 0.9. Had the update for "other" been taken for this material's, the
    // slider would stand at 9 and not 2.
    EXPECT_EQ(slider(editor, 2)->value(), 2);

    for (const char* name : {"gloss", "tint", "map"})
        events->triggerEvent("MaterialParameterUpdated", std::string("mat, ") + name);
    paint(editor);
    // 2 divided by the step of 0.5.
    EXPECT_EQ(slider(editor, 1)->value(), 4);
    QPushButton* tint = qobject_cast<QPushButton*>(cell(editor, 3, 1));
    EXPECT_EQ(tint->text(), "#00ff00");
    EXPECT_EQ(tint->styleSheet(), "background-color: #00ff00");
    const QPixmap preview = cell(editor, 4, 1)->findChild<QLabel*>("ImageLabel")->pixmap(Qt::ReturnByValue);
    // The square picture is stretched to the preview's fixed size without keeping its proportions.
    EXPECT_EQ(preview.size(), QSize(40, 30));
    std::remove(image.c_str());
}

TEST_F(FXMaterialEventsTest, TexturePreviewLoadsOnlyBoundedRegularFiles)
{
    const std::string image = tempPath("small.png");
    writeImage(image, 8, 8);
    // Opening a FIFO for reading blocks until somebody writes to it, so a preview that opened it
    // like a normal file would hang the test here.
    const std::string fifo = tempPath("preview.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string garbage = tempPath("garbage.png");
    std::ofstream(garbage) << "not an image";
    const std::string unreadable = tempPath("unreadable.png");
    writeImage(unreadable, 8, 8);
    ::chmod(unreadable.c_str(), 0);
    // Root may read a file whatever its mode says, so the expectation is taken from what this
    // process can really do.
    const bool rootReads = ::access(unreadable.c_str(), R_OK) == 0;

    struct Case {
        std::string path;
        bool shown;
    };
    // The good picture comes first on purpose: the cases after it must also clear the preview
    // already shown. "/dev/zero" can be read but has no end, and the garbage file is a regular one
    // that doesn't decode.
    const std::vector<Case> cases = {
        {image, true},        {fifo, false},          {"/dev/zero", false}, {garbage, false},
        {tempPath("absent.png"), false}, {::testing::TempDir(), false}, {"", false},
        {unreadable, rootReads},
    };
    QtFXMaterial editor;
    showThroughEvent(editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        shown->getParameterByName("map")->setParameterValue(c.path);
        events->triggerEvent("MaterialParameterUpdated", "mat, map");
        paint(editor);
        const QPixmap preview = cell(editor, 4, 1)->findChild<QLabel*>("ImageLabel")->pixmap(Qt::ReturnByValue);
        EXPECT_EQ(!preview.isNull(), c.shown);
    }
    for (const std::string& path : {image, fifo, garbage, unreadable})
        std::remove(path.c_str());
}

TEST_F(FXMaterialEventsTest, EffectReloadedRebuildsTheRows)
{
    QtFXMaterial editor;
    showThroughEvent(editor);
    QPointer<QWidget> before = cell(editor, 1, 1);
    // The event carries an effect's id, not a material's. The reload of an effect that the shown
    // material doesn't use must keep the very same widgets.
    events->triggerEvent("EffectReloaded", "otherEffect");
    paint(editor);
    EXPECT_EQ(cell(editor, 1, 1), before.data());

    fxt::Effect changed{"matEffect", {"only"}, {{"sheen", "float3", {{"UIWidget", std::string("color")}}, {0.0f, 0.0f, 1.0f}}}};
    // The material has to hold the new parameters before the event is handled, since the rows are
    // rebuilt from it.
    fxt::reload(*manager, shown, changed);
    events->triggerEvent("EffectReloaded", "matEffect");
    paint(editor);
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(qobject_cast<QPushButton*>(cell(editor, 1, 1)), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(cell(editor, 1, 1))->text(), "#0000ff");
    EXPECT_EQ(qobject_cast<QComboBox*>(cell(editor, 0, 1))->itemText(0), "only");
}

TEST_F(FXMaterialEventsTest, EditsRaiseChangeMaterialParameter)
{
    EventRecorder changes(events, {"ChangeMaterialParameter"});
    const std::string chosenFile = tempPath("chosen.png");
    writeImage(chosenFile, 4, 4);
    QtFXMaterial editor;
    showThroughEvent(editor);

    // setValue emits the same valueChanged signal as a user's drag. The value sent is the position
    // times the step: 3 * 0.5 = 1.5, and 7 * 0.1 = 0.7 in the next line.
    slider(editor, 1)->setValue(3); // "UIStep" 0.5
    slider(editor, 2)->setValue(7); // the default step 0.1
    QPushButton* tint = qobject_cast<QPushButton*>(cell(editor, 3, 1));

    answerNextDialog<QColorDialog>([](QColorDialog* d) {
        EXPECT_TRUE(d->testOption(QColorDialog::ShowAlphaChannel));
        d->setCurrentColor(QColor(255, 0, 0, 255));
        d->accept();
    });
    tint->click();
    EXPECT_EQ(tint->text(), "#ff0000");
    EXPECT_EQ(tint->styleSheet(), "background-color: #ff0000");
    // The green of 128 gives 128 / 255 = 0.501961 in the event, with the opaque alpha as the
    // fourth number.
    answerNextDialog<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(255, 128, 0, 255));
        d->accept();
    });
    tint->click();
    // A cancelled dialog must neither raise an event nor change the button's colour.
    answerNextDialog<QColorDialog>([](QColorDialog* d) { d->reject(); });
    tint->click();
    EXPECT_EQ(tint->text(), "#ff8000");

    QPushButton* browse = cell(editor, 4, 1)->findChild<QPushButton*>();
    answerNextDialog<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Open Texture");
        chooseFile(d, chosenFile);
        // QFileDialog makes accept() protected, so it is called through QDialog and still reaches
        // the override.
        static_cast<QDialog*>(d)->accept();
    });
    browse->click();
    answerNextDialog<QFileDialog>([](QFileDialog* d) { d->reject(); });
    browse->click();

    // Five events for seven edits: the two cancelled dialogs add nothing. Comparing the whole list
    // also checks the order and that no edit is sent twice.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ChangeMaterialParameter", "mat, gloss, 1.5"},
        {"ChangeMaterialParameter", "mat, fine, 0.7"},
        {"ChangeMaterialParameter", "mat, tint, 1 0 0 1"},
        {"ChangeMaterialParameter", "mat, tint, 1 0.501961 0 1"},
        {"ChangeMaterialParameter", "mat, map, " + chosenFile},
    };
    EXPECT_EQ(changes.get(), expected);
    // The engine applies the values, not the editor.
    EXPECT_EQ(firstFloat(shown->getParameterByName("gloss")), 1.0f);
    std::remove(chosenFile.c_str());
}

TEST_F(FXMaterialEventsTest, RowsRebuiltWhileADialogIsOpenLeaveTheEditIntact)
{
    EventRecorder changes(events, {"ChangeMaterialParameter"});
    const std::string chosenFile = tempPath("during.png");
    writeImage(chosenFile, 4, 4);
    QtFXMaterial editor;
    showThroughEvent(editor);
    // While the dialog is open another material is shown: the button that
    // opened it is deleted.
    auto showOther = [&] {
        // Runs inside the dialog's event loop, so the paint rebuilds the rows while the click on
        // the button is still being handled. After the dialog returns, the editor can't use that
        // button any more.
        events->triggerEvent("MaterialSelected", "other");
        paint(editor);
        EXPECT_EQ(title(editor), "other");
    };

    QPointer<QPushButton> tint = qobject_cast<QPushButton*>(cell(editor, 3, 1));
    answerNextDialog<QColorDialog>([&](QColorDialog* d) {
        showOther();
        d->setCurrentColor(QColor(0, 0, 255));
        d->accept();
    });
    tint->click();
    // Shows that the button really was deleted during its own click; otherwise the test wouldn't
    // cover the case it is about.
    EXPECT_TRUE(tint.isNull());

    // "other" has no rows, so "mat" has to be shown again to get a browse button.
    events->triggerEvent("MaterialSelected", "mat");
    paint(editor);
    QPointer<QPushButton> browse = cell(editor, 4, 1)->findChild<QPushButton*>();
    answerNextDialog<QFileDialog>([&](QFileDialog* d) {
        showOther();
        chooseFile(d, chosenFile);
        static_cast<QDialog*>(d)->accept();
    });
    browse->click();
    EXPECT_TRUE(browse.isNull());

    // Both edits name "mat", the material the dialog was opened for, although "other" is on
    // display when it is accepted.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ChangeMaterialParameter", "mat, tint, 0 0 1 1"},
        {"ChangeMaterialParameter", "mat, map, " + chosenFile},
    };
    EXPECT_EQ(changes.get(), expected);
    std::remove(chosenFile.c_str());
}

TEST_F(FXMaterialEventsTest, WithoutEventManagerEditsSetTheEngineParameter)
{
    const std::string chosenFile = tempPath("direct.png");
    writeImage(chosenFile, 4, 4);
    QtFXMaterial editor;
    // Shown directly, since there is no event manager to select through. Edits then have no event
    // to travel by and must be in the parameter as soon as the widget call returns.
    editor.setFXMaterial(shown);

    slider(editor, 1)->setValue(3);
    EXPECT_EQ(firstFloat(shown->getParameterByName("gloss")), 1.5f);

    answerNextDialog<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(255, 0, 0, 255));
        d->accept();
    });
    qobject_cast<QPushButton*>(cell(editor, 3, 1))->click();
    const std::vector<boost::any> colour = shown->getParameterByName("tint")->getParameterValues();
    // The dialog's alpha is stored too, so a float4 keeps four components.
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_EQ(boost::any_cast<float>(colour[0]), 1.0f);
    EXPECT_EQ(boost::any_cast<float>(colour[1]), 0.0f);
    EXPECT_EQ(boost::any_cast<float>(colour[3]), 1.0f);

    answerNextDialog<QFileDialog>([&](QFileDialog* d) {
        chooseFile(d, chosenFile);
        static_cast<QDialog*>(d)->accept();
    });
    cell(editor, 4, 1)->findChild<QPushButton*>()->click();
    EXPECT_EQ(boost::any_cast<std::string>(shown->getParameterByName("map")->getParameterValues().at(0)), chosenFile);
    std::remove(chosenFile.c_str());
}

TEST_F(FXMaterialEventsTest, ASliderWhoseParameterIsGoneIsReported)
{
    QtFXMaterial editor;
    editor.setFXMaterial(shown);
    // Taken while the rows still match the effect; the slider outlives the parameter it was built
    // for.
    QSlider* gloss = slider(editor, 1);
    // The effect loses "gloss"; the rows are not rebuilt yet.
    fxt::reload(*manager, shown, fxt::Effect{"matEffect", {"t0"}, {}});
    // The editor looks the parameter up by name for the edit, finds nothing and reports it.
    gloss->setValue(4);
    EXPECT_EQ(messages(editor), std::vector<std::string>{"No Parameter found with name: gloss"});
    closeMessages(editor);
}

TEST_F(FXMaterialEventsTest, AnEngineAnsweringOnTheGuiThreadDoesNotDeadlock)
{
    ImmediateEngine engine(events, manager);
    QtFXMaterial editor;
    showThroughEvent(editor);

    // A user's move: raised, applied and answered at once; the answer's
    // refresh keeps the slider where the user left it (0.7 / 0.1 in float
    // is just below 7).
    slider(editor, 2)->setValue(7);
    paint(editor);
    EXPECT_EQ(slider(editor, 2)->value(), 7);
    EXPECT_FLOAT_EQ(firstFloat(shown->getParameterByName("fine")), 0.7f);

    // A refresh that moves a slider raises a change whose answer arrives
    // while the editor is still handling its queue.
    shown->getParameterByName("gloss")->setParameterValue("2.5");
    // Read after the user's move above, so only the changes caused by the refresh count below.
    const int before = engine.answers;
    events->triggerEvent("MaterialParameterUpdated", "mat, gloss");
    // 2.5 / 0.5 moves the slider from 2 to 5, which raises a change, and the engine answers during
    // this paint. The second paint handles that answer; the slider is already at 5, emits nothing,
    // and the exchange ends after one round.
    paint(editor);
    paint(editor);
    EXPECT_EQ(slider(editor, 1)->value(), 5);
    EXPECT_EQ(engine.answers, before + 1);
    EXPECT_FLOAT_EQ(firstFloat(shown->getParameterByName("gloss")), 2.5f);
}

TEST_F(FXMaterialEventsTest, ASwitchOfEventManagerLeavesTheOldOne)
{
    QtFXMaterial editor;
    showThroughEvent(editor);
    const auto second = boost::make_shared<EventManager>(false);
    editor.setEventManager(second);
    // The editor must have left the first manager, so this selection doesn't reach it even though
    // the material exists.
    events->triggerEvent("MaterialSelected", "other");
    paint(editor);
    EXPECT_EQ(title(editor), "mat");
    second->triggerEvent("MaterialSelected", "other");
    paint(editor);
    EXPECT_EQ(title(editor), "other");
}

TEST_F(FXMaterialEventsTest, EventsFromAnotherThreadWhilePainting)
{
    // Covers both ways of delivery: on the raising thread, and on a thread of the event manager's
    // own.
    for (bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread);
        events = boost::make_shared<EventManager>(ownThread);
        auto editor = std::make_unique<QtFXMaterial>();
        showThroughEvent(*editor);
        std::atomic<bool> done{false};
        std::thread raiser([&] {
            // Selections alternate between the two materials, so rows are rebuilt while updates
            // for "gloss" are on their way and its value is changing.
            for (int i = 0; i < 300; ++i) {
                events->triggerEvent("MaterialParameterUpdated", "mat, gloss");
                events->triggerEvent("MaterialSelected", i % 2 ? "mat" : "other");
                shown->getParameterByName("gloss")->setParameterValue(i % 2 ? "1" : "2");
            }
            // The last selection fixes the title expected below. Waiting before setting the flag
            // makes sure it has been delivered by then.
            events->triggerEvent("MaterialSelected", "mat");
            events->waitUntilDelivered();
            done = true;
        });
        while (!done) {
            paint(*editor);
            QCoreApplication::processEvents();
        }
        raiser.join();
        QCoreApplication::processEvents();
        // The flag may be set after the loop's last paint, so one more is needed to handle what
        // was queued in between.
        paint(*editor);
        EXPECT_EQ(title(*editor), "mat");
        // Destroyed while the manager may still be delivering.
        std::thread late([&] {
            for (int i = 0; i < 100; ++i)
                events->triggerEvent("MaterialParameterUpdated", "mat, gloss");
        });
        // Destruction has to end the editor's registration while the other thread goes on raising
        // events; the thread is joined only afterwards so that the two overlap.
        editor.reset();
        late.join();
    }
}

TEST_F(FXMaterialEventsTest, ReloadEffectAsksTheManager)
{
    // The manager raises "EffectReloaded" itself once it has read the file.
    manager->setEventManager(events);
    QtFXMaterial editor;
    showThroughEvent(editor);
    // Changes the effect's source only; the material keeps its old parameters until the button
    // asks the manager to read the file.
    fxt::rewrite(shown, fxt::Effect{"matEffect", {"t0"}, {{"late", "float", {{"UIWidget", std::string("slider")}}, {0.3f}}}});
    editor.findChild<QPushButton*>()->click(); // "Reload Effect"
    paint(editor);
    ASSERT_NE(slider(editor, 1), nullptr);
    EXPECT_EQ(slider(editor, 1)->property("FXParameterName").toString(), "late");
    // 0.3 divided by the default step of 0.1.
    EXPECT_EQ(slider(editor, 1)->value(), 3);
}

TEST_F(FXMaterialEventsTest, EditEffectShowsTheSourceInAFloatingDock)
{
    // Declared outside the block so that it can be checked after the editor is gone.
    QPointer<QDockWidget> dock;
    {
        QtFXMaterial editor;
        editor.setFXMaterial(shown);
        editor.findChildren<QPushButton*>().at(1)->click(); // "Edit effect..."
        // The dock has no parent, so it isn't among the editor's children and has to be looked for
        // in the application's top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (QDockWidget* d = qobject_cast<QDockWidget*>(top))
                dock = d;
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->isFloating());
        EXPECT_EQ(dock->geometry(), QRect(100, 100, 800, 900));
        QTextEdit* text = qobject_cast<QTextEdit*>(dock->widget());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText().toStdString(), shown->getFXEffect()->getEffectCode());
        EXPECT_EQ(text->lineWrapMode(), QTextEdit::NoWrap);
    }
    EXPECT_TRUE(dock.isNull()); // a dock without parent goes with the editor
}

TEST_F(FXMaterialEditorTest, FindsTheHostsRenderingView)
{
    // The window itself is not searched: the view sits below it.
    QWidget window;
    // The view and the editor sit in different branches: "side" holds the view and "middle" the
    // editor, both under "top". The search therefore has to climb from the editor and then go down
    // again. Every widget here has a parent, so the window deletes them.
    QWidget* top = new QWidget(&window);
    QWidget* middle = new QWidget(top);
    QWidget* side = new QWidget(top);
    InspectableEditor* editor = new InspectableEditor(middle);
    EXPECT_EQ(editor->getVelmarisQtView(), nullptr);

    // The type alone isn't enough: a view under another name must not be taken for the host's.
    QtView* other = new QtView(side);
    other->setObjectName("SomeOtherView");
    EXPECT_EQ(editor->getVelmarisQtView(), nullptr);
    QtView* view = new QtView(side);
    view->setObjectName("Velmaris_Rendering_QtView");
    EXPECT_EQ(editor->getVelmarisQtView(), view);
}

} // namespace

TEST_F(FXMaterialEventsTest, ANewManagerDropsTheMaterialShownAndTheEventsQueued)
{
    EventRecorder changes(events, {"ChangeMaterialParameter"});
    QtFXMaterial editor;
    showThroughEvent(editor);
    QPointer<QSlider> gloss = slider(editor, 1);
    ASSERT_FALSE(gloss.isNull());
    // Chosen in the old scene, not handled yet.
    events->triggerEvent("MaterialSelected", "other");
    // Delivered but not painted, so the selection still waits in the editor's queue when the
    // manager is changed.
    events->waitUntilDelivered();

    // The view attached to another scene: its engine holds that scene's
    // materials.
    const boost::shared_ptr<FXManager> previous = manager;
    // Replaces the fixture's member so that material() fills the new manager, while the local
    // pointer keeps the old one alive.
    manager = boost::make_shared<FXManager>();
    const boost::shared_ptr<FXMaterial> fresh = material("matB", fxt::Effect{"matBEffect", {"t"}, {
        {"level", "float", {{"UIWidget", std::string("slider")}}, {0.5f}}}});
    editor.setFXManager(manager);
    paint(editor);
    // Had the queued selection survived the change, this paint would have looked "other" up in the
    // new manager.
    EXPECT_EQ(title(editor), "No Material Selected");
    EXPECT_EQ(grid(editor)->count(), 0);
    EXPECT_TRUE(gloss.isNull());
    // Removing the rows must not look like an edit; a change sent now would name a material of the
    // old scene.
    EXPECT_TRUE(changes.get().empty());

    events->triggerEvent("MaterialSelected", "matB");
    events->waitUntilDelivered();
    paint(editor);
    EXPECT_EQ(title(editor), "matB");
    ASSERT_NE(slider(editor, 1), nullptr);
    slider(editor, 1)->setValue(7);
    // Exactly one event, for the new material, shows that the old rows' connections are gone; the
    // value is 7 * 0.1.
    ASSERT_EQ(changes.get().size(), 1u);
    EXPECT_EQ(changes.get()[0].second, "matB, level, 0.7");
}
