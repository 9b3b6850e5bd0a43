/*
 * Holds the drag and its source panel in guarded pointers, which turn null when those objects die,
 * and passes the drop to a callback.
 */
#include "library/MyDragObject.h"

#include <QDrag>

const char* const TMyDragObject::MimeType = "application/x-grinvale-library-item";

TMyDragObject::TMyDragObject(QObject* dragControl) : dragControl_(dragControl)
{
    setData(QString::fromLatin1(MimeType), QByteArray());
}

QDrag* TMyDragObject::Drag() const
{
    return drag_.data();
}

void TMyDragObject::SetDrag(QDrag* drag)
{
    drag_ = drag;
}

void TMyDragObject::EndDrag(QObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(target, x, y);
}

const TMyDragObject* TMyDragObject::From(const QMimeData* mime)
{
    // The cast tests the object's class, not its format.
    return qobject_cast<const TMyDragObject*>(mime);
}
