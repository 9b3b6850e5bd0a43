// TForm1: what the library panels borrow from the editor for their file
// commands (the picture check, the crop and mask editors on library files)
// and the two "Select" buttons of the title bar with their chooser dialog.
#include "editor/Unit1.h"

#include "editor/MaskEditorUnit.h"
#include "editor/PhotoEditorUnit.h"
#include "library/ImageFrameUnit.h"
#include "library/SelectTemplateFormUnit.h"

#include <QToolButton>

void TForm1::ConnectLibraryFileCommands()
{
    for (TImageFrame* frame : {TemplateFrame, PhotoFrame}) {
        if (!frame)
            continue;
        frame->CheckFiles = [this](const QString& path) { return CheckTemplateFiles(path); };
        frame->RunCropEditor = [this](const QString& path, bool faceHint) {
            TPhotoEditor editor(path);
            if (faceHint)
                editor.ShowFaceHint();
            return ExecModal(editor);
        };
        frame->RunMaskEditor = [this](const QString& path) {
            TMaskEditor editor(path);
            return ExecModal(editor);
        };
    }
    connect(sSpeedButton1, &QToolButton::clicked, this, &TForm1::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TForm1::sSpeedButton2Click);
}

void TForm1::sSpeedButton1Click()
{
    TSelectTemplatePreviewForm dialog(this, 1, TemplateFrame, PhotoFrame);
    if (ExecModal(dialog) == QDialog::Accepted)
        TemplateFrameUseFile(dialog.GetSelectedPath());
}

void TForm1::sSpeedButton2Click()
{
    TSelectTemplatePreviewForm dialog(this, 0, TemplateFrame, PhotoFrame);
    if (ExecModal(dialog) == QDialog::Accepted)
        PhotoFrameUseFile(dialog.GetSelectedPath());
}
