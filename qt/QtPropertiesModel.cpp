/*
 * Presents one scene node as a tree of property rows and carries edits back to it. A selection
 * event stores an id; a queued slot then looks up the node, rebuilds the light and camera rows and
 * fills the cells. An edited cell changes at once, but the node follows only when update() drains
 * the queue or another node is selected. Locks nest in the order scene lock, pendingMutex,
 * stateMutex. selectedNode is written with both mutexes held, so a reader on another thread needs
 * just one of them.
 */
#include "qt/QtPropertiesModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include <QColor>
#include <QMetaObject>
#include <QThread>
#include <boost/bind/bind.hpp>

#include "core/utils/Angles.h"
#include "qt/ScopedSceneLock.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace velmaris {
namespace qt {

namespace {

// Column 0 holds the row titles and column 1 the values; fillProperties makes only this column
// editable.
const int kValueColumn = 1;
// Indexed by the row number under "Layers", so the order must match the titles in setupModelData:
// row 1, "Cast Shadow", edits "cast_shadow".
const char* const kLayerNames[4] = {"hidden", "cast_shadow", "transparent", "post_render"};

// What the rows show of one node, read under the scene lock.
struct NodeValues {
    std::string id;
    Eigen::Vector3f translation;
    Eigen::Vector3f euler; // (bank, attitude, heading)
    Eigen::Vector3f scale;
    bool layers[4];
    std::vector<std::pair<std::string, Eigen::Vector3f>> lights;
    struct CameraValues {
        std::string id;
        float zNear, zFar, yFov;
    };
    std::vector<CameraValues> cameras;
};

// Copies everything out in one go, so the caller can release the scene lock before it touches the
// rows. The caller must hold that lock.
NodeValues readNode(const scene::Node& node)
{
    NodeValues v;
    v.id = node.getID();
    v.translation = node.getTranslation().vector();
    v.euler = QtPropertiesModel::rotationToEuler(node.getRotation());
    v.scale = node.getScale();
    for (int i = 0; i < 4; ++i)
        v.layers[i] = node.inLayer(kLayerNames[i]);
    for (unsigned int i = 0; i < node.getInstanceLightCount(); ++i) {
        // A null light or camera still gets an entry, black or zero and without an id, so that
        // entry i keeps matching instance i of the node and row i of the group.
        boost::shared_ptr<scene::Light> light = node.getInstanceLight(i);
        v.lights.emplace_back(light ? light->getID() : std::string(),
                              light ? light->getColor() : Eigen::Vector3f::Zero().eval());
    }
    for (unsigned int i = 0; i < node.getInstanceCameraCount(); ++i) {
        boost::shared_ptr<scene::Camera> camera = node.getInstanceCamera(i);
        NodeValues::CameraValues c{std::string(), 0.0f, 0.0f, 0.0f};
        if (camera)
            c = {camera->getID(), camera->getZNear(), camera->getZFar(), camera->getYFov()};
        v.cameras.push_back(c);
    }
    return v;
}

// The cells show X, Y, Z: the angles about x, y and z.
Eigen::Vector3f eulerToCells(const Eigen::Vector3f& euler)
{
    // Bank 10, attitude 20, heading 30 become the cells X 10, Y 30, Z 20.
    return Eigen::Vector3f(euler[0], euler[2], euler[1]);
}

QColor colorFrom(const Eigen::Vector3f& c)
{
    // Components outside 0 to 1 are clamped for display: 1.8 is shown as 1.0 and -0.2 as 0.
    auto unit = [](float v) { return static_cast<qreal>(std::min(1.0f, std::max(0.0f, v))); };
    return QColor::fromRgbF(unit(c[0]), unit(c[1]), unit(c[2]), 1.0);
}

} // namespace

QtPropertiesModel::QtPropertiesModel(const QStringList& headers, QObject* parent)
    : QAbstractItemModel(parent), core::event::EventBase(), rootItem(nullptr), idItem(nullptr),
      translationItem(nullptr), rotationItem(nullptr), scaleItem(nullptr), layersItem(nullptr),
      lightsItem(nullptr), camerasItem(nullptr), editing(false), editStartTranslation{0, 0, 0},
      editStartRotation{0, 0, 0}
{
    QVector<QVariant> rootData;
    for (const QString& header : headers)
        rootData << header;
    // The root is not shown as a row. Its values are the column headers, and its column count
    // serves for the whole tree.
    rootItem = new QtPropertiesItem(rootData);
    setupModelData();

    // Queued: the handlers emit these on whatever thread delivers the event.
    connect(this, SIGNAL(sceneSelection()), this, SLOT(createProperties()), Qt::QueuedConnection);
    connect(this, SIGNAL(nodeUpdate()), this, SLOT(fillProperties()), Qt::QueuedConnection);

    using boost::placeholders::_1;
    // The bound handlers hold a bare this pointer, which is why the destructor detaches the model
    // from its event manager before it deletes the rows.
    registerHandler(core::event::EventType("ObjectSelected"),
                    boost::bind(&QtPropertiesModel::handleObjectSelected, this, _1));
    registerHandler(core::event::EventType("NodeTransformationUpdate"),
                    boost::bind(&QtPropertiesModel::handleNodeTransformationUpdate, this, _1));
}

QtPropertiesModel::~QtPropertiesModel()
{
    // No handler may run on a half-destroyed model.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
    delete rootItem;
}

// Creates the seven top-level rows in a fixed order. The item delegate picks its editors by these
// row numbers and the panel hides rows by them in each tab, so a group added or moved here must be
// changed there as well.
void QtPropertiesModel::setupModelData()
{
    const int columns = rootItem->columnCount();
    auto addGroup = [&](const char* title, std::initializer_list<const char*> children) {
        const int row = rootItem->childCount();
        rootItem->insertChildren(row, 1, columns);
        QtPropertiesItem* group = rootItem->child(row);
        group->setData(0, QString(title));
        for (const char* child : children) {
            const int childRow = group->childCount();
            group->insertChildren(childRow, 1, columns);
            group->child(childRow)->setData(0, QString(child));
        }
        return group;
    };
    idItem = addGroup("ID", {});
    translationItem = addGroup("Translation", {"X", "Y", "Z"});
    rotationItem = addGroup("Rotation", {"X", "Y", "Z"});
    scaleItem = addGroup("Scale", {"X", "Y", "Z"});
    layersItem = addGroup("Layers", {"Hidden", "Cast Shadow", "Transparent", "Post Render"});
    lightsItem = addGroup("Lights", {});
    camerasItem = addGroup("Cameras", {});
}

// ---------------------------------------------------------------- Qt model

QtPropertiesItem* QtPropertiesModel::getItem(const QModelIndex& index) const
{
    // An index carries its item as the internal pointer, the same one for every column of the row.
    // An invalid index stands for the root, which makes the top-level rows children of an invalid
    // parent, as Qt expects.
    if (index.isValid())
        if (QtPropertiesItem* item = static_cast<QtPropertiesItem*>(index.internalPointer()))
            return item;
    return rootItem;
}

QModelIndex QtPropertiesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (column < 0 || column >= rootItem->columnCount())
        return QModelIndex();
    QtPropertiesItem* child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex QtPropertiesModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    QtPropertiesItem* parentItem = getItem(index)->parent();
    // Top-level rows answer with an invalid index, which keeps the root out of the views. Other
    // parents are given in column 0, the only column that has children in index() and rowCount().
    if (!parentItem || parentItem == rootItem)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int QtPropertiesModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as index() has it.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return getItem(parent)->childCount();
}

