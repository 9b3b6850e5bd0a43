#pragma once
// The drag object of a library thumbnail. A drag out of a library panel
// carries one of these as its mime data; it names the dragged picture and
// says whether it is a template or a photo. Drop targets take it with
// TMyDragObject::From(), which only accepts an object made by this process,
// so a drag from another program that merely carries our private format is
// refused.

#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>

class QDrag;

class TMyDragObject : public QMimeData {
    Q_OBJECT
public:
    // The private format the drag advertises (no payload other programs could use).
    static const char* const MimeType;

    // dragControl: the panel the drag starts from (not owned).
    explicit TMyDragObject(QObject* dragControl = nullptr);

    // Full path of the dragged picture.
    QString FileName;
    // True for a template thumbnail, false for a photo.
    bool IsTemplate = false;
    // Called by EndDrag when set: the drop target (null when the drag was
    // cancelled or ended outside the program) and the screen point of the end.
    std::function<void(QObject* target, int x, int y)> OnEndDrag;

    QObject* DragControl() const { return dragControl_; }
    // The drag that carries this object while it runs; null once the
    // platform has freed it (or before it started).
    QDrag* Drag() const;
    void SetDrag(QDrag* drag);
    // Ends the drag: calls OnEndDrag when it is set.
    void EndDrag(QObject* target, int x, int y);

    // The library drag object behind mime, or null when mime is anything else.
    static const TMyDragObject* From(const QMimeData* mime);

private:
    QPointer<QObject> dragControl_;
    QPointer<QDrag> drag_;
};
