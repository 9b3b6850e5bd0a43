// One instance per user: the hand-over of a second start's command line.
#include "editor/SingleInstance.h"

#include "ClientThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using editortest::RunClient;

namespace {

// Serves events on this thread for ms milliseconds.
void Serve(int ms)
{
    QElapsedTimer t;
    t.start();
    // processEvents returns as soon as nothing is pending, so the loop keeps polling until ms have
    // passed. Callers get the full time even when idle, which lets them check that something did
    // not arrive.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A local socket bound to name without Qt; -1 when that fails.
int BoundSocket(const QString& name, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    // The path must leave room for the terminating zero that the cleared address supplies, so a
    // path exactly as long as sun_path is refused too. On Linux, where sun_path has 108 bytes, 107
    // is the longest accepted.
    if (size_t(path.size()) >= sizeof(addr.sun_path))
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file, and closing the descriptor does not remove it.
    // SocketLeftByACrashDoesNotBlock relies on that to leave a dead socket behind.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A listening socket with a queue of one connection, and one connection that
// fills it: an instance stopped long enough for its queue to run full.
struct FullQueue {
    // Both descriptors are -1 while not open. The destructor closes only what is open, and a test
    // checks queued to learn whether the set-up worked.
    int listener = -1;
    int queued = -1;

    explicit FullQueue(const QString& name)
    {
        sockaddr_un addr{};
        listener = BoundSocket(name, addr);
        if (listener < 0 || ::listen(listener, 0) != 0)
            return;
        queued = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // A Unix stream connect succeeds once the kernel has queued the connection, so nobody has
        // to accept it for the queue to be full.
        if (::connect(queued, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(queued);
            // Keeps the destructor from closing the same number a second time.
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

// A first instance in a folder of its own. The member order matters: dir gives name and name gives
// instance, and in reverse the instance ends before its folder is deleted. It does not listen by
// itself, so a test can change settings before it calls Listen.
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
    // The first instance answers from this thread's event loop, so the second start's blocking
    // wait has to run on another thread.
    EXPECT_TRUE(RunClient([&] { return second.HandOff(line, 3000); }));
    EXPECT_EQ(s.received, QStringList{line});
}

TEST(SingleInstance, SecondStartWithoutCommandLineEndsSilently)
{
    Server s;
    ASSERT_TRUE(s.instance.Listen());
    SingleInstance second(s.name);
    EXPECT_TRUE(RunClient([&] { return second.HandOff(QString(), 3000); }));
    // A true result tells the second start to end, yet no signal may be emitted: even an empty
    // line would have added an entry here.
    EXPECT_TRUE(s.received.isEmpty());
}

TEST(SingleInstance, NoRunningInstanceMeansStartUp)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path() + "/Grinvale Class");
    EXPECT_FALSE(first.HandOff("\"/x.grvp\"", 500));
    // The same object that found nobody to hand over to must then be able to take the name itself,
    // which is the order of a normal first start.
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
    // Listening is not proof enough, since the dead socket file had the same name. A third start
    // has to reach next through it.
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
    EXPECT_FALSE(RunClient([&] { return SingleInstance::SendMessage(s.name, 13, "\"/x.grvp\"", 2000, getuid()); }));
    // A length beyond the limit.
    EXPECT_FALSE(RunClient([&] {
        // One byte over the limit, the smallest length that must be refused.
        return SingleInstance::SendMessage(s.name, SingleInstance::kHandOffKind,
                                           QByteArray(SingleInstance::kMaxCommandLineBytes + 1, 'a'), 2000, getuid());
    }));
    EXPECT_TRUE(s.received.isEmpty());
    // A peer of another user id.
    s.instance.SetAllowedUid(getuid() + 1);
    // The server now expects a user id one above the real one, so this process looks like a
    // stranger without a second account being needed.
    EXPECT_FALSE(RunClient([&] { return SingleInstance::SendMessage(s.name, 12, "\"/x.grvp\"", 2000, getuid()); }));
    EXPECT_TRUE(s.received.isEmpty());
    // The right kind from the right user still gets through.
    s.instance.SetAllowedUid(getuid());
    EXPECT_TRUE(RunClient([&] { return SingleInstance::SendMessage(s.name, 12, "\"/x.grvp\"", 2000, getuid()); }));
    // Exactly one entry shows that the refused messages were not merely delayed and did not stop
    // the server from taking a good one.
    EXPECT_EQ(s.received, QStringList{"\"/x.grvp\""});
}

TEST(SingleInstance, AHolderThatNeverAnswersIsNoInstance)
{
    // Something takes the connection but never answers (hung, or not an
    // instance at all): the second start must not end, with a project to
    // open or without one.
    QTemporaryDir dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.path() + "/Grinvale Class"));
    SingleInstance second(silent.fullServerName());
    for (const QString& line : {QStringLiteral("\"/x.grvp\""), QString()}) {
        SCOPED_TRACE(line.toStdString());
        QElapsedTimer t;
        t.start();
        // Called directly on this thread, so no events are served meanwhile and silent cannot
        // react. The kernel still completes the connection, which is the case wanted here.
        EXPECT_FALSE(second.HandOff(line, 300));
        // Much looser than the 300 ms asked for, so a slow machine passes while a wait without end
        // does not.
        EXPECT_LT(t.elapsed(), 5000);
    }
}

TEST(SingleInstance, NothingIsSentToAServerOfAnotherUser)
{
    // Whoever listens under the name is checked before the command line goes.
    struct Case {
        const char* name;
        bool sameUser;
    };
    for (const Case& c : {Case{"same user", true}, Case{"another user", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(dir.path() + "/Grinvale Class"));
        QByteArray heard;
        QObject::connect(&listener, &QLocalServer::newConnection, [&] {
            QLocalSocket* peer = listener.nextPendingConnection();
            // peer is captured by value because the local pointer is gone once the outer lambda
            // returns; heard outlives the connection handling and is captured by reference.
            QObject::connect(peer, &QLocalSocket::readyRead, [&heard, peer] {
                heard += peer->readAll();
                // Plays a first instance just far enough for HandOff to succeed: the ready byte is
                // the answer a second start waits for before it commits.
                peer->write(&SingleInstance::kReadyByte, 1);
            });
        });
        SingleInstance second(listener.fullServerName());
        if (!c.sameUser)
            second.SetAllowedUid(getuid() + 1);
        EXPECT_EQ(RunClient([&] { return second.HandOff("\"/home/u/secret.grvp\"", 2000); }), c.sameUser);
        // Gives bytes still under way time to arrive, so that in the other-user case an empty
        // heard means nothing was sent, not that it was read too early.
        Serve(100);
        EXPECT_EQ(heard.contains("secret.grvp"), c.sameUser);
    }
}

TEST(SingleInstance, ALockThatIsNoRegularFileIsNeverOpened)
{
    // A fifo under the lock's name would hold the start for good; the start
    // goes on alone instead. A lock file left behind by a crash is taken over.
    struct Case {
        const char* name;
        // Puts the obstacle at the lock's path before the instance starts; false means the case
        // could not be set up.
        std::function<bool(const QByteArray& lock)> make;
        bool listens;
    };
    const Case cases[] = {
        {"fifo", [](const QByteArray& lock) { return ::mkfifo(lock, 0600) == 0; }, false},
        {"folder", [](const QByteArray& lock) { return ::mkdir(lock, 0700) == 0; }, false},
        {"link", [](const QByteArray& lock) { return ::symlink("/dev/zero", lock) == 0; }, false},
        {"file left behind", [](const QByteArray& lock) {
             QFile f(QFile::decodeName(lock));
             return f.open(QIODevice::WriteOnly) && f.write("999999\ngrinvale\n\n") > 0;
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString name = dir.path() + "/Grinvale Class";
        const QByteArray lock = QFile::encodeName(name + ".lock");
        ASSERT_TRUE(c.make(lock));
        // Should the fifo be opened after all, a writer lets the test fail
        // rather than hang.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            // Waits at most 50 times 100 ms, 5 seconds, but looks at done between the steps so
            // that join returns soon after Listen does.
            for (int i = 0; i < 50 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                // Opening a fifo for writing releases a reader blocked in its own open. O_NONBLOCK
                // makes the call fail at once when there is no reader, so the watchdog cannot hang
                // either.
                const int fd = ::open(lock, O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QElapsedTimer t;
        t.start();
        SingleInstance first(name);
        EXPECT_EQ(first.Listen(), c.listens);
        done = true;
        watchdog.join();
        // The limit lies below the watchdog's 5 seconds, so a Listen that returned only because
        // the watchdog stepped in still fails the test.
        EXPECT_LT(t.elapsed(), 2000);
    }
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
            // Joining without serving events is the stall: the kernel takes the connection and the
            // message, but nobody answers before the 300 ms run out.
            client.join();
        }
        // Then the first instance runs again and reads what was left for it.
        Serve(500);
        EXPECT_EQ(handedOff, c.handedOff);
        // Counts who opens the project: one for each line received, plus one if the second start
        // kept it. Answered in time gives 1 + 0, stalled gives 0 + 1. A lost project would give 0
        // and one opened twice 2.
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
    // Speaks the second start's side by hand so the test can hold the commit back: send the frame,
    // wait for the ready byte, then send the commit byte once commit is set.
    std::thread client([&] {
        QLocalSocket socket;
        socket.connectToServer(s.name);
        if (!socket.waitForConnected(2000))
            return;
        const QByteArray line = "\"/p2.grvp\"";
        socket.write(editortest::HandOffFrame(SingleInstance::kHandOffKind, line));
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
    // Events are served only until the ready byte has reached the client. Leaving the loop begins
    // the stall, so the commit arrives while the first instance is not reading.
    while (!answered && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Set even when no answer came, and joined before the assertions: the client must not spin
    // forever, and leaving the test with an unjoined thread would end the program.
    commit = true;
    client.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(committed);
    EXPECT_TRUE(s.received.isEmpty());
    // Three times the 100 ms limit, with no events served. When Serve starts, the expired limit
    // and the unread commit are both waiting, and the commit has to win.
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
    // A full queue keeps a new connection from getting through, but that must not be taken for a
    // dead socket whose file may be replaced.
    EXPECT_FALSE(next.Listen());
    EXPECT_TRUE(QFile::exists(name));
    // The stalled instance's socket is still the one behind the name.
    EXPECT_GE(::accept(stalled.listener, nullptr, nullptr), 0);
}

TEST(SingleInstance, AStartThatGaveUpListensOnceTheFirstInstanceEnds)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Grinvale Class";
    // Held by pointer so that the test can end the first instance midway while second lives on.
    auto first = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(first->Listen());
    SingleInstance second(name);
    second.ListenWhenFree(50);
    // Four times the 50 given to ListenWhenFree, so the waiting start has had time to try while
    // the name is still taken.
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

TEST(SingleInstance, TheNameLivesOnlyInAFolderNoOtherUserCanWrite)
{
    // Which folder PrivateFolder should choose: the runtime folder, the program's own folder under
    // data, or none, which is an empty string.
    enum class Folder { Runtime, Own, None };
    struct Case {
        const char* name;
        std::function<QString(const QString& root)> runtime; // makes it; its path
        bool homeExists;
        bool ownFolderOpen; // the program's own folder is there, open to others
        Folder expected;
    };
    // mkdir's mode is cut down by the umask, so chmod sets it again. With a umask of 077, a folder
    // asked for as 0755 would come out as 0700 and the case would test nothing.
    const auto folder = [](mode_t mode) {
        return [mode](const QString& root) {
            const QString path = root + "/run";
            ::mkdir(QFile::encodeName(path), mode);
            ::chmod(QFile::encodeName(path), mode);
            return path;
        };
    };
    const auto none = [](const QString&) { return QString(); };
    std::vector<Case> cases = {
        {"private runtime folder", folder(0700), true, false, Folder::Runtime},
        {"runtime folder open to others", folder(0755), true, false, Folder::Own},
        {"no runtime folder", none, true, false, Folder::Own},
        {"runtime folder behind a link",
         [&](const QString& root) {
             // The link's target is itself a private folder, so only the link can be the reason
             // for falling back.
             folder(0700)(root);
             ::symlink(QFile::encodeName(root + "/run"), QFile::encodeName(root + "/link"));
             return root + "/link";
         },
         true, false, Folder::Own},
        {"own folder open to others", none, true, true, Folder::None},
        {"home folder missing", none, false, false, Folder::None},
    };
    // Only root can give a folder away, so this case is left out for other users. Its mode stays
    // 0700, which leaves the owner as the only difference.
    if (::geteuid() == 0) {
        cases.push_back({"runtime folder of another user",
                         [&](const QString& root) {
                             const QString path = folder(0700)(root);
                             EXPECT_EQ(::chown(QFile::encodeName(path), 65534, 65534), 0);
                             return path;
                         },
                         true, false, Folder::Own});
    }
    const QByteArray savedHome = qgetenv("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString home = root.path() + "/home";
        const QString data = home + "/.local/share/Grinvale";
        const QString own = data + "/.grinvale-instance";
        ASSERT_TRUE(!c.homeExists || QDir().mkpath(home));
        if (c.ownFolderOpen) {
            ASSERT_TRUE(QDir().mkpath(own));
            ::chmod(QFile::encodeName(own), 0755);
        }
        // HOME is changed only around making the runtime folder and the call, and put back before
        // the checks. No ASSERT stands in between, so a failure cannot leave it changed for later
        // tests.
        qputenv("HOME", QFile::encodeName(home));
        const QString runtime = c.runtime(root.path());
        const QString found = SingleInstance::PrivateFolder(runtime, data);
        qputenv("HOME", savedHome);

        const QString expected = c.expected == Folder::Runtime ? runtime : c.expected == Folder::Own ? own : QString();
        EXPECT_EQ(found, expected);
        // A missing home folder must stay missing: looking for a place must not create one.
        EXPECT_EQ(QFileInfo::exists(home), c.homeExists);
        if (c.expected == Folder::Own) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(own), &st), 0);
            // The mask drops the file type and keeps the permission and special bits, so a
            // directory's 040700 becomes 0700. No case expecting this folder made it beforehand,
            // so the mode is the one PrivateFolder gave it.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

TEST(SingleInstance, ANameOutsideAPrivateFolderIsNeverUsed)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()), 0777);
    // The first name lies in the folder just opened to everyone, the second names no folder at
    // all. Both must be refused by HandOff and by Listen.
    for (const QString& name : {dir.path() + "/Grinvale Class", QStringLiteral("Grinvale Class")}) {
        SCOPED_TRACE(name.toStdString());
        SingleInstance alone(name);
        EXPECT_FALSE(alone.HandOff("\"/x.grvp\"", 300));
        EXPECT_FALSE(alone.Listen());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Grinvale Class"));
    }
}
