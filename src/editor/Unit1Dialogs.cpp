// TForm1: the buttons that open the small dialogs (preview, output size) and
// the mail.
#include "editor/Unit1.h"

#include "editor/PreviewFormUnit.h"
#include "editor/ResizeFormUnit.h"

#include <QToolButton>

// Connects tool buttons to their click handlers, shows the composed picture in a preview, and lets
// the user choose the output size. The preview works on a local layer stack, so composing for it
// leaves the editor's own stacks as they are. The output size lives in Header, where a width of -1
// stands for the template's own frame.
void TForm1::ConnectDialogCommands()
{
    connect(sBitBtn6, &QToolButton::clicked, this, &TForm1::sBitBtn6Click);
    connect(sSpeedButton16, &QToolButton::clicked, this, &TForm1::sSpeedButton16Click);
    connect(sSpeedButton11, &QToolButton::clicked, this, &TForm1::sSpeedButton11Click);
    connect(ResizeButton, &QToolButton::clicked, this, &TForm1::ResizeButtonClick);
    connect(sSpeedButton14, &QToolButton::clicked, this, &TForm1::sSpeedButton14Click);
    connect(sBitBtn9, &QToolButton::clicked, this, &TForm1::sBitBtn9Click);
}

void TForm1::ShowPreview()
{
    if (!IsTemplateLoaded() || PreviewGate.Closed())
        return;
    imaging::LayerStack view;
    ComposePicture(view);
    ShowPicturePreview(view.at(0), this);
}

void TForm1::sSpeedButton11Click() { ShowPreview(); }

void TForm1::ResizeButtonClick()
{
    if (!IsTemplateLoaded())
        return;
    TResizeForm dialog(this);
    // The picture is made at the template's frame, as cropped.
    const QSize source = TemplateFrameSize();
    // Both lines test OutputWidth, because the two fields are set to -1 together below.
    const int width = Header.OutputWidth != -1 ? Header.OutputWidth : source.width();
    const int height = Header.OutputWidth != -1 ? Header.OutputHeight : source.height();
    dialog.SetSizes(source.width(), source.height(), width, height);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    int newWidth = 0, newHeight = 0;
    dialog.GetNewSize(newWidth, newHeight);
    const std::int32_t oldWidth = Header.OutputWidth, oldHeight = Header.OutputHeight;
    // Choosing the frame's own width stores -1 instead of the number, so the output size goes on
    // following the frame after a later crop.
    if (newWidth == source.width()) {
        Header.OutputWidth = -1;
        Header.OutputHeight = -1;
    } else {
        Header.OutputWidth = newWidth;
        Header.OutputHeight = newHeight;
    }
    // The output size is kept in the project file.
    if (Header.OutputWidth != oldWidth || Header.OutputHeight != oldHeight)
        SetModified();
}
