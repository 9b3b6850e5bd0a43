#pragma once
// The editor's own cursors, drawn for the program (resources/cursors).

#include <QCursor>

// "crFRotate": turning a layer with the rotate handle.
QCursor RotateCursor();
// The drag cursor of library drags over the editing view.
QCursor DragCursor();
// "crFCopy": a photo dragged outside the template's hole.
QCursor CopyCursor();
