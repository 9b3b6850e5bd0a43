/*
 * Renders the stored image, faded, onto a clear canvas of equal size.
 */
#include "library/DragFormUnit.h"

#include <QPainter>

QPixmap TDragForm::Picture() const
{
    if (bitmap_.isNull())
        return QPixmap();
    QImage img(bitmap_.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setOpacity(128.0 / 255.0);
    p.drawImage(0, 0, bitmap_);
    // The painter must release img before it is converted.
    p.end();
    return QPixmap::fromImage(img);
}