int QtPropertiesModel::columnCount(const QModelIndex&) const
{
    return rootItem->columnCount();
}

QVariant QtPropertiesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Display and edit role give the same stored value, so an editor opens on what the cell shows,
    // rounded where the cell is rounded.
    return getItem(index)->data(index.column());
}

Qt::ItemFlags QtPropertiesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (getItem(index)->isEditable(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

QVariant QtPropertiesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->data(section);
    return QVariant();
}

bool QtPropertiesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    const bool result = rootItem->setData(section, value);
    if (result)
        emit headerDataChanged(orientation, section, section);
    return result;
}

bool QtPropertiesModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    QtPropertiesItem* parentItem = getItem(parent);
    if (rows < 1 || position < 0 || position > parentItem->childCount())
        return false;
    // The checks come first because Qt needs each begin call to be followed by the change it
    // announces. pendingMutex is held only around the change itself: views react inside the begin
    // and end calls, and a slot that came back into setData would wait on that mutex for ever.
    beginInsertRows(parent, position, position + rows - 1);
    bool success;
    {
        boost::lock_guard<boost::mutex> lock(pendingMutex); // update walks the rows
        success = parentItem->insertChildren(position, rows, rootItem->columnCount());
    }
    endInsertRows();
    return success;
}

bool QtPropertiesModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    // The seven top-level rows are the model's own groups.
    if (!parent.isValid())
        return false;
    QtPropertiesItem* parentItem = getItem(parent);
    if (rows < 1 || position < 0 || position + rows > parentItem->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    bool success;
    {
        // Clean-up and deletion share one hold of the lock, so no pass can take an edit between
        // the two.
        boost::lock_guard<boost::mutex> lock(pendingMutex);
        // Queued cells in the removed rows go with them: update must never
        // read a deleted row.
        std::vector<QtPropertiesItem*> removed;
        for (int i = position; i < position + rows; ++i)
            removed.push_back(parentItem->child(i));
        pendingEdits.erase(std::remove_if(pendingEdits.begin(), pendingEdits.end(),
                                          [&](const PendingEdit& edit) {
                                              // The edit may sit below a removed row, so its
                                              // ancestors are searched too: when a camera row
                                              // goes, an edit of its "Far" cell is found one step
                                              // up.
                                              for (QtPropertiesItem* p = edit.item; p; p = p->parent())
                                                  if (std::find(removed.begin(), removed.end(), p) != removed.end())
                                                      return true;
                                              return false;
                                          }),
                           pendingEdits.end());
        success = parentItem->removeChildren(position, rows);
    }
    endRemoveRows();
    return success;
}

