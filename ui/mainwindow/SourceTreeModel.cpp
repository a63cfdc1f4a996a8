/*
 * Builds the drag data for the source tree: a drag carries only the row pair of its first index
 * under sourceTreeMimeType, offers only a copy, and the tree itself takes no drops.
 */
#include "ui/mainwindow/SourceTreeModel.h"

#include "ui/canvas/SourceDragMime.h"

#include <QMimeData>

SourceTreeModel::SourceTreeModel(QObject *parent) : QStandardItemModel(parent) {}

QStringList SourceTreeModel::mimeTypes() const
{
    return {sourceTreeMimeType()};
}

QMimeData *SourceTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !indexes.first().isValid())
        return nullptr;
    const QModelIndex index = indexes.first();
    // A row with a valid parent is a crop listed under its source.
    const bool crop = index.parent().isValid();
    const int sourceRow = crop ? index.parent().row() : index.row();
    const int cropRow = crop ? index.row() : -1;
    auto *data = new QMimeData;
    // For example, crop row 2 under source row 1 gives "1 2", and source row 3 gives "3 -1".
    data->setData(sourceTreeMimeType(), QByteArray::number(sourceRow) + ' ' + QByteArray::number(cropRow));
    return data;
}

Qt::DropActions SourceTreeModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions SourceTreeModel::supportedDropActions() const
{
    return Qt::IgnoreAction;
}
