// TForm1: composing the layers into one picture, saving it by extension and
// printing it.
#include "editor/Unit1.h"

#include "documents/DialogFolders.h"
#include "documents/FileDialogWidgets.h"
#include "documents/LayerRender.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/PictureIO.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>

#include <algorithm>

namespace {

// The save dialog's file types, in the order of their type numbers 1 to 4.
const char* const kPictureFilters[] = {"JPG (*.jpg)", "BMP  (*.bmp)", "PNG  (*.png)", "GIF  (*.gif)"};
const char* const kPictureExtensions[] = {"jpg", "bmp", "png", "gif"};

// A view of the picture's pixels for painting (no copy).
QImage PictureImage(const imaging::Layer& picture)
{
    return QImage(picture.bitmap.bytes(), picture.width(), picture.height(), picture.bitmap.stride(),
                  QImage::Format_RGB32);
}

} // namespace

void TForm1::ConnectOutputButtons()
{
    connect(sBitBtn4, &QToolButton::clicked, this, &TForm1::sBitBtn4Click, Qt::UniqueConnection);
    connect(sBitBtn5, &QToolButton::clicked, this, &TForm1::sBitBtn5Click, Qt::UniqueConnection);
    ConnectOutputForms();
}

void TForm1::ComposePicture(imaging::LayerStack& target)
{
    target.clear();
    const imaging::LayerStack& display = Display();
    if (!IsTemplateLoaded() || !display.valid(2))
        return;
    // The picture is the template's frame (the overlay's size): whatever lies
    // outside it is cut away. Each layer is rendered and drawn, clipped, into
    // a canvas of the frame's size and let go before the next one, so memory
    // and time follow the frame and never how far a layer was dragged out of
    // it; a layer far outside the frame simply adds nothing. (Merging every
    // layer at full extent and cutting the frame out afterwards gives the
    // same pixels.)
    const int W = display[2].width(), H = display[2].height();
    imaging::Layer picture;
    if (!picture.reset(W, H, 0xFFFFFFFFu, 255))
        return;
    const int n = std::min({ViewOriginals->count(), ViewFeathered->count(), display.count(), int(Layers.size())});
    imaging::Layer work;
    for (int i = 0; i < n; ++i) {
        const PhotoData& record = Layers[std::size_t(i)];
        const imaging::Layer& shown = display[i];
        if (record.IsText) {
            // Text keeps exactly the look it has on screen.
            if (shown.visible)
                imaging::DrawLayer(picture, shown, shown.posX, shown.posY);
            continue;
        }
        imaging::Layer layer;
        ApplyLayerMaskCrop(ViewOriginals->at(i), ViewFeathered->at(i), record, work);
        ApplyLayerAdjustments(work, record, layer);
        if (layer.visible)
            imaging::DrawLayer(picture, layer, shown.posX, shown.posY);
    }
    if (Header.OutputWidth > 0 && Header.OutputHeight > 0) {
        // A stored size too large to be made comes out as large as it can,
        // in its own proportions.
        const QSize out = MadeOutputSize(Header.OutputWidth, Header.OutputHeight);
        imaging::Resample(picture, out.width(), out.height(), imaging::Filter::Lanczos3);
    }
    picture.posX = 0;
    picture.posY = 0;
    target[0] = std::move(picture);
}

QSize TForm1::TemplateFrameSize()
{
    const imaging::LayerStack& display = Display();
    if (!IsTemplateLoaded() || !display.valid(2))
        return QSize();
    return QSize(display[2].width(), display[2].height());
}

void TForm1::FollowFrameWithOutputSize(QSize oldFrame)
{
    const QSize frame = TemplateFrameSize();
    if (Header.OutputWidth <= 0 || Header.OutputHeight <= 0 || frame.isEmpty() || oldFrame.isEmpty() ||
        frame == oldFrame)
        return;
    const long long w = std::max(1LL, (long long)Header.OutputWidth * frame.width() / oldFrame.width());
    const long long h = std::max(1LL, (long long)Header.OutputHeight * frame.height() / oldFrame.height());
    const QSize out = MadeOutputSize(w, h);
    if (out == frame) {
        Header.OutputWidth = -1;
        Header.OutputHeight = -1;
    } else {
        Header.OutputWidth = out.width();
        Header.OutputHeight = out.height();
    }
}