bool QtPropertiesModel::insertColumns(int position, int columns, const QModelIndex& parent)
{
    if (columns < 1 || position < 0 || position > rootItem->columnCount())
        return false;
    beginInsertColumns(parent, position, position + columns - 1);
    // The root passes the new columns on to the rows below it, so they keep the same column count
    // as the root.
    const bool success = rootItem->insertColumns(position, columns);
    endInsertColumns();
    return success;
}

bool QtPropertiesModel::removeColumns(int position, int columns, const QModelIndex& parent)
{
    // A model without columns would have to drop its groups with them.
    const int count = rootItem->columnCount();
    if (columns < 1 || position < 0 || position + columns > count || columns >= count)
        return false;
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool success = rootItem->removeColumns(position, columns);
    endRemoveColumns();
    return success;
}

// Changes the cell now and the node later: the edit is queued with its item until update() or the
// next selection writes it. fillProperties writes to the items directly instead, because going
// through here would send the rounded values back to the node.
bool QtPropertiesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    QtPropertiesItem* item = getItem(index);
    if (!item->setData(index.column(), value))
        return false;
    {
        boost::lock_guard<boost::mutex> lock(pendingMutex);
        pendingEdits.push_back(PendingEdit{item, value});
    }
    // Sent after the lock is released, since a connected slot may call back into the model.
    emit dataChanged(index, index);
    return true;
}

// ---------------------------------------------------------------- scene controller

