// One instance per user: the hand-over of a second start's command line.
#include "editor/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <cstring>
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
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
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
