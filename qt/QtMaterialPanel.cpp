/*
 * Shows material ids as a grid whose column count follows the widget's width. A resize sets the
 * model's column count, the model resets, and the reset handler sizes the tiles again. The panel
 * registers its model with the scene as a controller, so the scene's passes refresh the ids, while
 * selections leave through the panel's own event manager.
 */
#include "qt/QtMaterialPanel.h"

#include <QHeaderView>
#include <QResizeEvent>

#include "qt/QtMaterialPanelModelDelegate.h"

namespace velmaris {
namespace qt {

QtMaterialPanel::QtMaterialPanel(QWidget* parent)
    : QTableView(parent), core::event::EventBase(), model(new QtMaterialPanelModel(this))
{
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragEnabled(true);
    setModel(model.get());
    setItemDelegate(new QtMaterialPanelModelDelegate(this));

    connect(this, &QAbstractItemView::doubleClicked, this, &QtMaterialPanel::showEffectEditor);
    connect(model.get(), &QAbstractItemModel::modelReset, this, &QtMaterialPanel::handleModelReset);
}

QtMaterialPanel::~QtMaterialPanel()
{
    // Reaches the model as well, so neither receives or raises events during the teardown below.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
    // Once removed, no scene pass runs the model's update any more.
    if (scene)
        scene->removeSceneController(model);
    setModel(nullptr);
    // The shared pointer alone owns the model from here, so a reference the
    // scene may still hold never meets a Qt parent's delete.
    model->setParent(nullptr);
}

void QtMaterialPanel::setSceneManager(boost::shared_ptr<scene::SceneManager> newScene)
{
    if (!newScene || newScene == scene)
        return;
    // The model serves one scene at a time, so it leaves the old one before joining the new.
    if (scene)
        scene->removeSceneController(model);
    newScene->addSceneController(model);
    scene = newScene;
}

void QtMaterialPanel::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    // The model needs the manager to hear scene events, the panel to raise its own.
    model->setEventManager(manager);
    core::event::EventBase::setEventManager(manager);
}

void QtMaterialPanel::resizeEvent(QResizeEvent* event)
{
    // Widths of 300 to 399 give 3 columns; below 100 the count stays at 1, since the model shows
    // no rows without a column.
    const int n = std::max(1, event->size().width() / 100);
    // Setting the count resets the model, which clears the selection, so an unchanged count is
    // skipped.
    if (model->columnCount() != n)
        model->setColumnCount(n);
    update();
}

void QtMaterialPanel::handleModelReset()
{
    // A reset makes the headers set up their sections anew, so sizes are applied after each one.
    for (int column = 0; column < model->columnCount(); ++column)
        setColumnWidth(column, 100);
    for (int row = 0; row < model->rowCount(); ++row)
        setRowHeight(row, 120);
}

void QtMaterialPanel::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    const QModelIndexList indexes = selected.indexes();
    // A pure deselection arrives with no indexes and raises nothing.
    if (indexes.size() == 1)
        triggerEvent("MaterialSelected", indexes.front().data(Qt::DisplayRole).toString().toStdString());
}

void QtMaterialPanel::showEffectEditor(const QModelIndex&) {}

} // namespace qt
} // namespace velmaris
