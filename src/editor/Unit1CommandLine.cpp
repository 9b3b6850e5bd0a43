// TForm1: the project named on the command line, and the one a second start
// hands over.
#include "editor/Unit1.h"

#include <QFileInfo>
#include <QTimer>

QString TForm1::PathFromCommandLine(const QString& commandLine)
{
    if (commandLine.size() >= 2 && commandLine.startsWith('"') && commandLine.endsWith('"'))
        return commandLine.mid(1, commandLine.size() - 2);
    return commandLine;
}

void TForm1::WMCopyData(const QString& commandLine)
{
    const QString path = PathFromCommandLine(commandLine);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    OpenProjectFromCommandLine(path, true);
    BringToFront();
}

void TForm1::ProjectOpenTimerTimer()
{
    ProjectOpenTimer->stop();
    if (CommandLine.isEmpty())
        return;
    CommandLine = PathFromCommandLine(CommandLine);
    OpenProjectFromCommandLine(CommandLine, false);
}

void TForm1::OpenProjectFromCommandLine(const QString& path, bool askSave)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (askSave && ConfirmSaveChangesHook && !ConfirmSaveChangesHook())
        return;
    if (LoadProjectHook)
        LoadProjectHook(path);
}

void TForm1::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