void QtPropertiesModel::attach(boost::shared_ptr<scene::SceneManager> newScene)
{
    if (!newScene)
        return;
    boost::shared_ptr<scene::SceneManager> previous = scene;
    // The first scene, or the present one given again, leaves nothing to clear; only a change of
    // scene drops the node, the ids and the queued edits.
    const bool another = previous && previous != newScene;
    if (another) {
        // Once removed, no pass of the old scene runs update: its node and
        // the edits meant for it can go.
        previous->removeSceneController(boost::static_pointer_cast<scene::ISceneController>(shared_from_this()));
        // pendingMutex is taken before stateMutex, as in createProperties; two places with
        // opposite orders could deadlock.
        boost::lock_guard<boost::mutex> pendingLock(pendingMutex);
        pendingEdits.clear();
        std::lock_guard<std::mutex> lock(stateMutex);
        selectedNode.reset();
        requestedID.clear();
        shownID.clear();
        changedOutsidePass = false;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        scene = std::move(newScene);
    }
    if (!another)
        return;
    // The rows and the open edit belong to the GUI thread.
    auto showNoNode = [this] {
        editing = false;
        editIndex = QPersistentModelIndex();
        fillProperties();
    };
    // On the model's own thread the rows are cleared before attach returns. From another thread
    // the clearing is queued, so the old values may stay visible a little longer.
    if (QThread::currentThread() == thread())
        showNoNode();
    else
        QMetaObject::invokeMethod(this, showNoNode, Qt::QueuedConnection);
}

QtPropertiesItem* QtPropertiesModel::groupOf(QtPropertiesItem* item) const
{
    QtPropertiesItem* group = item;
    while (group) {
        QtPropertiesItem* parent = group->parent();
        if (parent == rootItem)
            return group;
        group = parent;
    }
    return nullptr;
}

