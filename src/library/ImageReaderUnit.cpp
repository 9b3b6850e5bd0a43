#include "library/ImageReaderUnit.h"

#include "documents/PictureHelpers.h"
#include "library/ThumbGrid.h"

ImageReader::ImageReader(QObject* parent) : QThread(parent) {}

ImageReader::~ImageReader()
{
    Stop();
}

void ImageReader::SetNotifyWindow(ThumbGrid* grid)
{
    if (!grid)
        return;
    generation_ = grid->Model()->Generation();
    // Queued: the model (a GUI-thread object) stores the thumb on its own
    // thread; a model that is gone receives nothing.
    connect(this, &ImageReader::ThumbReady, grid->Model(), &ThumbModel::DeliverThumb, Qt::QueuedConnection);
}

void ImageReader::SetFileList(const QStringList& files)
{
    files_ += files;
}

void ImageReader::Stop()
{
    requestInterruption();
    wait();
}

QImage ImageReader::MakeGridThumb(const QString& path)
{
    const imaging::Bitmap bmp = MakeThumb(path, ThumbGrid::kCell);
    if (bmp.empty())
        return QImage();
    const QImage wrapped(bmp.bytes(), bmp.width(), bmp.height(), bmp.stride(), QImage::Format_RGB32);
    // FitThumb makes a new image, so nothing refers to bmp afterwards.
    QImage thumb = FitThumb(wrapped);
    if (thumb.constBits() == wrapped.constBits())
        thumb = wrapped.copy();
    return thumb;
}

void ImageReader::run()
{
    for (int i = 0; i < files_.size(); ++i) {
        if (isInterruptionRequested())
            break;
        const QString& path = files_[i];
        emit ThumbReady(generation_, i, path, MakeGridThumb(path));
    }
    files_.clear();
}
