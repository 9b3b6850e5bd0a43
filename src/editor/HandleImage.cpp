/*
 * Draws one fixed picture and turns mouse events into signals that carry the sender and a
 * whole-pixel position, leaving the meaning of a drag to the connected code.
 */
#include "editor/HandleImage.h"

#include <QMouseEvent>
#include <QPainter>

HandleImage::HandleImage(const QString& objectName, int number, const QPixmap& picture, QWidget* parent)
    : QWidget(parent), number_(number), picture_(picture)
{
    setObjectName(objectName);
    // A null pixmap has no size, so 13 by 13 keeps the widget from collapsing.
    setFixedSize(picture_.isNull() ? QSize(13, 13) : picture_.size());
    // With tracking on, moved is also emitted while no button is held.
    setMouseTracking(true);
    hide();
}

void HandleImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

void HandleImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit pressed(this, event->button(), pos.x(), pos.y());
}

void HandleImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit moved(this, event->buttons(), pos.x(), pos.y());
}

void HandleImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit released(this, event->button(), pos.x(), pos.y());
}
