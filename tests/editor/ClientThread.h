#pragma once
// A second start's blocking calls run on a thread of their own while this
// thread serves the first instance's events.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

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

// A hand-off message as a second start writes it: kind and payload length
// (little-endian 32-bit each), then the command line.
inline QByteArray HandOffFrame(quint32 kind, const QByteArray& line)
{
    QByteArray message(8, '\0');
    qToLittleEndian<quint32>(kind, message.data());
    qToLittleEndian<quint32>(quint32(line.size()), message.data() + 4);
    return message + line;
}

} // namespace editortest
