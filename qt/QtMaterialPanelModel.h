#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "core/event/EventBase.h"
#include "qt/Export.h"
#include "scene/ISceneController.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// The scene's material ids as a table, row by row, one column per tile.
//
// The ids are read from the scene on the scene thread (inside update, where
// the scene lock is held) and handed to the GUI thread, which alone resets
// the Qt model and answers the views. Handlers and attach only queue a reload.
class VELMARIS_QT_API QtMaterialPanelModel : public QAbstractTableModel,
                                             public scene::ISceneController,
                                             public core::event::EventBase {
    Q_OBJECT

public:
    explicit QtMaterialPanelModel(QObject* parent = nullptr);
    ~QtMaterialPanelModel() override;

    // GUI thread. Lays the ids gathered last out again in n columns.
    void setColumnCount(int n);
    // Reads the scene's material list and hands the ids to the GUI thread.
    // Runs on the scene thread as queued work; any other caller holds the
    // scene lock.
    void reloadMaterials();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isReadOnly() override { return false; }
    // Another scene than the one attached empties the table at once; the
    // new scene's ids follow from its first pass.
    void attach(boost::shared_ptr<scene::SceneManager> scene) override;
    bool update(boost::posix_time::time_duration elapsed) override;

    void handleSceneAttached(core::event::Event event);
    void handleSceneUpdate(core::event::Event event);

private slots:
    // GUI thread: takes the ids the scene thread handed over.
    void takeMaterialIds();

private:
    void queueReload();
    // GUI thread: the reset around the new ids.
    void applyMaterialIds(const std::vector<std::string>& ids);
    void layOut();

    // Set by attach on the binding thread, read by the reload on the
    // scene thread: both under queueMutex.
    boost::shared_ptr<scene::SceneManager> scene;
    // GUI thread only.
    QVector<QString> materialIds;
    // A reload is asked for; read once without the mutex by update.
    std::atomic<bool> pending;
    // GUI thread only.
    int columns;
    int rows;
    // Guards scene and the raising and clearing of pending.
    boost::mutex queueMutex;
    // The ids gathered last on the scene thread, waiting for the GUI thread;
    // only the newest list matters. Handed over under our own mutex rather
    // than inside the queued call, whose synchronisation is Qt's.
    boost::mutex handoffMutex;
    std::vector<std::string> handoffIds;
    bool handoffPosted = false;
};

} // namespace qt
} // namespace velmaris
