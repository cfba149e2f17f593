#pragma once

#include <deque>
#include <map>
#include <string>

#include <QWidget>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "core/event/Event.h"
#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "engine/fx/FXManager.h"
#include "engine/fx/FXMaterial.h"
#include "engine/fx/FXMaterialParameter.h"
#include "qt/Export.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

namespace velmaris {
namespace qt {

class QtView;

// Editor of one engine material: its id, a combo box of its effect's
// techniques and one row per parameter whose annotations ("UIWidget",
// "UIName", "UIMin", "UIMax", "UIStep") or type ("texture") ask for one.
//
// Follows "MaterialSelected", "MaterialParameterUpdated" and "EffectReloaded"
// from any thread: they are queued and handled on the GUI thread when the
// editor paints. User edits raise "ChangeMaterialParameter" through the event
// manager, or set the engine parameter directly when there is none.
class VELMARIS_QT_API QtFXMaterial : public QWidget, public core::event::EventListener {
    Q_OBJECT

public:
    explicit QtFXMaterial(QWidget* parent = nullptr);
    ~QtFXMaterial() override;

    // Rebuilds every row; an empty pointer keeps what is shown.
    void setFXMaterial(boost::shared_ptr<engine::fx::FXMaterial> material);

    void setEventManager(boost::shared_ptr<core::event::EventManager> manager);
    // Also drops the material shown and the events not yet handled: the
    // host gives the manager again when the view is attached to another
    // scene, whose materials the engine holds anew.
    void setFXManager(boost::shared_ptr<engine::fx::FXManager> manager);

    // Any thread: queues the event and asks for a repaint.
    void handleEvent(core::event::Event event) override;

signals:
    void needsUpdate();

public slots:
    void reloadEffect();
    void editEffect();
    void changeTechnique(int index);
    void setSliderParameter(int position);
    void setColorParameter();
    void setTextureParameter();

protected:
    // Handles the queued events first, on the GUI thread.
    void paintEvent(QPaintEvent* event) override;
    void updateParameterWidget(boost::shared_ptr<engine::fx::FXMaterialParameter> parameter);
    // The host's rendering view, named "Velmaris_Rendering_QtView", among the
    // descendants of the editor's ancestors; null when there is none.
    QtView* getVelmarisQtView();

private:
    using ParameterPtr = boost::shared_ptr<engine::fx::FXMaterialParameter>;

    // GUI thread: handles the events queued so far.
    void drainEvents();
    void handleQueuedEvent(const core::event::Event& event);
    // Lets go of a material the FX manager no longer holds.
    void followDroppedMaterial();
    // Deletes the technique row and every parameter row.
    void clearRows();
    QWidget* processParameter(ParameterPtr parameter);
    QWidget* createSliderWidget(ParameterPtr parameter);
    QWidget* createColorWidget(ParameterPtr parameter);
    QWidget* createTextureWidget(ParameterPtr parameter);
    QWidget* createUINameWidget(ParameterPtr parameter);

    // The parameter of the shown material that the sending widget edits;
    // shows a message and returns empty when the material has none.
    ParameterPtr senderParameter();
    void showError(const QString& message);
    void raiseChange(const std::string& materialID, const std::string& parameterName, const std::string& value);

    boost::shared_ptr<engine::fx::FXManager> fxManager;
    boost::shared_ptr<engine::fx::FXMaterial> fxMaterial;
    // The id of a shown material the engine dropped, followed until the
    // engine holds a material of that id again.
    std::string droppedMaterialID;
    QWidget* contentWidget = nullptr;
    QLabel* titleLabel = nullptr;
    QComboBox* techniqueBox = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QGridLayout* parameterGrid = nullptr;
    std::map<ParameterPtr, QWidget*> parameterWidgets; // null: the parameter has no row
    std::deque<core::event::Event> eventQueue;
    boost::mutex queueMutex; // guards eventQueue only; never held while an event is handled
    boost::shared_ptr<core::event::EventManager> eventManager;
};

} // namespace qt
} // namespace velmaris
