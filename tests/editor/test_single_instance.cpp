// One instance per user: the hand-over of a second start's command line.
#include "editor/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs a blocking client call on another thread while this thread serves.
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

// Serves events on this thread for ms milliseconds.
void Serve(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A local socket bound to name without Qt; -1 when that fails.
int BoundSocket(const QString& name, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    if (size_t(path.size()) >= sizeof(addr.sun_path))
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A listening socket with a queue of one connection, and one connection that
// fills it: an instance stopped long enough for its queue to run full.
struct FullQueue {
    int listener = -1;
    int queued = -1;

    explicit FullQueue(const QString& name)
    {
        sockaddr_un addr{};
        listener = BoundSocket(name, addr);
        if (listener < 0 || ::listen(listener, 0) != 0)
            return;
        queued = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(queued, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(queued);
            queued = -1;
        }
    }
    ~FullQueue()
    {
        if (queued >= 0)
            ::close(queued);
        if (listener >= 0)
            ::close(listener);
    }
};

struct Server {
    QTemporaryDir dir;
    QString name = dir.path() + "/Grinvale Class";
    SingleInstance instance{name};
    QStringList received;

    Server()
    {
        QObject::connect(&instance, &SingleInstance::commandLineReceived,
                         [this](const QString& line) { received << line; });
    }
};

} // namespace

TEST(SingleInstance, SecondStartHandsOverItsCommandLine)
{
    Server s;
    ASSERT_TRUE(s.instance.Listen());
    const QString line = "\"/home/u/My Projects/Party \u00e9t\u00e9.grvp\"";
    SingleInstance second(s.name);
    EXPECT_TRUE(RunClient([&] { return second.HandOff(line, 3000); }));
    EXPECT_EQ(s.received, QStringList{line});
}

TEST(SingleInstance, SecondStartWithoutCommandLineEndsSilently)
{
    Server s;
    ASSERT_TRUE(s.instance.Listen());
    SingleInstance second(s.name);
    EXPECT_TRUE(RunClient([&] { return second.HandOff(QString(), 3000); }));
    EXPECT_TRUE(s.received.isEmpty());
}

TEST(SingleInstance, NoRunningInstanceMeansStartUp)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path() + "/Grinvale Class");
    EXPECT_FALSE(first.HandOff("\"/x.grvp\"", 500));
    EXPECT_TRUE(first.Listen());
}

TEST(SingleInstance, SocketLeftByACrashDoesNotBlock)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Grinvale Class";
    {
        // A socket file with nobody behind it, as a killed instance leaves it.
        sockaddr_un addr{};
        const int fd = BoundSocket(name, addr);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(name));
    }
    SingleInstance next(name);
    EXPECT_FALSE(next.HandOff("\"/x.grvp\"", 500));
    EXPECT_TRUE(next.Listen());
    QStringList received;
    QObject::connect(&next, &SingleInstance::commandLineReceived, [&](const QString& l) { received << l; });
    SingleInstance third(name);
    EXPECT_TRUE(RunClient([&] { return third.HandOff("\"/y.grvp\"", 3000); }));
    EXPECT_EQ(received, QStringList{"\"/y.grvp\""});
}

TEST(SingleInstance, LiveInstanceIsNotReplaced)
{
    Server s;
    ASSERT_TRUE(s.instance.Listen());
    SingleInstance rival(s.name);
    EXPECT_FALSE(rival.Listen());
    EXPECT_TRUE(s.instance.IsListening());
}

TEST(SingleInstance, OtherKindsAndOtherUsersAreIgnored)
{
    Server s;
    ASSERT_TRUE(s.instance.Listen());
    // Another kind of message.
    EXPECT_FALSE(RunClient([&] { return SingleInstance::SendMessage(s.name, 13, "\"/x.grvp\"", 2000); }));
    // A length beyond the limit.
    EXPECT_FALSE(RunClient([&] {
        return SingleInstance::SendMessage(s.name, SingleInstance::kHandOffKind,
                                           QByteArray(SingleInstance::kMaxCommandLineBytes + 1, 'a'), 2000);
    }));
    EXPECT_TRUE(s.received.isEmpty());
    // A peer of another user id.
    s.instance.SetAllowedUid(getuid() + 1);
    EXPECT_FALSE(RunClient([&] { return SingleInstance::SendMessage(s.name, 12, "\"/x.grvp\"", 2000); }));
    EXPECT_TRUE(s.received.isEmpty());
    // The right kind from the right user still gets through.
    s.instance.SetAllowedUid(getuid());
    EXPECT_TRUE(RunClient([&] { return SingleInstance::SendMessage(s.name, 12, "\"/x.grvp\"", 2000); }));
    EXPECT_EQ(s.received, QStringList{"\"/x.grvp\""});
}

