// The main window's Export: the face the dialog gets for its inset, and the
// windows the dialog opens through the main window while it is up as a modal
// dialog (they must take input; a window owned by the blocked main window
// takes none).
#include "editor/EditorTestSupport.h"
#include "documents/Mail.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "output/ExportFormUnit.h"
#include "output/OpenFileFormUnit.h"
#include "output/RecordingLauncher.h"
#include "output/UploadPage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ExportFromEditor : ::testing::Test {
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    editortest::Editor editor;
    TForm1& f = *editor.form;

    void SetUp() override { editor.LoadComposition(120, 90); }

    // Export with its dialog up as an application-modal window; during()
    // acts in it before it closes.
    void RunExport(const std::function<void(TExportForm&)>& during)
    {
        f.ExecModal = [&](QDialog& dialog) {
            auto* form = qobject_cast<TExportForm*>(&dialog);
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            QApplication::processEvents();
            if (form)
                during(*form);
            dialog.hide();
            return 0;
        };
        f.sSpeedButton15Click();
    }

    // A picture whose left half differs from its right half, so a flip shows.
    static imaging::Layer TwoTone(int w, int h)
    {
        imaging::Layer l = editortest::Solid(w, h, imaging::MakePixel(220, 60, 40));
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                l.bitmap.row(y)[x] = imaging::MakePixel(40, 80, 210);
        return l;
    }
};

TEST_F(ExportFromEditor, InsetFaceIsTheFaceLayerAsThePictureShowsIt)
{
    struct Case {
        const char* name;
        int index;    // where the face layer is: the slot or lifted above the overlay
        bool flip;
        int brightness;
    };
    const Case cases[] = {
        {"in the slot, plain", 1, false, 0},
        {"in the slot, flipped and brighter", 1, true, 40},
        {"lifted, recoloured", 3, false, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.LoadComposition(120, 90, {QSize(30, 30)});
        // Cropped to its right 50 columns and drawn at that size, so the
        // layer on screen and the inset's face have the same pixels.
        PhotoData r = editortest::Editor::Record(50, 80);
        r.CropRect = PixelBox{10, 0, 59, 79};
        r.FlipH = c.flip;
        r.Brightness = c.brightness;
        r.Hue = c.brightness != 0 ? 25 : 0;
        editor.PutLayer(c.index, TwoTone(60, 80), r, 20, 5);
        f.Header.FaceLayerIndex = c.index;

        imaging::Layer face;
        RunExport([&](TExportForm& form) { face = form.FaceView->at(0); });
        const imaging::Layer& drawn = editor.display()[c.index];
        ASSERT_EQ(face.width(), 50);
        ASSERT_EQ(face.height(), 80);
        for (QPoint p : {QPoint(0, 0), QPoint(10, 40), QPoint(30, 40), QPoint(49, 79)}) {
            EXPECT_EQ(face.bitmap.row(p.y())[p.x()] & 0xFFFFFFu, drawn.bitmap.row(p.y())[p.x()] & 0xFFFFFFu)
                << p.x() << "," << p.y();
            EXPECT_EQ(face.alpha.row(p.y())[p.x()], 255);
        }
    }

    // No face placed: no inset.
    f.Header.FaceLayerIndex = -1;
    int insetLayers = -1;
    RunExport([&](TExportForm& form) { insetLayers = form.ImageEn1->layers().count(); });
    EXPECT_EQ(insetLayers, 1);
}

// Export's Mail goes through the gate of the main window's Mail buttons: a
// double click starts the mail program once, and so does a click on the main
// window's Mail right after it.
TEST_F(ExportFromEditor, ADoubleClickOnMailStartsOneMail)
{
    struct Launcher : MailLauncher {
        QList<QStringList> started;
        QString FindProgram(const QString&) override { return "/usr/bin/xdg-email"; }
        void Start(const QString&, const QStringList& arguments, HelperFailure) override { started << arguments; }
    } launcher;
    SetMailLauncher(&launcher);
    ASSERT_TRUE(QDir().mkpath(f.ProjectDirRef->AppDataDir)); // where mail.jpg is written
    editor.clockStill = true;
    RunExport([&](TExportForm& form) {
        TForm1::ClickButton(form.sBitBtn6);
        TForm1::ClickButton(form.sBitBtn6);
        EXPECT_EQ(launcher.started.size(), 1);
        TForm1::ClickButton(f.sBitBtn6);
        EXPECT_EQ(launcher.started.size(), 1);
        editor.nowMs += 1000; // a deliberate click later is served
        TForm1::ClickButton(form.sBitBtn6);
        EXPECT_EQ(launcher.started.size(), 2);
    });
    SetMailLauncher(nullptr);
    for (const QStringList& args : launcher.started) {
        const qsizetype at = args.indexOf("--attach");
        ASSERT_GE(at, 0);
        EXPECT_EQ(QFileInfo(args[at + 1]).fileName(), "mail.jpg");
        QDir(QFileInfo(args[at + 1]).absolutePath()).removeRecursively();
    }
}

TEST_F(ExportFromEditor, UploadWindowBelongsToTheExportDialog)
{
    const FaceBookFormRunner saved = CurrentFaceBookFormRunner();
    QList<QWidget*> owners;
    SetFaceBookFormRunner([&](QWidget* owner, const QString&) { owners << owner; });
    QWidget* exportForm = nullptr;
    RunExport([&](TExportForm& form) {
        exportForm = &form;
        form.sSpeedButton15->click();
    });
    f.Facebook->click(); // from the main window itself
    SetFaceBookFormRunner(saved);
    EXPECT_EQ(owners, (QList<QWidget*>{exportForm, &f}));
}

// The notice from Export's Save answers while Export is up, and stays up
// with the main window when Export closes.
TEST_F(ExportFromEditor, SaveNoticeAnswersItsButtonsWhileExportIsUpAndOutlivesIt)
{
    outputtest::RecordingLauncher launcher;
    SetShellLauncher(&launcher);
    const QString path = editor.dir.path() + "/export.jpg";
    f.RunFileDialog = [&](QFileDialog&) { return path; };
    QPointer<TOpenFileForm> notice;
    RunExport([&](TExportForm& form) {
        form.sBitBtn4->click();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* n = qobject_cast<TOpenFileForm*>(w); n && n->isVisible())
                notice = n;
        ASSERT_NE(notice, nullptr);
        // A click as the window system delivers it, which Qt drops for a
        // window that a modal dialog blocks.
        const QPoint at = notice->sButton1->mapTo(notice, notice->sButton1->rect().center());
        QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    });
    SetShellLauncher(nullptr);
    EXPECT_EQ(launcher.opened, (QList<QUrl>{QUrl::fromLocalFile(path)}));
    QApplication::processEvents();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->parentWidget(), &f);
}

} // namespace
