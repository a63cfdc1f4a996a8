#pragma once
// The model of the main window's source tree. A row dragged out of the tree
// travels under the canvas's own MIME type (sourceTreeMimeType), so the
// canvas takes drops from the tree and from nothing else; the drag only
// copies, so no drop can remove a row from the tree.

#include <QStandardItemModel>

class SourceTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit SourceTreeModel(QObject *parent = nullptr);

    QStringList mimeTypes() const override;
    // "<source row> <crop row>" of the first index; crop row -1 for a source.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
};