// Works out what a cell means from its place in the tree and writes that one value to the node.
// The result is true only when something was written. The node must not be null, and pendingMutex
// must be held so that the item cannot be removed meanwhile.
bool QtPropertiesModel::applyEdit(QtPropertiesItem* item, const QVariant& cellValue,
                                  const boost::shared_ptr<scene::Node>& node)
{
    QtPropertiesItem* parent = item->parent();
    if (!parent)
        return false;
    const int row = item->row();
    const float value = cellValue.toFloat();
    if (parent == translationItem && row >= 0 && row < 3) {
        // The other components keep the node's full values, not the
        // rounded ones the cells show.
        Eigen::Translation3f t = node->getTranslation();
        t.vector()[row] = value;
        node->setTranslation(t);
        return true;
    }
    if (parent == rotationItem && row >= 0 && row < 3) {
        // The node's rotation is read as angles, one is replaced and the whole is rebuilt. With
        // cells (10, 30, 20) and row 1 set to 45, eulerToAxisAngle gets heading 45, attitude 20
        // and bank 10.
        Eigen::Vector3f cells = eulerToCells(rotationToEuler(node->getRotation()));
        cells[row] = value;
        const Eigen::AngleAxisf rotation = eulerToAxisAngle(cells[1], cells[2], cells[0]);
        // setRotation is given a 4 by 4 matrix, so the rotation fills the corner of an identity.
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.topLeftCorner<3, 3>() = rotation.toRotationMatrix();
        node->setRotation(m);
        return true;
    }
    if (parent == scaleItem && row >= 0 && row < 3) {
        Eigen::Vector3f s = node->getScale();
        s[row] = value;
        node->setScale(s);
        return true;
    }
    if (parent == layersItem && row >= 0 && row < 4) {
        if (cellValue.toBool())
            node->addToLayer(kLayerNames[row]);
        else
            node->removeFromLayer(kLayerNames[row]);
        return true;
    }
    // A light's colour or one camera value: only the cell edited is
    // written, so the other lights keep their full colours.
    QtPropertiesItem* group = parent->parent();
    // For a top-level row, group is null here; for the title row of a light or camera it is the
    // root. Neither matches below, so edits of such rows change nothing.
    if (group == lightsItem) {
        boost::shared_ptr<scene::Light> light = node->getInstanceLight(static_cast<unsigned int>(parent->row()));
        if (!light || row != 0)
            return false;
        // The channels are read as whole numbers from 0 to 255, so a colour is written in steps of
        // 1/255: 128 becomes about 0.502.
        const QColor c = cellValue.value<QColor>();
        light->setColor(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f);
        return true;
    }
    if (group == camerasItem) {
        boost::shared_ptr<scene::Camera> camera = node->getInstanceCamera(static_cast<unsigned int>(parent->row()));
        if (!camera)
            return false;
        switch (row) {
        case 0:
            camera->setZNear(value);
            return true;
        case 1:
            camera->setZFar(value);
            return true;
        case 2:
            camera->setYFov(value);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Applies the edits in the order they were made, so the last value given to a cell wins. The
// caller must hold pendingMutex.
bool QtPropertiesModel::applyPendingEdits(const boost::shared_ptr<scene::Node>& node)
{
    bool changed = false;
    while (!pendingEdits.empty()) {
        const PendingEdit edit = pendingEdits.front();
        pendingEdits.pop_front();
        // applyEdit stands to the left of the || so that it runs for every edit; the other way
        // round, the first change would keep all later edits from being applied.
        if (node) // without a node the edit is dropped
            changed = applyEdit(edit.item, edit.value, node) || changed;
    }
    return changed;
}

bool QtPropertiesModel::update(boost::posix_time::time_duration)
{
    bool changed;
    {
        boost::lock_guard<boost::mutex> lock(pendingMutex);
        changed = applyPendingEdits(selectedNode);
    }
    // The exchange stands first so that the flag is cleared on every call. Behind the ||, a pass
    // with edits of its own would leave it set, and the next pass would report a change once more.
    return changedOutsidePass.exchange(false) || changed;
}

// ---------------------------------------------------------------- events

void QtPropertiesModel::handleObjectSelected(core::event::Event event)
{
    {
        // Only the id is noted here, and the rows are left to the queued slot. If two selections
        // arrive before the slot runs, both runs see the newer id.
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!scene)
            return;
        requestedID = event.getEventData().getArg(1);
    }
    emit sceneSelection();
}

void QtPropertiesModel::handleNodeTransformationUpdate(core::event::Event event)
{
    {
        // The test uses the stored copy of the id, so the node itself is not read here. Updates of
        // other nodes are ignored.
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!selectedNode || shownID != event.getEventData().getArg(1))
            return;
    }
    // Runs on the scene thread during update, where pendingMutex is held:
    // only stateMutex is taken here.
    if (!fillQueued.exchange(true))
        emit nodeUpdate();
}

// ---------------------------------------------------------------- rows

void QtPropertiesModel::removeGroupRows(QtPropertiesItem* group)
{
    const int count = group->childCount();
    if (count > 0)
        removeRows(0, count, createIndex(group->row(), 0, group));
}

// Makes the node with the last requested id the one shown. An id that finds no node gives a null
// pointer, and fillProperties then empties the panel.
void QtPropertiesModel::createProperties()
{
    std::string id;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        id = requestedID;
    }
    boost::shared_ptr<scene::Node> node;
    int lightCount = 0;
    int cameraCount = 0;
    if (scene) {
        // One scene lock spans the lookup, the counts and the switch, so the counts belong to the
        // node found and the old node can still take its edits.
        ScopedSceneLock sceneLock(scene);
        node = scene->getNodeByID(id);
        if (node) {
            lightCount = static_cast<int>(node->getInstanceLightCount());
            cameraCount = static_cast<int>(node->getInstanceCameraCount());
        }
        boost::lock_guard<boost::mutex> lock(pendingMutex);
        // Edits made on the node shown so far belong to that node: apply
        // them before the rows show another one.
        if (node != selectedNode && applyPendingEdits(selectedNode))
            changedOutsidePass = true;
        std::lock_guard<std::mutex> stateLock(stateMutex);
        selectedNode = node;
        shownID = node ? node->getID() : std::string();
    }

    removeGroupRows(lightsItem);
    removeGroupRows(camerasItem);
    const int columns = rootItem->columnCount();
    auto addRow = [&](QtPropertiesItem* group, std::initializer_list<const char*> children) {
        // Each row goes in at 0, ahead of those added before it. The rows of a group start out
        // alike, so the order does not matter; fillProperties names them by position.
        beginInsertRows(createIndex(group->row(), 0, group), 0, 0);
        {
            boost::lock_guard<boost::mutex> lock(pendingMutex);
            group->insertChildren(0, 1, columns);
            QtPropertiesItem* row = group->child(0);
            // The children are added before endInsertRows, so a view that expands the new row on
            // rowsInserted finds them in place.
            row->insertChildren(0, static_cast<int>(children.size()), columns);
            int i = 0;
            for (const char* child : children)
                row->child(i++)->setData(0, QString(child));
        }
        endInsertRows();
    };
    for (int i = 0; i < lightCount; ++i)
        addRow(lightsItem, {"color"});
    for (int i = 0; i < cameraCount; ++i)
        addRow(camerasItem, {"Near", "Far", "FOV"});
    fillProperties();
}

