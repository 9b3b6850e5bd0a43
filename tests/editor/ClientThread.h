#pragma once
// A second start's blocking calls run on a thread of their own while this
// thread serves the first instance's events.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace editortest {

// Runs call on another thread and serves events here until it returns.
template <typename Call>
bool RunClient(Call call)
{
    std::atomic<bool> done{false};
    bool result = false;
    std::thread client([&] {
        result = call();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    client.join();
    QCoreApplication::processEvents();
    return result;
}

} // namespace editortest
