// Entry point of the program: hands the command line to a running instance,
// or starts the main window.
#include "documents/Mail.h"
#include "documents/MessageBoxWidgets.h"
#include "documents/ProgramResources.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "documents/SaveFileWrite.h"
#include "editor/GrinvaleApplication.h"
#include "editor/SingleInstance.h"
#include "editor/Unit1.h"
#include "editor/menuUnit.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"
#include "output/HowToUseFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyleFactory>
#include <QTimer>

#include <exception>

namespace {

// The command line as one text: the arguments after the program, joined by
// blanks. A relative path to an existing file is made absolute, since a
// running instance may have another working folder.
QString JoinedCommandLine(const QStringList& arguments)
{
    QString line = arguments.join(' ');
    const QString path = TForm1::PathFromCommandLine(line);
    if (!path.isEmpty() && QFileInfo(path).isRelative() && QFileInfo(path).isFile())
        line = QFileInfo(path).absoluteFilePath();
    return line;
}

void ApplySkin(QApplication& app)
{
    app.setStyle(QStyleFactory::create("Fusion"));
    QFile sheet(":/skin/grinvale.qss");
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace

int main(int argc, char** argv)
{
    // Without HOME every folder of the user would be looked for below "/".
    SetHomeFromAccountWhenUnset();
    // A home folder that does not exist is never made: Qt would make it for
    // its shader cache (the data folders report it once, at start-up).
    // Nor for the file dialog's history.
    if (HomeFolderMissing())
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    KeepQtSettingsOutOfMissingHome();
    // Before any thread starts: handle drags render same-sized pictures over
    // and over, so freed picture memory is kept for the next one.
    imaging::KeepFreedPictureMemory();
    imaging::SetMaxThreads(imaging::SuggestedThreads());
    // The embedded browser's start-up settings come before the application.
    THowToUseForm::PrepareWebEngine();
    GrinvaleApplication app(argc, argv);
    QApplication::setApplicationName("Grinvale");
    QApplication::setOrganizationName("Grinvale");

    CommandLine = JoinedCommandLine(QApplication::arguments().mid(1));
    SingleInstance instance;
    // A thumb switch is this process's own job, never a project to hand over.
    if (!TForm1::IsThumbSwitch(QApplication::arguments().mid(1)) && instance.HandOff(CommandLine))
        return 0;
    // Only the instance that holds the libraries repairs what a stop left in
    // them: beside a running one (a thumb switch, or a start the running one
    // did not answer), a leftover may be that one's write in progress.
    SetLibraryRepairsAllowed(instance.HoldLibraries());

    InitProgramResources();
    ApplySkin(app);
    MessageBoxPrompter prompter;
    SetPrompter(&prompter);

    int result = 0;
    try {
        TForm1 form;
        // The receiver is connected before the server listens, so that no
        // hand-off arrives while nobody takes it. An instance that did not
        // answer this start in time still holds the name: this one takes it
        // over once that one has ended.
        form.TakeHandOffsFrom(instance);
        instance.ListenWhenFree();
        TmenuForm menu(&form);
        // With "Show the Wizard on start" the wizard runs before the window shows.
        form.RunStartupWizard();
        form.show();
        // Attachment copies of mails from earlier runs that are old enough:
        // once the event loop runs, so that listing the temporary folder does
        // not hold up the window (a mail with attachments sweeps them itself).
        QTimer::singleShot(0, &form, [] { RemoveOldMailAttachmentFolders(); });
        result = QApplication::exec();
    } catch (...) {
        // Only what escapes outside the event handlers lands here (those are
        // caught by the application object).
        GrinvaleApplication::ShowException(std::current_exception());
        result = 1;
    }
    SetPrompter(nullptr);
    return result;
}