void QtPropertiesModel::fillProperties()
{
    // Cleared before the node is read: a transformation that arrives during the fill then queues
    // another fill instead of being lost.
    fillQueued.store(false);
    // selectedNode is written on this thread only.
    const boost::shared_ptr<scene::Node> node = selectedNode;
    QtPropertiesItem* vectorGroups[3] = {translationItem, rotationItem, scaleItem};
    // Without a node the fixed rows stay but turn blank and read-only, while the light and camera
    // rows are removed.
    if (!node) {
        idItem->setData(kValueColumn, QString());
        idItem->setEditable(kValueColumn, false);
        for (QtPropertiesItem* group : {translationItem, rotationItem, scaleItem, layersItem})
            for (int i = 0; i < group->childCount(); ++i) {
                group->child(i)->setData(kValueColumn, QString());
                group->child(i)->setEditable(kValueColumn, false);
            }
        removeGroupRows(lightsItem);
        removeGroupRows(camerasItem);
    } else {
        NodeValues values;
        {
            ScopedSceneLock sceneLock(scene);
            values = readNode(*node);
        }
        idItem->setData(kValueColumn, QString::fromStdString(values.id));
        idItem->setEditable(kValueColumn, false);
        const Eigen::Vector3f vectors[3] = {values.translation, eulerToCells(values.euler), values.scale};
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 3; ++i) {
                QtPropertiesItem* cell = vectorGroups[g]->child(i);
                cell->setData(kValueColumn, roundForDisplay(vectors[g][i]));
                cell->setEditable(kValueColumn, true);
            }
        for (int i = 0; i < 4; ++i) {
            layersItem->child(i)->setData(kValueColumn, values.layers[i]);
            layersItem->child(i)->setEditable(kValueColumn, true);
        }
        // The node may have gained or lost lights since the rows were made; the smaller count
        // keeps both indexes in range.
        const int lightRows = std::min(lightsItem->childCount(), static_cast<int>(values.lights.size()));
        for (int i = 0; i < lightRows; ++i) {
            QtPropertiesItem* row = lightsItem->child(i);
            row->setData(0, QString::fromStdString(values.lights[i].first));
            if (QtPropertiesItem* cell = row->child(0)) {
                cell->setData(0, QString("color"));
                cell->setData(kValueColumn, colorFrom(values.lights[i].second));
                cell->setEditable(kValueColumn, true);
            }
        }
        const int cameraRows = std::min(camerasItem->childCount(), static_cast<int>(values.cameras.size()));
        for (int i = 0; i < cameraRows; ++i) {
            QtPropertiesItem* row = camerasItem->child(i);
            const NodeValues::CameraValues& c = values.cameras[i];
            row->setData(0, QString::fromStdString(c.id));
            const float cameraValues[3] = {c.zNear, c.zFar, c.yFov};
            for (int k = 0; k < 3 && k < row->childCount(); ++k) {
                row->child(k)->setData(kValueColumn, cameraValues[k]);
                row->child(k)->setEditable(kValueColumn, true);
            }
        }
    }
    // The cells above were changed without dataChanged, so this pair of signals makes the views
    // lay out and read the rows again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// ---------------------------------------------------------------- edits as events

