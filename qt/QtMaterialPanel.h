#pragma once

#include <QItemSelection>
#include <QModelIndex>
#include <QTableView>

#include <boost/shared_ptr.hpp>

#include "core/event/EventBase.h"
#include "qt/Export.h"
#include "qt/QtMaterialPanelModel.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// The scene's materials as a grid of 100 x 120 tiles. Selecting a tile raises
// "MaterialSelected" with its id; dragging one carries the id as plain text.
class VELMARIS_QT_API QtMaterialPanel : public QTableView, public core::event::EventBase {
    Q_OBJECT

public:
    explicit QtMaterialPanel(QWidget* parent = nullptr);
    ~QtMaterialPanel() override;

    // An empty pointer or the scene already bound changes nothing.
    void setSceneManager(boost::shared_ptr<scene::SceneManager> scene);
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager) override;

    boost::shared_ptr<QtMaterialPanelModel> getModel() const { return model; }

protected:
    void resizeEvent(QResizeEvent* event) override;

protected slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void handleModelReset();
    void showEffectEditor(const QModelIndex& index);

private:
    boost::shared_ptr<QtMaterialPanelModel> model;
    boost::shared_ptr<scene::SceneManager> scene;
};

} // namespace qt
} // namespace velmaris
