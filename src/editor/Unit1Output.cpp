// TForm1: the advanced export, the photo upload page and the mug and T-shirt
// order, reached from the bottom bar, and the picture save dialog that Save
// and the export dialog share.
#include "editor/Unit1.h"

#include "documents/DialogOwnerWidgets.h"
#include "documents/Endpoints.h"
#include "documents/LayerRender.h"
#include "documents/ProjectDir.h"
#include "editor/PreviewFormUnit.h"
#include "imaging/Geometry.h"
#include "output/CustomPrintFormUnit.h"
#include "output/ExportFormUnit.h"
#include "output/OpenFileFormUnit.h"
#include "output/UploadPage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

void TForm1::ConnectOutputForms()
{
    connect(sSpeedButton15, &QToolButton::clicked, this, &TForm1::sSpeedButton15Click, Qt::UniqueConnection);
    connect(Facebook, &QToolButton::clicked, this, &TForm1::FacebookClick, Qt::UniqueConnection);
    connect(CustomPrint, &QToolButton::clicked, this, &TForm1::CustomPrintClick, Qt::UniqueConnection);
}

QWidget* TForm1::CommandOwner()
{
    if (QWidget* owner = DialogOwner())
        return owner;
    return this;
}

void TForm1::ShowOpenFileForm(const QString& path)
{
    // A new notice for every save, owned by this window: a closed one is
    // only hidden and goes with it, and it outlives the window the save came
    // from. It stands over that window (Export, say), so its buttons answer
    // while that one is up.
    auto* notice = new TOpenFileForm(this, path);
    StandOver(*notice, CommandOwner());
    notice->show();
}

void TForm1::sSpeedButton15Click()
{
    if (!IsTemplateLoaded())
        return;
    TExportForm form(this);
    imaging::LayerStack picture;
    ComposePicture(picture);
    form.SetPicture(picture.at(0));

    form.SetFace(FaceAsDrawn());

    form.AppDataDir = ProjectDirRef ? ProjectDirRef->AppDataDir : QString();
    form.RunSaveDialog = [this] { return RunSavePictureDialog(); };
    form.ShowOpenFileForm = [this](const QString& path) { PictureSaved(path); };
    form.PrintPicture = [this](QWidget* owner, const imaging::Layer& p) { ShowPrintPreview(p, owner); };
    form.UploadPicture = [this] { ClickButton(Facebook); };
    ConnectExportMailAndPreview(form);
    ExecModal(form);
}

imaging::Layer TForm1::FaceAsDrawn() const
{
    // The face layer wherever it is: in the slot or lifted above the
    // overlay. No face placed, no picture.
    const int k = Header.FaceLayerIndex;
    if (k < 0 || !ViewOriginals->valid(k) || k >= int(Layers.size()) || ViewOriginals->at(k).empty())
        return imaging::Layer();
    const PhotoData& record = Layers[std::size_t(k)];
    imaging::Layer face = ViewOriginals->at(k);
    imaging::Crop(face, EffectiveCropRect(record.CropRect, face.width(), face.height()));
    if (record.FlipH)
        imaging::FlipHorizontal(face);
    // Its colours as the picture shows them, at its own size and upright.
    PhotoData upright = record;
    upright.Width = upright.Height = 0;
    upright.Angle = 0;
    ApplyLayerAdjustments(face, upright, face);
    return face;
}

void TForm1::FacebookClick()
{
    if (!IsTemplateLoaded() || !ProjectDirRef)
        return;
    const QString path = UploadPicturePath(ProjectDirRef->AppDataDir);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !SavePictureToFile(path))
        return;
    ShowFaceBookForm();
}

void TForm1::ShowFaceBookForm()
{
    if (ShowFaceBookFormHook) {
        ShowFaceBookFormHook();
        return;
    }
    if (const FaceBookFormRunner& run = CurrentFaceBookFormRunner())
        run(CommandOwner(), ProjectDirRef ? ProjectDirRef->AppDataDir : QString());
}

void TForm1::CustomPrintClick()
{
    if (!IsTemplateLoaded())
        return;
    TCustomPrintForm form(this, ProjectDirRef ? ProjectDirRef->AppDataDir : QString());
    {
        imaging::LayerStack picture;
        ComposePicture(picture);
        form.SetPicture(picture.at(0));
    }
    form.SavePicture = [this](const QString& path) { return SavePictureToFile(path); };
    form.ExecModal = [this](QDialog& dialog) { return ExecModal(dialog); };
    ConnectOrderMailAndPreview(form);
    ExecModal(form);
}

void TForm1::ShowPicturePreview(const imaging::Layer& picture, QWidget* owner)
{
    PreviewGate.Run([&] {
        TPreviewForm preview(owner ? owner : this);
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            preview.setGeometry(screen->geometry());
        preview.setWindowState(Qt::WindowFullScreen);
        preview.SetPicture(picture);
        ExecModal(preview);
    });
}

void TForm1::ConnectExportMailAndPreview(TExportForm& form)
{
    TExportForm* f = &form;
    form.MailSubject = [] { return endpoints::ReadOrReport(QLatin1String(endpoints::kMakerWebAddress)); };
    form.SendMail = [this, f](const std::function<QStringList()>& makeMail) { StartMail(f, makeMail); };
    form.ShowPreview = [this](QWidget* owner, const imaging::Layer& p) { ShowPicturePreview(p, owner); };
}

void TForm1::ConnectOrderMailAndPreview(TCustomPrintForm& form)
{
    TCustomPrintForm* f = &form;
    form.PaymentPageAddress = endpoints::ReadWebAddress(QLatin1String(endpoints::kPaymentPageAddress));
    form.PaymentBusinessAccount = endpoints::Read(QLatin1String(endpoints::kPaymentBusinessAccount));
    form.SupportMailAddress = endpoints::Read(QLatin1String(endpoints::kSupportMailAddress));
    form.SendMail = [this, f](const std::function<QStringList()>& makeMail) { StartMail(f, makeMail); };
    form.ShowPreview = [this] { ShowPreview(); };
}