TEST(SingleInstance, UnacknowledgedHandOffStartsANormalInstance)
{
    // An instance that takes the connection but never answers (hung, or not
    // yet reading): the second start must not end and lose the file.
    QTemporaryDir dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.path() + "/Grinvale Class"));
    SingleInstance second(silent.fullServerName());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(second.HandOff("\"/x.grvp\"", 300));
    EXPECT_LT(t.elapsed(), 5000);
    // Without a command line there is nothing to lose: it still ends.
    EXPECT_TRUE(second.HandOff(QString(), 300));
}

TEST(SingleInstance, AHandOffIsActedOnExactlyOnce)
{
    // The second start opens the project itself when its hand-off was not
    // committed; the first instance opens it when it was.
    struct Case {
        const char* name;
        bool firstServesWhileSecondWaits;
        bool handedOff;
    };
    const Case cases[] = {
        {"first instance answers in time", true, true},
        {"first instance reads only after the wait ran out", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server s;
        ASSERT_TRUE(s.instance.Listen());
        SingleInstance second(s.name);
        bool handedOff = false;
        if (c.firstServesWhileSecondWaits) {
            handedOff = RunClient([&] { return second.HandOff("\"/p2.grvp\"", 3000); });
        } else {
            // The first instance's thread is stalled for the whole wait: the
            // message stays unread in the socket until the second start gave up.
            std::thread client([&] { handedOff = second.HandOff("\"/p2.grvp\"", 300); });
            client.join();
        }
        // Then the first instance runs again and reads what was left for it.
        Serve(500);
        EXPECT_EQ(handedOff, c.handedOff);
        const int opened = int(s.received.size()) + (handedOff ? 0 : 1);
        EXPECT_EQ(opened, 1);
    }
}

TEST(SingleInstance, ACommitSentInTimeCountsAfterAStallOfTheFirstInstance)
{
    // The first instance answers, then stalls past its limit for unfinished
    // connections; the commit the second start sent meanwhile still counts.
    Server s;
    s.instance.SetStalledConnectionMs(100);
    ASSERT_TRUE(s.instance.Listen());
    std::atomic<bool> answered{false};
    std::atomic<bool> commit{false};
    bool committed = false;
    std::thread client([&] {
        QLocalSocket socket;
        socket.connectToServer(s.name);
        if (!socket.waitForConnected(2000))
            return;
        const QByteArray line = "\"/p2.grvp\"";
        QByteArray message(8, '\0');
        qToLittleEndian<quint32>(SingleInstance::kHandOffKind, message.data());
        qToLittleEndian<quint32>(quint32(line.size()), message.data() + 4);
        socket.write(message + line);
        socket.waitForBytesWritten(2000);
        answered = socket.waitForReadyRead(2000) && socket.read(1) == QByteArray(1, SingleInstance::kReadyByte);
        while (answered && !commit)
            std::this_thread::yield();
        socket.write(&SingleInstance::kCommitByte, 1);
        committed = socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    });
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    commit = true;
    client.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(committed);
    EXPECT_TRUE(s.received.isEmpty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Serve(300);
    EXPECT_EQ(s.received, QStringList{"\"/p2.grvp\""});
}

TEST(SingleInstance, AStalledInstanceWithAFullQueueKeepsItsName)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Grinvale Class";
    FullQueue stalled(name);
    ASSERT_GE(stalled.queued, 0);
    SingleInstance next(name);
    EXPECT_FALSE(next.Listen());
    EXPECT_TRUE(QFile::exists(name));
    // The stalled instance's socket is still the one behind the name.
    EXPECT_GE(::accept(stalled.listener, nullptr, nullptr), 0);
}

TEST(SingleInstance, AStartThatGaveUpListensOnceTheFirstInstanceEnds)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Grinvale Class";
    auto first = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(first->Listen());
    SingleInstance second(name);
    second.ListenWhenFree(50);
    Serve(200);
    EXPECT_FALSE(second.IsListening());
    EXPECT_TRUE(first->IsListening());

    first.reset();
    Serve(300);
    ASSERT_TRUE(second.IsListening());
    QStringList received;
    QObject::connect(&second, &SingleInstance::commandLineReceived, [&](const QString& l) { received << l; });
    SingleInstance third(name);
    EXPECT_TRUE(RunClient([&] { return third.HandOff("\"/p3.grvp\"", 3000); }));
    EXPECT_EQ(received, QStringList{"\"/p3.grvp\""});
}