void QtPropertiesModel::beginEdit(const QModelIndex& index)
{
    // The delegate calls this each time it passes a value on. Only the first call counts, so the
    // start values stay those from before the edit until commitEdit ends it.
    if (editing)
        return;
    editing = true;
    editIndex = index;
    if (!index.isValid())
        return;
    QtPropertiesItem* parent = getItem(index)->parent();
    // Only translation and rotation keep start values, because commitEdit reports only these two.
    // They are the cells' rounded numbers, in the order X, Y, Z.
    float* start = parent == translationItem ? editStartTranslation
                   : parent == rotationItem  ? editStartRotation
                                             : nullptr;
    if (start)
        for (int i = 0; i < 3; ++i)
            start[i] = parent->child(i)->data(kValueColumn).toFloat();
}

void QtPropertiesModel::commitEdit()
{
    if (!editing)
        return;
    // The edit is closed before the checks below, so the next beginEdit takes fresh start values
    // even when nothing is reported.
    editing = false;
    const QModelIndex index = editIndex;
    editIndex = QPersistentModelIndex();
    // The persistent index turns invalid when its row is removed during the edit; there is then
    // nothing to report.
    if (!index.isValid() || !scene || !selectedNode)
        return;
    QtPropertiesItem* item = getItem(index);
    QtPropertiesItem* parent = item->parent();
    const int row = item->row();
    if (row < 0 || row > 2 || (parent != translationItem && parent != rotationItem))
        return;
    std::string id;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        id = shownID;
    }
    const float value = item->data(kValueColumn).toFloat();
    if (parent == translationItem) {
        // A Y cell taken from 1.5 to 4 gives the change 2.5 and the vector (0, 2.5, 0). An edit
        // that ends where it began sends no event.
        const float change = value - editStartTranslation[row];
        if (change == 0.0f)
            return;
        Eigen::Vector3f v = Eigen::Vector3f::Zero();
        v[row] = change;
        std::ostringstream text;
        // Eigen prints a column vector with one component per line, so the text after the comma
        // spans three lines.
        text << v;
        scene->triggerEvent("TranslationAction", id + "," + text.str());
    } else {
        const float change = value - editStartRotation[row];
        if (change == 0.0f)
            return;
        // The row picks the axis: 0 is x, 1 is y, 2 is z. The matrix holds just the change, so Z
        // taken from 10 to 40 gives a turn of 30 degrees about z.
        const Eigen::Matrix3f m =
            Eigen::AngleAxisf(core::utils::degreesToRadians(change), Eigen::Vector3f::Unit(row)).toRotationMatrix();
        std::string text = id + ",";
        char number[32];
        for (int i = 0; i < 9; ++i) {
            // Nine significant digits are enough to read a float back exactly. data() runs down
            // the columns, so the first three numbers are the first column; a space follows each
            // number.
            std::snprintf(number, sizeof number, "%.9g ", m.data()[i]);
            text += number;
        }
        scene->triggerEvent("RotationAction", text);
    }
}

// ---------------------------------------------------------------- angles

double QtPropertiesModel::roundForDisplay(double v)
{
    // Rounds to two decimals, with halves going up: 0.125 gives floor(13.0) / 100 = 0.13, and
    // -0.125 gives floor(-12.0) / 100 = -0.12.
    return std::floor(v * 100.0 + 0.5) / 100.0;
}

