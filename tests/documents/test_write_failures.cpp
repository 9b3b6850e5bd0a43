// A disk that fills during a save: projects, side files and ini files report
// the system's reason (never "Unknown error"), leave an existing file as it
// was and leave no temporary file behind.
#include "documents/FileGRVP.h"
#include "documents/FileGRVT.h"
#include "documents/IniFile.h"
#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

imaging::Layer Picture(int w, int h)
{
    imaging::Layer l;
    l.reset(w, h, 0xFF336699u, 200);
    return l;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Three ways of saving are put behind one signature, so the same checks run for each. A case
// returns the save's result and passes on its error text, taken from ErrorString or filled in by
// Save.
TEST(WriteFailures, AFullDiskIsToldInTheSystemsWords)
{
    // EFBIG is the error a write gets when it goes past the file size limit of the process. Its
    // text comes from strerror, so the check holds in whatever language the system uses.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    struct Case {
        const char* name;
        const char* file;
        // Writes the file; false and the message when it failed.
        std::function<bool(const QString& path, QString& message)> save;
    };
    const Case cases[] = {
        {"project", "big.grvp",
         [](const QString& path, QString& message) {
             imaging::LayerStack originals, masks;
             std::vector<PhotoData> records;
             for (int i = 0; i < 3; ++i) {
                 // A new stack already has its first layer, so only the second and third rounds
                 // append one.
                 if (i > 0) {
                     originals.append();
                     masks.append();
                 }
                 originals[i] = Picture(120, 100);
                 masks[i] = Picture(120, 100);
                 records.push_back(DefaultPhotoData());
             }
             TFileGRVP f;
             const bool ok = f.SaveToFile(path, originals, masks, records, ProjectHeader());
             message = f.ErrorString();
             return ok;
         }},
        {"side file", "big.grvt",
         [](const QString& path, QString& message) {
             TFileGRVT f;
             const bool ok = f.SaveToFile(path, imaging::Plane(400, 300, 255), TemplateDefaultPhotoData());
             message = f.ErrorString();
             return ok;
         }},
        {"ini file", "Big.ini",
         [](const QString& path, QString& message) {
             IniFile ini(path);
             // 4000 values of 20 characters make 80,000 characters even without the key names,
             // enough for the limit to stop the save.
             for (int i = 0; i < 4000; ++i)
                 ini.WriteString("Section", QStringLiteral("Key%1").arg(i), QString(20, 'x'));
             return ini.Save(&message);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.file);
        // The first round saves where no file exists and must leave the folder empty; the second
        // saves over a file holding "old", which must survive.
        for (const bool replacing : {false, true}) {
            if (replacing) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            QString message;
            {
                // The limit lives only in this block, so the old file is written before it starts,
                // and the checks and the final save run after it has ended.
                FileSizeLimit limit;
                EXPECT_FALSE(c.save(path, message));
            }
            EXPECT_TRUE(message.contains(reason)) << message.toStdString();
            EXPECT_FALSE(message.contains("Unknown error")) << message.toStdString();
            // The old file stays as it was; nothing else is left.
            const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            // Hidden files are listed too, since a temporary file whose name starts with a dot
            // would otherwise go unnoticed.
            EXPECT_EQ(left, replacing ? QStringList{c.file} : QStringList{}) << left.join(',').toStdString();
            if (replacing)
                EXPECT_EQ(ReadAll(path), "old");
        }
        // With room, the same save works.
        QString message;
        // Shows that the failures came from the limit and not from the data or the path. This save
        // also replaces the "old" file left by the second round.
        EXPECT_TRUE(c.save(path, message)) << message.toStdString();
    }
}