bool TForm1::SavePictureToFile(const QString& path)
{
    imaging::LayerStack view;
    ComposePicture(view);
    std::string error;
    if (imaging::SavePicture(QFileInfo(path).filePath().toStdString(), view.at(0), &error))
        return true;
    ShowPrompt(QString::fromStdString(error), "Note", PromptIcon::Warning);
    return false;
}

QString TForm1::ProposedPictureName() const
{
    const QString name = RecordFileNamePart(ProjectFileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? name.left(dot) : name) + ".jpg";
}

QString TForm1::PictureNameForType(const QString& name, int type)
{
    // Only a dot of the file name itself counts, not one of a folder typed
    // before it.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash || type < 1 || type > 4)
        return name;
    return name.left(dot + 1) + QLatin1String(kPictureExtensions[type - 1]);
}

QString TForm1::RunSavePictureDialog()
{
    SingleFileDialog dialog(this);
    dialog.setObjectName("SavePictureDialog1");
    // Our own dialog, so that the typed name can follow the file type.
    UseQuietListing(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const char* f : kPictureFilters)
        filters << QLatin1String(f);
    dialog.setNameFilters(filters);
    const int type = std::clamp(SavePictureType, 1, 4);
    dialog.selectNameFilter(dialog.nameFilters().value(type - 1));
    dialog.setDefaultSuffix(QLatin1String(kPictureExtensions[type - 1]));
    dialog.setDirectory(DialogStartFolder(DialogFolderKind::Pictures));
    dialog.selectFile(PictureNameForType(ProposedPictureName(), type));
    // The dialog keeps its own copy of the filters (it folds their double
    // blanks), so types are looked up in that copy.
    const QStringList types = dialog.nameFilters();
    // SavePictureDialog1TypeChange: the typed name takes the new type's extension.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, types](const QString& filter) {
        const int chosen = int(types.indexOf(filter)) + 1;
        if (chosen < 1)
            return;
        dialog.setDefaultSuffix(QLatin1String(kPictureExtensions[chosen - 1]));
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(PictureNameForType(edit->text(), chosen));
    });
    const QString path = RunFileDialog(dialog);
    if (!path.isEmpty()) {
        const int chosen = int(types.indexOf(dialog.selectedNameFilter())) + 1;
        if (chosen >= 1)
            SavePictureType = chosen;
    }
    return path;
}

void TForm1::sBitBtn4Click()
{
    if (!IsTemplateLoaded())
        return;
    const QString path = RunSavePictureDialog();
    if (path.isEmpty() || !SavePictureToFile(path))
        return;
    PictureSaved(path);
}

void TForm1::PictureSaved(const QString& path)
{
    // Only a folder that took the picture is where the next dialog starts.
    RememberDialogFolder(DialogFolderKind::Pictures, path);
    ShowOpenFileForm(path);
}

bool TForm1::PrintPictureOn(QPrinter& printer, const imaging::Layer& picture)
{
    if (picture.empty())
        return false;
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    const QImage image = PictureImage(picture);
    const QRect page = painter.viewport();
    QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                       size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return painter.end();
}

void TForm1::ShowPrintPreview(const imaging::Layer& picture, QWidget* parent)
{
    PrintGate.Run([&] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, parent ? parent : this);
        preview.setObjectName("PrintPreview");
        preview.resize(900, 720);
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                [&picture](QPrinter* p) { PrintPictureOn(*p, picture); });
        ExecModal(preview);
    });
}

void TForm1::PrintPicture()
{
    if (!IsTemplateLoaded() || PrintGate.Closed())
        return;
    imaging::LayerStack view;
    ComposePicture(view);
    ShowPrintPreview(view.at(0), this);
}

void TForm1::sBitBtn5Click() { PrintPicture(); }