Eigen::Vector3f QtPropertiesModel::rotationToEuler(const Eigen::Matrix4f& rotation)
{
    // The corner has to be a pure rotation, since the quaternion built from it next has no place
    // for a scale.
    const Eigen::Matrix3f m = rotation.topLeftCorner<3, 3>();
    const Eigen::AngleAxisf axisAngle{Eigen::Quaternionf(m)};
    return axisAngleToEuler(axisAngle.axis(), axisAngle.angle());
}

// Takes the angle in radians and returns (bank, attitude, heading) in degrees. For 30 degrees
// about y, test is 0 and heading is atan2(0.5, 0.866), which gives (0, 0, 30).
Eigen::Vector3f QtPropertiesModel::axisAngleToEuler(Eigen::Vector3f axis, float angle)
{
    axis.normalize();
    const float x = axis[0], y = axis[1], z = axis[2];
    const float s = std::sin(angle);
    const float t = 1.0f - std::cos(angle);
    // This is the sine of the attitude. Within about 0.11 degrees of plus or minus 90, heading and
    // bank turn about the same axis and the general atan2 arguments approach 0, so heading takes
    // the whole turn and bank is set to 0. A quarter turn about z gives test 1 and the result (0,
    // 90, 0).
    const float test = x * y * t + z * s;
    float heading, attitude, bank;
    if (test > 0.999998f) {
        heading = 2.0f * std::atan2(x * std::sin(angle / 2.0f), std::cos(angle / 2.0f));
        attitude = static_cast<float>(core::utils::kPi / 2.0);
        bank = 0.0f;
    } else if (test < -0.999998f) {
        heading = -2.0f * std::atan2(x * std::sin(angle / 2.0f), std::cos(angle / 2.0f));
        attitude = static_cast<float>(-core::utils::kPi / 2.0);
        bank = 0.0f;
    } else {
        heading = std::atan2(y * s - x * z * t, 1.0f - (y * y + z * z) * t);
        attitude = std::asin(test);
        bank = std::atan2(x * s - y * z * t, 1.0f - (x * x + z * z) * t);
    }
    return Eigen::Vector3f(bank, attitude, heading) * core::utils::kDegreesPerRadian;
}

// The way back from axisAngleToEuler, with the angles in degrees. It multiplies three half-angle
// quaternions so that bank about x acts first, then attitude about z, then heading about y.
// Heading 90 alone gives w 0.7071 and v (0, 0.7071, 0), which is 90 degrees about y.
Eigen::AngleAxisf QtPropertiesModel::eulerToAxisAngle(float heading, float attitude, float bank)
{
    const float h = core::utils::degreesToRadians(heading) / 2.0f;
    const float a = core::utils::degreesToRadians(attitude) / 2.0f;
    const float b = core::utils::degreesToRadians(bank) / 2.0f;
    const float c1 = std::cos(h), s1 = std::sin(h);
    const float c2 = std::cos(a), s2 = std::sin(a);
    const float c3 = std::cos(b), s3 = std::sin(b);
    const float w = c1 * c2 * c3 - s1 * s2 * s3;
    Eigen::Vector3f v(c1 * c2 * s3 + s1 * s2 * c3, s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3);
    // Rounding may carry w just past 1, where acos has no value.
    const float angle = 2.0f * std::acos(std::min(1.0f, std::max(-1.0f, w)));
    // A v shorter than 0.001 is too small to give a reliable direction, so x serves as the axis.
    // Three zero angles end here with w 1 and angle 0, where the axis has no effect.
    const Eigen::Vector3f axis = v.squaredNorm() < 0.000001f ? Eigen::Vector3f::UnitX().eval() : v.normalized();
    return Eigen::AngleAxisf(angle, axis);
}

} // namespace qt
} // namespace velmaris
