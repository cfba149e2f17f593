/*
 * Shows one effect material as a column of editors, one row per parameter, and turns what the user
 * does into changes of that material. Engine events may arrive on another thread, so they only
 * enter a queue under a mutex; the GUI thread drains it from a queued signal or a paint and then
 * selects, updates or rebuilds rows. In the other direction, slots find their parameter through a
 * property on the sending widget. They raise a change event when an event manager is set and
 * otherwise write into the parameter directly. Rows are deleted and rebuilt on each new material,
 * so no widget pointer may be kept across an event loop without a guard.
 */
#include "qt/QtFXMaterial.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

#include <boost/any.hpp>
#include <boost/thread/locks.hpp>

#include "core/event/EventData.h"
#include "core/event/EventType.h"
#include "core/io/RegularFile.h"
#include "engine/fx/FXAnnotation.h"
#include "engine/fx/FXEffect.h"
#include "qt/QtView.h"

namespace velmaris {
namespace qt {

using engine::fx::FXAnnotation;
using engine::fx::FXMaterialParameter;

namespace {

// The editors share one slot per kind, so each sender carries its parameter's name as a dynamic
// property. The second property tells updateParameterWidget which kind of widget it has in hand.
const char* const parameterNameProperty = "FXParameterName";
const char* const widgetTypeProperty = "FXWidgetType";

// A texture preview reads at most this much, and decodes images of at most
// this many pixels: the path comes from the effect or the user.
const std::size_t maxPreviewFileSize = std::size_t(64) << 20;
// As a 64-bit number, 8192 x 8192 is 67108864 pixels; the product it is compared with is also
// formed in 64 bits, so huge sizes in an image header cannot wrap around and pass.
const qint64 maxPreviewPixels = qint64(8192) * 8192;

const float defaultStep = 0.1f;

bool readFloat(const boost::any& value, float& out)
{
    // The pointer form of any_cast gives null on another type instead of throwing. The type must
    // match exactly: a stored double or int is not converted and counts as "not a float". out is
    // written on success only, which callers use to keep a default.
    const float* f = boost::any_cast<float>(&value);
    if (!f)
        return false;
    out = *f;
    return true;
}

bool readText(const boost::any& value, std::string& out)
{
    const std::string* s = boost::any_cast<std::string>(&value);
    if (!s)
        return false;
    out = *s;
    return true;
}

// Leaves out untouched when the annotation is absent, and also when its value is not text, so a
// caller can preset it or test the result.
bool annotationText(const boost::shared_ptr<FXMaterialParameter>& parameter, const std::string& name,
                    std::string& out)
{
    const boost::shared_ptr<FXAnnotation> annotation = parameter->getAnnotationByName(name);
    return annotation && readText(annotation->getFirstValue(), out);
}

float annotationFloat(const boost::shared_ptr<FXMaterialParameter>& parameter, const std::string& name,
                      float fallback)
{
    const boost::shared_ptr<FXAnnotation> annotation = parameter->getAnnotationByName(name);
    float value = fallback;
    if (annotation && readFloat(annotation->getFirstValue(), value))
        return value;
    return fallback;
}

// "UIStep", or the default where it is absent, not a float, zero or not
// finite: a slider position is a value divided by the step.
float sliderStep(const boost::shared_ptr<FXMaterialParameter>& parameter)
{
    const float step = annotationFloat(parameter, "UIStep", defaultStep);
    // With the default step of 0.1 a parameter from 0 to 1 becomes a slider from 0 to 10, and
    // position 7 stands for 0.7. Every conversion must take its step from here, or the position
    // and the value would drift apart.
    return (step == 0.0f || !std::isfinite(step)) ? defaultStep : step;
}

// A quotient of value and step as a slider position: truncated toward zero,
// except that a quotient within float rounding of a whole number is that
// number (0.7 / 0.1 is 6.9999995 in float; truncating it would move a
// slider at 7 to 6 when the engine echoes the value back). Kept in int range.
int toPosition(float quotient)
{
    if (std::isnan(quotient))
        return 0;
    const float nearest = std::round(quotient);
    // The tolerance grows with the quotient because float spacing does. For 7.5 the nearest whole
    // number is 8, the distance 0.5 is far above 0.000075, and the result is truncated to 7; -2.7
    // becomes -2. An infinite quotient gives NaN in the difference, fails the comparison and
    // reaches the bounds below.
    const float tolerance = 1e-5f * std::max(1.0f, std::fabs(quotient));
    const float whole = std::fabs(quotient - nearest) <= tolerance ? nearest : std::trunc(quotient);
    // INT_MAX turns into 2147483648 as a float, one more than an int holds. The comparison
    // therefore has to include equality, since casting that value would be undefined.
    if (whole >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (whole <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(whole);
}

std::string formatFloat(float value)
{
    std::ostringstream out;
    // The classic locale fixes the decimal point as a dot. Under a locale with a decimal comma,
    // 0.5 would become "0,5" and collide with the commas that separate the arguments in
    // raiseChange. The default precision of six digits also turns 7 x 0.1 into "0.7".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The colour of 3 or 4 float values (red, green, blue, and alpha with
// exactly 4). Fewer than three values leave the missing channels at 0; no
// values leave the colour invalid. False when a value is not a float (the
// colour is then invalid).
bool readColor(const std::vector<boost::any>& values, QColor& colour)
{
    colour = QColor();
    if (values.empty())
        return true;
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Four values use all four, anything else at most three: two values set red and green and
    // leave blue at 0, and six values use the first three. Alpha is taken from the values only
    // when there are exactly four.
    const std::size_t used = std::min<std::size_t>(values.size(), values.size() == 4 ? 4 : 3);
    for (std::size_t i = 0; i < used; ++i)
        if (!readFloat(values[i], channels[i]))
            return false;
    colour.setRgbF(channels[0], channels[1], channels[2], 1.0);
    if (values.size() == 4)
        colour.setAlphaF(channels[3]);
    return true;
}

// The name has the form #rrggbb, which serves both as the label and as the style sheet colour;
// alpha does not show in either.
void showColor(QWidget* button, const QColor& colour)
{
    if (QPushButton* push = qobject_cast<QPushButton*>(button))
        push->setText(colour.name());
    button->setStyleSheet(QStringLiteral("background-color: ") + colour.name());
}

// The image of a regular file of bounded size, or a null image. A FIFO or a
// device is never opened, since opening or reading it could block or never
// end.
QImage loadPreviewImage(const QString& fileName)
{
    std::string bytes, error;
    if (!core::io::readRegularFile(fileName.toStdString(), maxPreviewFileSize, bytes, error))
        return QImage();
    // fromRawData does not copy, so bytes has to outlive the array, the buffer and the reader; all
    // of them are locals here and bytes is declared first, so it is destroyed last. The file limit
    // of 64 MiB keeps the cast to int in range.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size comes from the image header, so an oversized picture is turned down before
    // reader.read() allocates memory for its pixels.
    if (size.isValid() && qint64(size.width()) * size.height() > maxPreviewPixels)
        return QImage();
    return reader.read();
}

} // namespace

QtFXMaterial::QtFXMaterial(QWidget* parent) : QWidget(parent)
{
    mainLayout = new QVBoxLayout;
    parameterGrid = new QGridLayout;
    parameterGrid->setSizeConstraint(QLayout::SetMinimumSize);

    titleLabel = new QLabel(tr("No Material Selected"), this);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    QPushButton* reloadButton = new QPushButton(tr("Reload Effect"), this);
    connect(reloadButton, &QPushButton::clicked, this, &QtFXMaterial::reloadEffect);
    QPushButton* editButton = new QPushButton(tr("Edit effect..."), this);
    connect(editButton, &QPushButton::clicked, this, &QtFXMaterial::editEffect);

    contentWidget = new QWidget;
    // The layout has to be on the content widget before the scroll area takes it, as QScrollArea
    // requires. Rows added to the grid later become children of the content widget, which the
    // scroll area owns.
    contentWidget->setLayout(parameterGrid);
    scrollArea = new QScrollArea;
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scrollArea->setWidget(contentWidget);

    mainLayout->addWidget(titleLabel);
    mainLayout->addWidget(reloadButton);
    mainLayout->addWidget(editButton);
    mainLayout->addWidget(scrollArea);
    setLayout(mainLayout);

    // An automatic connection: when handleEvent emits from another thread, Qt queues the call to
    // the GUI thread, where widgets may be touched. QOverload picks the update() without
    // arguments.
    connect(this, &QtFXMaterial::needsUpdate, this, QOverload<>::of(&QWidget::update));
    // Also drained without a paint, so a hidden editor does not pile events up.
    connect(this, &QtFXMaterial::needsUpdate, this, &QtFXMaterial::drainEvents, Qt::QueuedConnection);
}

QtFXMaterial::~QtFXMaterial()
{
    // First, so that no delivery runs into a half-destroyed editor.
    if (eventManager)
        eventManager->removeEventListener(this);
    eventManager.reset();
    fxMaterial.reset();
    fxManager.reset();
}

// The manager is given this object as a plain pointer, so the old one is told to forget it before
// the new one is stored. A null manager just detaches the editor; from then on the slots write
// into the parameters themselves.
void QtFXMaterial::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    if (eventManager)
        eventManager->removeEventListener(this);
    eventManager = manager;
    if (eventManager) {
        eventManager->registerEventListener(this, core::event::EventType("MaterialSelected"));
        eventManager->registerEventListener(this, core::event::EventType("MaterialParameterUpdated"));
        eventManager->registerEventListener(this, core::event::EventType("EffectReloaded"));
    }
}

void QtFXMaterial::setFXManager(boost::shared_ptr<engine::fx::FXManager> manager)
{
    fxManager = manager;
    // Given when the view is attached to a scene: the material shown, and
    // the selections and updates still queued, belong to the scene before.
    {
        boost::lock_guard<boost::mutex> lock(queueMutex);
        eventQueue.clear();
    }
    fxMaterial.reset();
    droppedMaterialID.clear();
    clearRows();
    titleLabel->setText(tr("No Material Selected"));
}

// Deletes the widgets at once, not later, so callers must not use a row's widget after this.
// techniqueBox and the widget map hold plain pointers to those widgets and are reset here for that
// reason. Deleting the widget of an item that has none is a harmless delete of null.
void QtFXMaterial::clearRows()
{
    while (parameterGrid->count() > 0) {
        QLayoutItem* item = parameterGrid->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The stretch below the previous material's rows would otherwise stay on
    // a row of the next one.
    for (int row = 0; row < parameterGrid->rowCount(); ++row)
        parameterGrid->setRowStretch(row, 0);
    techniqueBox = nullptr;
    parameterWidgets.clear();
}

// May run on the engine's thread, so it touches no widget. The lock ends before the signal goes
// out, because a slot run directly by the signal could need the same mutex.
void QtFXMaterial::handleEvent(core::event::Event event)
{
    {
        boost::lock_guard<boost::mutex> lock(queueMutex);
        eventQueue.push_back(event);
    }
    emit needsUpdate();
}

void QtFXMaterial::paintEvent(QPaintEvent* event)
{
    drainEvents();
    QWidget::paintEvent(event);
}

// Reached from the paint and from the queued signal, whichever comes first; the later call finds
// the queue empty and does nothing. Events are handled in the order they arrived. Those raised
// during the loop go into eventQueue, not into pending, and bring their own signal for the next
// round.
void QtFXMaterial::drainEvents()
{
    // Taken out under the lock and handled after it: handling rebuilds rows
    // and moves sliders, which may raise events that an engine answers on
    // this thread, straight back into handleEvent.
    std::deque<core::event::Event> pending;
    {
        boost::lock_guard<boost::mutex> lock(queueMutex);
        pending.swap(eventQueue);
    }
    if (!pending.empty())
        followDroppedMaterial();
    for (const core::event::Event& queued : pending)
        handleQueuedEvent(queued);
}

void QtFXMaterial::followDroppedMaterial()
{
    // The id of the material shown, or of the one that disappeared earlier. If "A" is shown and
    // the manager no longer holds it, the rows go and "A" is remembered; a later drain that finds
    // a new "A" shows it.
    const std::string id = fxMaterial ? fxMaterial->getID() : droppedMaterialID;
    if (id.empty() || !fxManager)
        return;
    const boost::shared_ptr<engine::fx::FXMaterial> held = fxManager->getFXMaterial(id);
    // Also true when both are null, that is, still waiting for the remembered id to return.
    // Pointers are compared, not ids, since a new scene can hold another object under the same id.
    if (held == fxMaterial)
        return;
    // The engine dropped it (another scene was attached): show the material
    // of that id it holds now, or nothing until it holds one again (the new
    // scene's materials arrive at the engine's next update).
    if (held) {
        setFXMaterial(held);
        return;
    }
    fxMaterial.reset();
    droppedMaterialID = id;
    clearRows();
    titleLabel->setText(tr("No Material Selected"));
}

// Argument 1 is the id of the material or effect and argument 2, for an update, the parameter
// name. Updates for a material other than the one shown are ignored, as its rows do not exist. A
// reload of the shown effect rebuilds everything, because techniques, parameters and annotations
// may have changed.
void QtFXMaterial::handleQueuedEvent(const core::event::Event& event)
{
    const core::event::EventType& type = event.getEventType();
    const core::event::EventData& data = event.getEventData();
    if (type == "MaterialSelected") {
        if (fxManager)
            setFXMaterial(fxManager->getFXMaterial(data.getArg(1)));
    } else if (type == "MaterialParameterUpdated") {
        if (fxMaterial && data.getArg(1) == fxMaterial->getID())
            updateParameterWidget(fxMaterial->getParameterByName(data.getArg(2)));
    } else if (type == "EffectReloaded") {
        if (fxMaterial && fxMaterial->getFXEffect() && data.getArg(1) == fxMaterial->getFXEffect()->getID())
            setFXMaterial(fxMaterial);
    }
}

// A null material leaves the present one on display, so selecting an unknown id changes nothing.
// Passing the material already shown is a plain rebuild of its rows.
void QtFXMaterial::setFXMaterial(boost::shared_ptr<engine::fx::FXMaterial> material)
{
    if (!material)
        return;
    fxMaterial = material;
    droppedMaterialID.clear();
    clearRows();

    techniqueBox = new QComboBox(this);
    const boost::shared_ptr<engine::fx::FXEffect> effect = fxMaterial->getFXEffect();
    if (effect)
        for (unsigned int i = 0; i < effect->getTechniqueCount(); ++i)
            techniqueBox->addItem(QString::fromStdString(effect->getTechniqueNameAt(i)));
    // The activated signal comes only from a choice by the user, so setting the current index
    // below does not call changeTechnique and write the technique back.
    connect(techniqueBox, QOverload<int>::of(&QComboBox::activated), this, &QtFXMaterial::changeTechnique);
    techniqueBox->setCurrentIndex(static_cast<int>(fxMaterial->getTechnique()));
    parameterGrid->addWidget(new QLabel(tr("Technique")), 0, 0);
    parameterGrid->addWidget(techniqueBox, 0, 1);

    titleLabel->setText(QString::fromStdString(fxMaterial->getID()));

    for (unsigned int i = 0; i < fxMaterial->getParameterCount(); ++i) {
        const ParameterPtr parameter = fxMaterial->getParameterAt(i);
        if (!parameter)
            continue;
        QWidget* widget = processParameter(parameter);
        if (widget) {
            // Row 0 holds the technique. A parameter keeps the row of its index even if an earlier
            // one has no widget; the skipped row stays empty and takes no height.
            const int row = static_cast<int>(i) + 1;
            parameterGrid->addWidget(createUINameWidget(parameter), row, 0);
            parameterGrid->addWidget(widget, row, 1);
        }
    }

    parameterGrid->setRowStretch(parameterGrid->count(), 1);
    parameterGrid->update();
    scrollArea->setWidgetResizable(true);
    scrollArea->update();
}

// Chooses the editor from the "UIWidget" annotation, compared in lower case, so "Slider" and
// "slider" are the same. A texture parameter gets its editor only when that annotation is missing
// or empty. Any other kind yields null, and the parameter has no row.
QWidget* QtFXMaterial::processParameter(ParameterPtr parameter)
{
    std::string kind;
    annotationText(parameter, "UIWidget", kind);
    // tolower is defined only for unsigned char values and EOF; a plain char may be negative for
    // bytes above 127, hence the cast.
    for (char& c : kind)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    QWidget* widget = nullptr;
    if (kind.empty() && parameter->getParameterType() == "texture")
        widget = createTextureWidget(parameter);
    else if (kind == "slider")
        widget = createSliderWidget(parameter);
    else if (kind == "color")
        widget = createColorWidget(parameter);
    // Stored even when null, so updateParameterWidget has to test the pointer as well as the
    // entry. The key is the parameter object, not its name.
    parameterWidgets[parameter] = widget;
    return widget;
}

QWidget* QtFXMaterial::createSliderWidget(ParameterPtr parameter)
{
    const float min = annotationFloat(parameter, "UIMin", 0.0f);
    const float max = annotationFloat(parameter, "UIMax", 1.0f);
    const float step = sliderStep(parameter);

    QSlider* slider = new QSlider(Qt::Horizontal);
    // The range must be set before the value, since QSlider clamps a value to the range it has at
    // that moment. With UIMin 0.5, UIMax 2 and step 0.1 the positions run from 5 to 20.
    slider->setMinimum(toPosition(min / step));
    slider->setMaximum(toPosition(max / step));
    slider->setTickInterval(1);
    slider->setProperty(parameterNameProperty, QString::fromStdString(parameter->getParameterName()));
    slider->setProperty(widgetTypeProperty, tr("SliderWidget"));

    const std::vector<boost::any> values = parameter->getParameterValues();
    float value = 0.0f;
    if (!values.empty() && readFloat(values.front(), value))
        slider->setValue(toPosition(value / step));

    // Connected after the initial setValue, so building the row does not report the material's own
    // value as a change by the user.
    connect(slider, &QSlider::valueChanged, this, &QtFXMaterial::setSliderParameter);
    return slider;
}

QWidget* QtFXMaterial::createColorWidget(ParameterPtr parameter)
{
    QColor colour;
    if (!readColor(parameter->getParameterValues(), colour))
        showError(tr("Error reading color from parameter: ") + QString::fromStdString(parameter->getParameterName()));

    QPushButton* button = new QPushButton;
    showColor(button, colour);
    button->setProperty(parameterNameProperty, QString::fromStdString(parameter->getParameterName()));
    button->setProperty(widgetTypeProperty, tr("ColorWidget"));
    connect(button, &QPushButton::clicked, this, &QtFXMaterial::setColorParameter);
    return button;
}

QWidget* QtFXMaterial::createTextureWidget(ParameterPtr parameter)
{
    const std::vector<boost::any> values = parameter->getParameterValues();
    std::string fileName;
    if (!values.empty() && !readText(values.front(), fileName))
        showError(tr("Error reading fileName from parameter: ") +
                  QString::fromStdString(parameter->getParameterName()));

    const QString name = QString::fromStdString(parameter->getParameterName());
    QWidget* container = new QWidget;
    QHBoxLayout* row = new QHBoxLayout(container);
    container->setProperty(parameterNameProperty, name);
    container->setProperty(widgetTypeProperty, tr("TextureWidget"));

    QLabel* preview = new QLabel;
    preview->setObjectName(tr("ImageLabel"));
    QPushButton* button = new QPushButton(tr("..."));
    // The button is the sender of the click, so it needs the parameter name itself; the property
    // on the container would not be found through sender().
    button->setProperty(parameterNameProperty, name);
    row->addWidget(preview);
    row->addWidget(button);

    connect(button, &QPushButton::clicked, this, &QtFXMaterial::setTextureParameter);
    return container;
}

// The label is the "UIName" annotation if it is text, else the parameter's own name. Slots look
// parameters up by the widget property, never by this label.
QWidget* QtFXMaterial::createUINameWidget(ParameterPtr parameter)
{
    std::string text;
    if (!annotationText(parameter, "UIName", text))
        text = parameter->getParameterName();
    return new QLabel(QString::fromStdString(text));
}

// Brings one row in line with a value the engine reported. Null, unknown and widgetless parameters
// are passed over, so a late event does no harm.
void QtFXMaterial::updateParameterWidget(boost::shared_ptr<FXMaterialParameter> parameter)
{
    if (!parameter)
        return;
    const auto found = parameterWidgets.find(parameter);
    if (found == parameterWidgets.end() || !found->second)
        return;
    QWidget* widget = found->second;
    const QString kind = widget->property(widgetTypeProperty).toString();
    const QString name = QString::fromStdString(parameter->getParameterName());
    const std::vector<boost::any> values = parameter->getParameterValues();

    if (kind == tr("ColorWidget")) {
        QColor colour;
        if (!readColor(values, colour))
            showError(tr("Error reading color from parameter: ") + name);
        showColor(widget, colour);
    } else if (kind == tr("SliderWidget")) {
        QSlider* slider = qobject_cast<QSlider*>(widget);
        float value = 0.0f;
        // QSlider emits valueChanged only when the position really changes. A value that echoes
        // the slider's present position therefore ends here instead of raising another change
        // event.
        if (slider && !values.empty() && readFloat(values.front(), value))
            slider->setValue(toPosition(value / sliderStep(parameter)));
    } else if (kind == tr("TextureWidget")) {
        std::string fileName;
        if (values.size() == 1 && !readText(values.front(), fileName)) {
            fileName.clear();
            showError(tr("Error reading texture filename from parameter: ") + name);
        }
        QLabel* preview = widget->findChild<QLabel*>(QStringLiteral("ImageLabel"));
        if (preview) {
            // An image that cannot be loaded clears the preview, so the picture of the previous
            // file does not stay beside the new value.
            const QImage image = loadPreviewImage(QString::fromStdString(fileName));
            preview->setPixmap(image.isNull() ? QPixmap()
                                              : QPixmap::fromImage(image).scaled(40, 30, Qt::IgnoreAspectRatio,
                                                                                 Qt::SmoothTransformation));
        }
    }
}

// To be called straight from a slot, since sender() is valid only while the slot runs for a
// signal. A result other than null also means that fxMaterial is set, which the slots rely on when
// they ask for its id.
QtFXMaterial::ParameterPtr QtFXMaterial::senderParameter()
{
    const QObject* source = sender();
    const QString name = source ? source->property(parameterNameProperty).toString() : QString();
    ParameterPtr parameter;
    if (fxMaterial)
        parameter = fxMaterial->getParameterByName(name.toStdString());
    if (!parameter)
        showError(tr("No Parameter found with name: ") + name);
    return parameter;
}

void QtFXMaterial::showError(const QString& message)
{
    // One box per message, freed once the user closes it.
    QErrorMessage* box = new QErrorMessage(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->showMessage(message);
}

// Needs an event manager; the callers test for it. The data is one string of three arguments split
// by commas: material id, parameter name, value. Values with several components use spaces between
// them, so that they remain one argument.
void QtFXMaterial::raiseChange(const std::string& materialID, const std::string& parameterName,
                               const std::string& value)
{
    // A copy of the pointer keeps the manager alive until triggerEvent returns, even if a listener
    // replaces the member meanwhile.
    const boost::shared_ptr<core::event::EventManager> manager = eventManager;
    manager->triggerEvent(core::event::Event(core::event::EventType("ChangeMaterialParameter"),
                                             core::event::EventData(materialID + ", " + parameterName + ", " + value),
                                             std::string()));
}

void QtFXMaterial::setSliderParameter(int position)
{
    const ParameterPtr parameter = senderParameter();
    if (!parameter)
        return;
    // The inverse of toPosition: position 7 with step 0.1 gives 0.7. Without an event manager the
    // value is stored as a float, the type that readFloat expects.
    const float value = static_cast<float>(position) * sliderStep(parameter);
    if (eventManager)
        raiseChange(fxMaterial->getID(), parameter->getParameterName(), formatFloat(value));
    else
        parameter->setParameterValue(std::vector<boost::any>{boost::any(value)});
}

void QtFXMaterial::setColorParameter()
{
    // The dialog runs an event loop: a repaint may rebuild the rows (deleting
    // the button) or show another material meanwhile.
    const QPointer<QWidget> button = qobject_cast<QWidget*>(sender());
    // Fetched before the dialog opens, together with the id and the values below. The shared
    // pointer keeps the parameter alive if another material is shown while the dialog is open.
    const ParameterPtr parameter = senderParameter();
    if (!parameter)
        return;
    // Copied now, because after the dialog fxMaterial may be null or another material, and the
    // change must go to the one the user clicked on.
    const std::string materialID = fxMaterial->getID();
    const std::vector<boost::any> values = parameter->getParameterValues();
    const bool alphaWanted = values.size() == 4;
    QColor current;
    if (!readColor(values, current))
        showError(tr("Error reading color from parameter: ") + QString::fromStdString(parameter->getParameterName()));

    const QColor chosen = QColorDialog::getColor(current, this, button ? button->objectName() : QString(),
                                                 alphaWanted ? QColorDialog::ShowAlphaChannel
                                                             : QColorDialog::ColorDialogOptions());
    // Cancelling the dialog returns an invalid colour, and nothing is changed.
    if (!chosen.isValid())
        return;
    if (button)
        showColor(button, chosen);

    // QColor gives channels from 0 to 255 while the parameter takes 0 to 1: a red of 128 becomes
    // 0.501961 in the event text.
    const float channels[4] = {chosen.red() / 255.0f, chosen.green() / 255.0f, chosen.blue() / 255.0f,
                               chosen.alpha() / 255.0f};
    if (eventManager) {
        raiseChange(materialID, parameter->getParameterName(),
                    formatFloat(channels[0]) + " " + formatFloat(channels[1]) + " " + formatFloat(channels[2]) + " " +
                        formatFloat(channels[3]));
    } else {
        parameter->setParameterValue(std::vector<boost::any>{boost::any(channels[0]), boost::any(channels[1]),
                                                             boost::any(channels[2]), boost::any(channels[3])});
    }
}

void QtFXMaterial::setTextureParameter()
{
    const ParameterPtr parameter = senderParameter();
    if (!parameter)
        return;
    const std::string materialID = fxMaterial->getID(); // the dialog's event loop may show another
    const std::vector<boost::any> values = parameter->getParameterValues();
    std::string fileName;
    if (!values.empty() && !readText(values.front(), fileName))
        showError(tr("Error reading fileName from parameter: ") +
                  QString::fromStdString(parameter->getParameterName()));

    const QString path = QFileDialog::getOpenFileName(this, tr("Open Texture"), QStringLiteral("./Data"), QString());
    // A null path means the user cancelled; the texture stays as it is.
    if (path.isNull())
        return;
    if (eventManager)
        raiseChange(materialID, parameter->getParameterName(), path.toStdString());
    else
        parameter->setParameterValue(path.toStdString());
}

// The check for a negative index matters because of the cast: -1, Qt's value for no entry, would
// turn into a huge unsigned technique number.
void QtFXMaterial::changeTechnique(int index)
{
    if (fxMaterial && index >= 0)
        fxMaterial->setTechnique(static_cast<unsigned int>(index));
}

// Only asks for the reload. The rows are rebuilt when an "EffectReloaded" event for this effect is
// drained from the queue.
void QtFXMaterial::reloadEffect()
{
    if (fxMaterial && fxManager)
        fxManager->reloadEffect(fxMaterial->getFXEffect());
}

// Opens the effect's code, as it is at this moment, in a floating window of its own. Without an
// effect the window is empty.
void QtFXMaterial::editEffect()
{
    if (!fxMaterial)
        return;
    const boost::shared_ptr<engine::fx::FXEffect> effect = fxMaterial->getFXEffect();

    QWidget* ancestor = parentWidget();
    // Climbs up to two levels above the parent and stops early where the chain ends, in which case
    // ancestor is null and the dock has no parent.
    for (int i = 0; i < 2 && ancestor; ++i)
        ancestor = ancestor->parentWidget();
    QDockWidget* dock = new QDockWidget(ancestor);
    dock->setAttribute(Qt::WA_DeleteOnClose);
    // The dock is the context object of the connection. If the user closes it first, it deletes
    // itself and Qt drops the connection, so the lambda cannot delete it twice.
    if (!ancestor) // nothing else would free a dock without parent
        connect(this, &QObject::destroyed, dock, [dock] { delete dock; });

    QTextEdit* text = new QTextEdit(dock);
    text->setPlainText(effect ? QString::fromStdString(effect->getEffectCode()) : QString());
    text->setTabStopDistance(30);
    text->setLineWrapMode(QTextEdit::NoWrap);
    QFont font(QStringLiteral("Monospace"), 10);
    font.setStyleHint(QFont::TypeWriter);
    text->setFont(font);
    dock->setWidget(text);

    dock->setFloating(true);
    dock->setWindowOpacity(0.95);
    dock->setGeometry(100, 100, 800, 900);
    dock->show();
}

// Climbs the parent chain and searches the children of each object on the way. findChildren looks
// at all depths, so the first match lies under the nearest ancestor that has such a view. Null
// when the climb ends without one.
QtView* QtFXMaterial::getVelmarisQtView()
{
    QObject* current = parent();
    while (current && current->parent()) {
        for (QtView* view : current->findChildren<QtView*>())
            if (view->objectName() == QLatin1String("Velmaris_Rendering_QtView"))
                return view;
        current = current->parent();
    }
    return nullptr;
}

} // namespace qt
} // namespace velmaris
