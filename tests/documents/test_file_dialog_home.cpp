// A file dialog keeps its history in Qt's own settings file below the home
// folder when it closes. With a home folder that is missing or cannot be
// written, closing one writes nothing there and makes no folder.
#include "documents/FileDialogWidgets.h"
#include "documents/ProjectDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Qt's per-user settings folder, as Qt takes it at start from HOME.
void SetQtSettingsFolder(const QString& folder)
{
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

TEST(FileDialogHome, ClosingADialogWritesNothingBelowAnUnusableHome)
{
    QTemporaryDir files;
    const QString ownSettings = qEnvironmentVariable("XDG_CONFIG_HOME");
    const struct {
        const char* what;
        QString home;
        bool make;
    } homes[] = {
        {"missing home", files.path() + "/gone/home", false},
        {"read-only home", files.path() + "/readonly", true},
    };
    for (const auto& h : homes) {
        SCOPED_TRACE(h.what);
        if (h.make) {
            ASSERT_TRUE(QDir().mkpath(h.home));
            // Root writes any folder: there the settings folder is a plain
            // file, which no one can write into.
            if (geteuid() == 0)
                QFile(h.home + "/.config").open(QIODevice::WriteOnly);
            else
                QFile::setPermissions(h.home, QFile::ReadOwner | QFile::ExeOwner);
        }
        const QStringList before = QDir(h.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(h.home));
        SetQtSettingsFolder(h.home + "/.config");
        KeepQtSettingsOutOfMissingHome();
        {
            QFileDialog dialog(nullptr);
            UseQuietListing(dialog);
            dialog.setDirectory(files.path());
            dialog.show();
            QApplication::processEvents();
            dialog.reject();
        }
        QApplication::processEvents();
        qputenv("HOME", saved);
        SetQtSettingsFolder(ownSettings);

        EXPECT_EQ(QDir(h.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QFileInfo::exists(files.path() + "/gone"));
        QFile::setPermissions(h.home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
