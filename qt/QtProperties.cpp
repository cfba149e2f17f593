#include "qt/QtProperties.h"

#include <QHeaderView>
#include <QTabWidget>

#include <vector>

#include "qt/QtPropertiesItemDelegate.h"

namespace velmaris {
namespace qt {

QtProperties::QtProperties(QWidget* parent)
    : QWidget(parent), basicsView(nullptr), coordView(nullptr), objectView(nullptr), layout(nullptr),
      delegate(nullptr)
{
    QTabWidget* tabs = new QTabWidget(this);
    layout = new QGridLayout();

    QStringList headers;
    headers << tr("Property") << tr("Value");
    model.reset(new QtPropertiesModel(headers, nullptr));
    delegate = new QtPropertiesItemDelegate(this);

    auto makeView = [&](std::initializer_list<int> hiddenRows) {
        QTreeView* view = new QTreeView(this);
        view->setModel(model.get());
        for (int row : hiddenRows)
            view->setRowHidden(row, QModelIndex(), true);
        view->setAlternatingRowColors(true);
        view->expandAll();
        view->setEditTriggers(QAbstractItemView::AllEditTriggers);
        view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->setItemDelegate(delegate);
        // Light and camera rows come and go with the selection; they show
        // expanded like the rest.
        connect(model.get(), &QAbstractItemModel::rowsInserted, view,
                [view](const QModelIndex& parent, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        view->expand(view->model()->index(row, 0, parent));
                });
        return view;
    };
    basicsView = makeView({1, 2, 3, 5, 6});
    coordView = makeView({0, 4, 5, 6});
    objectView = makeView({0, 1, 2, 3, 4});

    tabs->addTab(basicsView, tr("Basics"));
    tabs->addTab(coordView, tr("Coord"));
    tabs->addTab(objectView, tr("Object"));
    tabs->setCurrentWidget(coordView);
    layout->addWidget(tabs);
    setLayout(layout);
}

QtProperties::~QtProperties()
{
    // The scene holds the model among its controllers and the model holds
    // the scene: without this neither would ever be freed. The removal waits
    // for a running pass, so the model is not updated after this.
    if (boost::shared_ptr<scene::SceneManager> scene = registeredScene.lock())
        scene->removeSceneController(model);
    // The views go before the model they show.
    delete basicsView;
    delete coordView;
    delete objectView;
    basicsView = coordView = objectView = nullptr;
    model.reset();
}

void QtProperties::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    model->setEventManager(manager);
}

void QtProperties::setSceneManager(boost::shared_ptr<scene::SceneManager> sceneManager)
{
    if (!sceneManager)
        return;
    boost::shared_ptr<scene::SceneManager> previous = registeredScene.lock();
    if (previous == sceneManager)
        return; // registered already: a second entry would apply each edit twice
    if (previous) {
        previous->removeSceneController(model);
        closeEditors();
    }
    registeredScene = sceneManager;
    // Attaching to another scene drops the node shown and its pending edits.
    sceneManager->addSceneController(model);
}

void QtProperties::closeEditors()
{
    // An editor left open would go on showing, and editing, the cell of the
    // old scene's node.
    std::vector<QModelIndex> cells;
    std::vector<QModelIndex> parents(1, QModelIndex());
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            parents.push_back(model->index(row, 0, parent));
            for (int column = 0; column < model->columnCount(parent); ++column)
                cells.push_back(model->index(row, column, parent));
        }
    }
    for (QTreeView* view : {basicsView, coordView, objectView})
        for (const QModelIndex& cell : cells)
            if (QWidget* editor = view->indexWidget(cell))
                emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace qt
} // namespace velmaris
