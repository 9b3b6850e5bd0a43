#include "documents/HelperProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Helpers still running. They are never deleted when the program ends
// (deleting a QProcess kills its process), so the set only keeps them
// reachable.
QSet<QProcess*>& Running()
{
    static auto* running = new QSet<QProcess*>;
    return *running;
}

// Calls failed from the event loop, after the caller of the start has
// returned; at once when there is no event loop to wait for.
void Tell(const HelperFailure& failed, const QString& why)
{
    if (!failed)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [failed, why] { failed(why); }, Qt::QueuedConnection);
    else
        failed(why);
}

// The last line that is not blank of what the helper wrote to fd, from its
// last 4 KiB; a line past 300 characters is cut.
QString LastLine(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0)
        return QString();
    const off_t from = std::max<off_t>(0, st.st_size - 4096);
    QByteArray bytes(qsizetype(st.st_size - from), Qt::Uninitialized);
    const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), from);
    if (got <= 0)
        return QString();
    bytes.truncate(qsizetype(got));
    const QStringList lines = QString::fromLocal8Bit(bytes).split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line.size() > 300 ? line.left(300) + QStringLiteral("...") : line;
    }
    return QString();
}

struct Watch {
    QString name;
    HelperFailure failed;
    int errorFd = -1;
    bool done = false;
    ~Watch()
    {
        if (errorFd >= 0)
            ::close(errorFd);
    }
};

} // namespace

void StartHelperProgram(const QString& program, const QStringList& arguments, HelperFailure failed)
{
    const QString name = QFileInfo(program).fileName();
    const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        Tell(failed, QStringLiteral("No program \"%1\" was found on this system.").arg(name));
        return;
    }

    auto watch = std::make_shared<Watch>();
    watch->name = name;
    watch->failed = std::move(failed);
    watch->errorFd = ::memfd_create("grinvale-helper-errors", MFD_CLOEXEC);

    auto* process = new QProcess;
    Running().insert(process);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (watch->errorFd >= 0) {
        const int fd = watch->errorFd;
        // Runs in the child between fork and exec: dup2 only.
        process->setChildProcessModifier([fd] { ::dup2(fd, STDERR_FILENO); });
    }

    const auto finish = [watch, process](const QString& why) {
        if (watch->done)
            return;
        watch->done = true;
        Running().remove(process);
        process->deleteLater();
        if (!why.isEmpty())
            Tell(watch->failed, why);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [watch, process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QStringLiteral("\"%1\" could not be started (%2).").arg(watch->name, process->errorString()));
    });
    QObject::connect(process, &QProcess::finished, process, [watch, finish](int code, QProcess::ExitStatus status) {
        const QString line = LastLine(watch->errorFd);
        const QString said = line.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + line;
        if (status == QProcess::CrashExit)
            finish(QStringLiteral("\"%1\" was stopped before it was done%2").arg(watch->name, said));
        else if (code != 0)
            finish(QStringLiteral("\"%1\" ended with status %2%3").arg(watch->name, QString::number(code), said));
        else
            finish(QString());
    });
    process->start(found, arguments);
}

int RunningHelperPrograms() { return int(Running().size()); }
