/*
 * Makes the editor's cursors from pictures in the program's resources, with a standard shape when
 * a picture cannot be loaded.
 */
#include "editor/EditorCursors.h"

#include <QPixmap>

namespace {

QCursor Load(const char* path, int hotX, int hotY, Qt::CursorShape fallback)
{
    const QPixmap picture{QString::fromLatin1(path)};
    if (picture.isNull())
        return QCursor(fallback);
    // The hot spot is counted in pixels from the picture's top left.
    return QCursor(picture, hotX, hotY);
}

} // namespace

QCursor RotateCursor() { return Load(":/cursors/rotate.png", 12, 12, Qt::CrossCursor); }
QCursor DragCursor() { return Load(":/cursors/drag.png", 1, 1, Qt::DragMoveCursor); }
QCursor CopyCursor() { return Load(":/cursors/copy.png", 1, 1, Qt::DragCopyCursor); }
