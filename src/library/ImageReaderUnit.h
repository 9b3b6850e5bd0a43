#pragma once
// ImageReader: makes the thumbs of one list of library pictures off the GUI
// thread and hands each to the grid that shows the list. One reader serves a
// panel; it decodes up to DecodeThreads() pictures at a time, in grid order,
// so the first screen of a large category fills quickly. Each thumb travels
// by a queued signal with the load's generation, its index and its path, so
// the grid's GUI thread stores it and the worker never waits for the GUI
// thread: stopping (requestInterruption, then wait) cannot deadlock. Files
// that are not regular files are refused without being waited for, and a
// stop waits a bounded time (StopReader) even if a read hangs.

#include <QDeadlineTimer>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class FolderSnapshot;
class ThumbGrid;

class ImageReader : public QThread {
    Q_OBJECT
public:
    explicit ImageReader(QObject* parent = nullptr);
    ~ImageReader() override;

    // The grid that receives the thumbs (its current generation is taken
    // now, so call this after the grid was filled).
    void SetNotifyWindow(ThumbGrid* grid);
    // Appends the paths (index i is grid item i). Before start only.
    void SetFileList(const QStringList& files);
    // Asks the thread to stop after the pictures it is making and waits.
    void Stop();
    // Stops reader and deletes it, waiting at most maxWaitMs for the pictures
    // in hand. A reader that has not ended by then (a read that hangs on a
    // stalled file system) is let go: it is cut off from every grid, so its
    // thumbs arrive nowhere, and it deletes itself once it ends. True when
    // the reader ended within the time.
    static constexpr int kStopWaitMs = 2000;
    static bool StopReader(std::unique_ptr<ImageReader> reader, int maxWaitMs = kStopWaitMs);
    // Stops and deletes every reader in readers: all are asked to stop first,
    // then waited for together until deadline, so readers stuck in reads cost
    // one wait between them, not one each. Those that have not ended by then
    // are let go as StopReader lets one go. True when all ended in time.
    static bool StopReaders(std::vector<std::unique_ptr<ImageReader>> readers, QDeadlineTimer deadline);
    // The wait of a panel's close for its readers (kStopWaitMs; tests
    // shorten it).
    static int CloseWaitMs;

    // The thumb of one library picture as the grid stores it: MakeThumb with
    // a scaled decode, then 80 on its longer side. Any thread. folder: a
    // snapshot of the picture's folder, when the caller holds one.
    static QImage MakeGridThumb(const QString& path, const FolderSnapshot* folder = nullptr);
    // Pictures decoded at once: the machine's cores, at most kMaxDecodeThreads.
    static constexpr int kMaxDecodeThreads = 4;
    static int DecodeThreads();

    // Makes each thumb for run(): MakeGridThumb unless replaced, so tests can
    // hold the reader at a chosen picture. stopRequested tells whether the
    // reader has been asked to stop. Set it only while no reader runs.
    using ThumbMakerFn = std::function<QImage(const QString& path, const std::function<bool()>& stopRequested)>;
    static ThumbMakerFn ThumbMaker;

signals:
    void ThumbReady(quint64 generation, int index, const QString& path, const QImage& thumb);

protected:
    void run() override;

private:
    // Cuts reader off from every grid and has it delete itself once it ends.
    static void LetGo(std::unique_ptr<ImageReader> reader);

    QStringList files_;
    quint64 generation_ = 0;
};
