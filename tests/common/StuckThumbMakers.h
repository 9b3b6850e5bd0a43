#pragma once
// Thumb makers stuck in reads that ignore the stop, as on a stalled network
// folder: while one of these is alive, every thumb the readers make blocks
// until Release(), noting when it first saw its stop. The close's wait is
// shortened to waitMs for the same lifetime.

#include "library/ImageReaderUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace libtest {

class StuckThumbMakers {
public:
    explicit StuckThumbMakers(int waitMs)
        : savedMaker_(ImageReader::ThumbMaker), savedWait_(ImageReader::CloseWaitMs)
    {
        ImageReader::CloseWaitMs = waitMs;
        ImageReader::ThumbMaker = [this](const QString&, const std::function<bool()>& stopRequested) {
            ++stuck_;
            bool seen = false;
            while (!release_) {
                if (!seen && stopRequested()) {
                    seen = true;
                    const std::lock_guard<std::mutex> hold(lock_);
                    asked_.push_back(std::chrono::steady_clock::now());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            --stuck_;
            return QImage();
        };
    }

    // Lets every stuck maker go and waits until they have ended.
    ~StuckThumbMakers()
    {
        EXPECT_TRUE(Release());
        QThread::msleep(20); // past their last look at the maker
        ImageReader::ThumbMaker = savedMaker_;
        ImageReader::CloseWaitMs = savedWait_;
    }

    int Stuck() const { return stuck_; }

    // Runs the event loop until n makers are stuck (at most 10 s).
    bool WaitForStuck(int n) const { return Spin([&] { return stuck_ >= n; }) && stuck_ == n; }

    int Asked() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return int(asked_.size());
    }

    // Time between the first and the last maker that saw its stop.
    long long AskSpreadMs() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (asked_.empty())
            return 0;
        const auto [first, last] = std::minmax_element(asked_.begin(), asked_.end());
        return std::chrono::duration_cast<std::chrono::milliseconds>(*last - *first).count();
    }

    // Lets them go; true when all have ended by themselves.
    bool Release()
    {
        release_ = true;
        return Spin([&] { return stuck_ == 0; });
    }

private:
    template <class Done>
    static bool Spin(Done done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(1);
        }
        return done();
    }

    ImageReader::ThumbMakerFn savedMaker_;
    int savedWait_;
    std::atomic<bool> release_{false};
    std::atomic<int> stuck_{0};
    mutable std::mutex lock_;
    std::vector<std::chrono::steady_clock::time_point> asked_;
};

} // namespace libtest
