#pragma once

#include <QGridLayout>
#include <QTreeView>
#include <QWidget>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/event/EventManager.h"
#include "qt/Export.h"
#include "qt/QtPropertiesModel.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

class QtPropertiesItemDelegate;

// The properties panel: tabs "Basics" (ID, layers), "Coord" (translation,
// rotation, scale) and "Object" (lights, cameras), three views over one
// QtPropertiesModel, which the panel registers with its scene as a scene
// controller.
class VELMARIS_QT_API QtProperties : public QWidget {
    Q_OBJECT
public:
    explicit QtProperties(QWidget* parent = nullptr);
    // Takes the model out of its scene's controllers, then releases it.
    ~QtProperties() override;

    // The model's handlers follow the manager.
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager);
    // Registers the model with the scene, after taking it out of the scene
    // given before; an empty pointer does nothing. Another scene drops what
    // the panel held of the old one: the node shown, edits not yet applied
    // and open editors.
    void setSceneManager(boost::shared_ptr<scene::SceneManager> sceneManager);

    boost::shared_ptr<QtPropertiesModel> getModel() const { return model; }

private:
    // Closes the editors open in the views without committing them.
    void closeEditors();

    QTreeView* basicsView;
    QTreeView* coordView;
    QTreeView* objectView;
    QGridLayout* layout;
    boost::shared_ptr<QtPropertiesModel> model;
    QtPropertiesItemDelegate* delegate;
    // The scene the model is registered with. Weak: the scene holds the
    // model while registered, and the model holds the scene.
    boost::weak_ptr<scene::SceneManager> registeredScene;
};

} // namespace qt
} // namespace velmaris
