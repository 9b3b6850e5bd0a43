// The main window's Export: the face the dialog gets for its inset, and the
// windows the dialog opens through the main window while it is up as a modal
// dialog (they must take input; a window owned by the blocked main window
// takes none).
#include "editor/EditorTestSupport.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "output/ExportFormUnit.h"
#include "output/OpenFileFormUnit.h"
#include "output/RecordingLauncher.h"
#include "output/UploadPage.h"

#include <QApplication>
#include <QFileDialog>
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
};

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

TEST_F(ExportFromEditor, SaveNoticeAnswersItsButtonsWhileExportIsUp)
{
    outputtest::RecordingLauncher launcher;
    SetShellLauncher(&launcher);
    const QString path = editor.dir.path() + "/export.jpg";
    f.RunFileDialog = [&](QFileDialog&) { return path; };
    RunExport([&](TExportForm& form) {
        form.sBitBtn4->click();
        TOpenFileForm* notice = nullptr;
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
}

} // namespace
