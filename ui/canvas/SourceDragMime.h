#pragma once
// The MIME type under which the main window's source tree drags a source or a
// crop. The canvas accepts drops of this type only; the source tree puts its
// drag data under it.

#include <QString>

inline QString sourceTreeMimeType()
{
    return QStringLiteral("application/x-kyr-source-tree-item");
}
