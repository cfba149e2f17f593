#include "qt/QtMaterialPanelModel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QThread>

#include <boost/bind/bind.hpp>

#include "scene/material/Material.h"

namespace velmaris {
namespace qt {

QtMaterialPanelModel::QtMaterialPanelModel(QObject* parent)
    : QAbstractTableModel(parent), core::event::EventBase(), pending(true), columns(0), rows(0)
{
    registerHandler(core::event::EventType("SceneAttached"),
                    boost::bind(&QtMaterialPanelModel::handleSceneAttached, this, boost::placeholders::_1));
    registerHandler(core::event::EventType("SceneUpdate"),
                    boost::bind(&QtMaterialPanelModel::handleSceneUpdate, this, boost::placeholders::_1));
}

QtMaterialPanelModel::~QtMaterialPanelModel()
{
    // No handler may run on a half-destroyed model.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
}

void QtMaterialPanelModel::setColumnCount(int n)
{
    columns = n;
    beginResetModel();
    layOut();
    endResetModel();
}

void QtMaterialPanelModel::reloadMaterials()
{
    std::vector<std::string> ids;
    if (scene) {
        for (const boost::shared_ptr<scene::Material>& material : scene->getMaterialList())
            if (material)
                ids.push_back(material->getMaterialID());
    }
    if (QThread::currentThread() == thread()) {
        applyMaterialIds(ids);
        return;
    }
    // Qt models and their views live on one thread: the reset happens there.
    bool post = false;
    {
        boost::lock_guard<boost::mutex> lock(handoffMutex);
        handoffIds.swap(ids);
        post = !handoffPosted;
        handoffPosted = true;
    }
    // A model destroyed before the call runs drops it.
    if (post)
        QMetaObject::invokeMethod(this, "takeMaterialIds", Qt::QueuedConnection);
}

void QtMaterialPanelModel::takeMaterialIds()
{
    std::vector<std::string> ids;
    {
        boost::lock_guard<boost::mutex> lock(handoffMutex);
        ids.swap(handoffIds);
        handoffPosted = false;
    }
    applyMaterialIds(ids);
}

void QtMaterialPanelModel::applyMaterialIds(const std::vector<std::string>& ids)
{
    beginResetModel();
    materialIds.clear();
    materialIds.reserve(static_cast<int>(ids.size()));
    for (const std::string& id : ids)
        materialIds.push_back(QString::fromStdString(id));
    layOut();
    endResetModel();
}

void QtMaterialPanelModel::layOut()
{
    // Before the first resize there are no columns and nothing to show.
    if (columns < 1 || materialIds.isEmpty())
        rows = 0;
    else
        rows = materialIds.size() / columns + 1;
}

int QtMaterialPanelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows;
}

int QtMaterialPanelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant QtMaterialPanelModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || columns < 1)
        return QVariant();
    const int position = index.row() * columns + index.column();
    if (position < 0 || position >= materialIds.size())
        return QVariant();
    return materialIds[position];
}

QVariant QtMaterialPanelModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

QMimeData* QtMaterialPanelModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.size() != 1)
        return nullptr;
    const QString id = data(indexes.front(), Qt::DisplayRole).toString();
    if (id.isEmpty())
        return nullptr;
    QMimeData* mime = new QMimeData();
    mime->setText(id);
    return mime;
}

Qt::ItemFlags QtMaterialPanelModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

void QtMaterialPanelModel::attach(boost::shared_ptr<scene::SceneManager> newScene)
{
    if (!newScene)
        return;
    bool another = false;
    {
        boost::lock_guard<boost::mutex> lock(queueMutex);
        another = scene && scene != newScene;
        scene = newScene;
        pending = true;
    }
    if (!another)
        return;
    // The old scene's tiles go at once, not when the new scene's first pass
    // hands its list over: until then a tile would still be chosen, dragged
    // and dropped with a material of the old scene. A list the old scene
    // handed over and the GUI thread has not taken yet goes too.
    const bool here = QThread::currentThread() == thread();
    bool post = false;
    {
        boost::lock_guard<boost::mutex> lock(handoffMutex);
        handoffIds.clear();
        // Elsewhere the empty list is handed over like any other, so that
        // the new scene's list, handed over later, replaces it.
        if (!here) {
            post = !handoffPosted;
            handoffPosted = true;
        }
    }
    if (here)
        applyMaterialIds(std::vector<std::string>());
    else if (post)
        QMetaObject::invokeMethod(this, "takeMaterialIds", Qt::QueuedConnection);
}

void QtMaterialPanelModel::queueReload()
{
    boost::lock_guard<boost::mutex> lock(queueMutex);
    pending = true;
}

void QtMaterialPanelModel::handleSceneAttached(core::event::Event)
{
    queueReload();
}

void QtMaterialPanelModel::handleSceneUpdate(core::event::Event event)
{
    if (event.getEventData().getArg(1) == "MaterialList")
        queueReload();
}

bool QtMaterialPanelModel::update(boost::posix_time::time_duration)
{
    if (!pending.load())
        return false;
    // However many reloads were asked for since the last pass, one gathers
    // the list as it is now.
    boost::lock_guard<boost::mutex> lock(queueMutex);
    pending = false;
    reloadMaterials();
    return true;
}

} // namespace qt
} // namespace velmaris
