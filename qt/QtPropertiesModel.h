#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include "core/event/EventBase.h"
#include "qt/Export.h"
#include "qt/QtPropertiesItem.h"
#include "scene/ISceneController.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// The tree model behind the properties panel: id, translation, rotation in
// degrees, scale, four layers, light colours and camera values of the node
// selected elsewhere ("ObjectSelected"), refreshed on its
// "NodeTransformationUpdate".
//
// Edits are stored in the tree and queued; the scene thread applies the
// queue in update, as a scene controller. A finished change of one
// translation or rotation component is announced as "TranslationAction" or
// "RotationAction" through the scene.
//
// Threads: the Qt model operations, setData, beginEdit and commitEdit run on
// the GUI thread; the handlers may run on any thread and only record and
// emit signals queued to the GUI thread; update runs on the scene thread.
// Always held by boost::shared_ptr.
class VELMARIS_QT_API QtPropertiesModel : public QAbstractItemModel,
                                          public core::event::EventBase,
                                          public scene::ISceneController,
                                          public boost::enable_shared_from_this<QtPropertiesModel> {
    Q_OBJECT
public:
    QtPropertiesModel(const QStringList& headers, QObject* parent = nullptr);
    ~QtPropertiesModel() override;

    // ---- Qt model
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    // Edit role only: stores the value and queues the edit for the scene
    // thread.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // ---- Scene controller
    bool isReadOnly() override { return false; }
    // Another scene than the one attached drops the node shown, the edits
    // not yet applied and the open edit; the rows then show no node.
    void attach(boost::shared_ptr<scene::SceneManager> scene) override;
    // Applies the queued edits to the selected node; true when one was.
    bool update(boost::posix_time::time_duration elapsed) override;

    // ---- Edits as events, driven by the editor delegate
    void beginEdit(const QModelIndex& index);
    void commitEdit();

    // ---- Angles. Degrees; (bank, attitude, heading) are the angles about
    // x, z and y.
    // (bank, attitude, heading) of the upper-left 3 x 3 of rotation.
    static Eigen::Vector3f rotationToEuler(const Eigen::Matrix4f& rotation);
    // angle in radians.
    static Eigen::Vector3f axisAngleToEuler(Eigen::Vector3f axis, float angle);
    static Eigen::AngleAxisf eulerToAxisAngle(float heading, float attitude, float bank);
    // What a cell shows: v rounded to two decimals.
    static double roundForDisplay(double v);

signals:
    void sceneSelection();
    void nodeUpdate();

protected slots:
    void createProperties();
    void fillProperties();

protected:
    void handleObjectSelected(core::event::Event event);
    void handleNodeTransformationUpdate(core::event::Event event);

private:
    QtPropertiesItem* getItem(const QModelIndex& index) const;
    void setupModelData();
    // The top-level row that item hangs from; none for the root.
    QtPropertiesItem* groupOf(QtPropertiesItem* item) const;
    // Removes every row of the group (lights or cameras) with the edits
    // queued for them.
    void removeGroupRows(QtPropertiesItem* group);
    // Applies one queued cell to node; true when the scene changed. Runs
    // with the scene lock held.
    bool applyEdit(QtPropertiesItem* item, const QVariant& cellValue, const boost::shared_ptr<scene::Node>& node);
    // Applies and empties the queue; pendingMutex held.
    bool applyPendingEdits(const boost::shared_ptr<scene::Node>& node);

    boost::shared_ptr<scene::SceneManager> scene; // written on the GUI thread under stateMutex
    // The node shown. Written on the GUI thread under pendingMutex (with the
    // scene lock), read by update under pendingMutex.
    boost::shared_ptr<scene::Node> selectedNode;
    QtPropertiesItem* rootItem;
    QtPropertiesItem* idItem;
    QtPropertiesItem* translationItem;
    QtPropertiesItem* rotationItem;
    QtPropertiesItem* scaleItem;
    QtPropertiesItem* layersItem;
    QtPropertiesItem* lightsItem;
    QtPropertiesItem* camerasItem;
    // An edited cell not yet applied, with the value stored: a refresh of
    // the cells before the pass must not change what the user entered.
    struct PendingEdit {
        QtPropertiesItem* item;
        QVariant value;
    };
    // In edit order. The cell, not its group, is queued so that only the
    // component edited changes.
    std::deque<PendingEdit> pendingEdits;
    boost::mutex pendingMutex;
    bool editing;
    // Persistent: the rows of the open edit may be replaced meanwhile.
    QPersistentModelIndex editIndex;
    float editStartTranslation[3];
    float editStartRotation[3];

    // What the handlers read and write, from any thread. Taken after
    // pendingMutex when both are held.
    std::mutex stateMutex;
    std::string requestedID; // argument of the last "ObjectSelected"
    std::string shownID;     // id of selectedNode
    // A refill is queued and has not started: transformation events of the
    // same node ride on it.
    std::atomic<bool> fillQueued{false};
    // Edits applied outside a scene-thread pass, reported by the next pass.
    std::atomic<bool> changedOutsidePass{false};
};

} // namespace qt
} // namespace velmaris
