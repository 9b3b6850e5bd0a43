#include "library/ImageReaderUnit.h"

#include "documents/FolderSnapshot.h"
#include "documents/PictureHelpers.h"
#include "library/ThumbGrid.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

ImageReader::ThumbMakerFn ImageReader::ThumbMaker;
int ImageReader::CloseWaitMs = ImageReader::kStopWaitMs;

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

bool ImageReader::StopReader(std::unique_ptr<ImageReader> reader, int maxWaitMs)
{
    std::vector<std::unique_ptr<ImageReader>> one;
    one.push_back(std::move(reader));
    return StopReaders(std::move(one), QDeadlineTimer(std::max(maxWaitMs, 0)));
}

bool ImageReader::StopReaders(std::vector<std::unique_ptr<ImageReader>> readers, QDeadlineTimer deadline)
{
    for (const std::unique_ptr<ImageReader>& reader : readers)
        if (reader)
            reader->requestInterruption();
    bool allEnded = true;
    for (std::unique_ptr<ImageReader>& reader : readers) {
        if (!reader)
            continue;
        if (reader->wait(deadline)) {
            reader.reset();
            continue;
        }
        allEnded = false;
        LetGo(std::move(reader));
    }
    return allEnded;
}

void ImageReader::LetGo(std::unique_ptr<ImageReader> reader)
{
    ImageReader* stray = reader.release();
    disconnect(stray, &ImageReader::ThumbReady, nullptr, nullptr);
    connect(stray, &QThread::finished, stray, &QObject::deleteLater);
    if (stray->isFinished())
        stray->deleteLater(); // it ended between the wait and the connect
}

QImage ImageReader::MakeGridThumb(const QString& path, const FolderSnapshot* folder)
{
    const imaging::Bitmap bmp = MakeThumb(path, ThumbGrid::kCell, nullptr, folder);
    if (bmp.empty())
        return QImage();
    const QImage wrapped(bmp.bytes(), bmp.width(), bmp.height(), bmp.stride(), QImage::Format_RGB32);
    // FitThumb makes a new image, so nothing refers to bmp afterwards.
    QImage thumb = FitThumb(wrapped);
    if (thumb.constBits() == wrapped.constBits())
        thumb = wrapped.copy();
    return thumb;
}

int ImageReader::DecodeThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaxDecodeThreads);
}

void ImageReader::run()
{
    // Pictures are taken in grid order by up to DecodeThreads() threads (this
    // one and helpers); each thumb is sent as soon as it is made. The stop
    // flag is tested before each picture, so a stop waits at most for the
    // pictures already begun.
    //
    // Each folder the list draws from is listed once, by the first thread
    // that needs it, and that snapshot answers for all its pictures.
    const int count = int(files_.size());
    std::atomic<int> next{0};
    const std::function<bool()> stopRequested = [this] { return isInterruptionRequested(); };
    std::mutex foldersLock;
    std::map<QString, std::unique_ptr<const FolderSnapshot>> folders;
    auto folderOf = [&](const QString& path) -> const FolderSnapshot* {
        const QString folder = QFileInfo(path).path();
        const std::lock_guard<std::mutex> hold(foldersLock);
        std::unique_ptr<const FolderSnapshot>& snapshot = folders[folder];
        if (!snapshot)
            snapshot = std::make_unique<const FolderSnapshot>(folder);
        return snapshot.get();
    };
    auto work = [&] {
        for (;;) {
            if (isInterruptionRequested())
                return;
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            const QString& path = files_.at(i); // const access: no detach across threads
            emit ThumbReady(generation_, i, path,
                            ThumbMaker ? ThumbMaker(path, stopRequested) : MakeGridThumb(path, folderOf(path)));
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(count, DecodeThreads()); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers)
        h.join();
    files_.clear();
}
