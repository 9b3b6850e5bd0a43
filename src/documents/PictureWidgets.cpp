/*
 * Renders a template preview at the label's current size and sets it as its pixmap; a label
 * without a parent supplies the background colour itself.
 */
#include "documents/PictureWidgets.h"

#include "documents/PictureHelpers.h"

#include <QLabel>
#include <QPixmap>

void DrawTemplatePreview(const QString& path, QLabel* box)
{
    if (!box)
        return;
    const QWidget* parent = box->parentWidget() ? box->parentWidget() : box;
    const QColor background = parent->palette().color(parent->backgroundRole());
    QImage image;
    if (!DrawTemplatePreviewImage(path, box->width(), box->height(), background, image))
        return;
    box->setPixmap(QPixmap::fromImage(image));
    box->update();
}
