// TImageFrame: the library's file operations - adding pictures from disk,
// from the file manager and from the webcam, copying and moving them between
// categories, removing them to the trash category and from there to the
// desktop's trash, and the crop and mask editors on library files. The
// grid, the folder lister and the category counts change only after the
// files did.

#include "library/ImageFrameUnit.h"

#include "documents/DialogFolders.h"
#include "documents/DialogOwnerWidgets.h"
#include "documents/FileDialogWidgets.h"
#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/FilesManager.h"
#include "library/ImageReaderUnit.h"
#include "library/LibraryFiles.h"
#include "library/LibraryPictures.h"
#include "library/MyDragObject.h"
#include "library/ThumbGrid.h"
#include "library/WebcamFormUnit.h"
#include "library/WebcamSource.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

const char* const TImageFrame::PictureFilter = "All (*.jpg *.bmp *.png *.psd *.gif);;Jpeg (*.jpg);;Bmp (*.bmp);;"
                                               "Png (*.png);;Psd (*.psd);;Gif (*.gif);;All files (*)";

namespace {

const QString kNote = QStringLiteral("Note");

void Report(const QString& error)
{
    ShowPrompt(error, kNote, PromptIcon::Warning, PromptButtons::Ok);
}

// A library without a category folder has nowhere to put a new picture.
QString NoCategoryText(const QString& root)
{
    return QStringLiteral("There is no category folder in %1 to add the picture to.")
        .arg(QDir::toNativeSeparators(root));
}

// The local files a drag from another program carries; empty for our own
// library drags and for anything that is not a list of local files.
QStringList DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || TMyDragObject::From(mime) || mime->hasFormat(QLatin1String(TMyDragObject::MimeType)) ||
        !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

void TImageFrame::ConnectFileCommands()
{
    connect(AddButton, &QToolButton::clicked, this, &TImageFrame::AddButtonClick);
    connect(WebCam, &QToolButton::clicked, this, &TImageFrame::WebCamClick);
    connect(Button2, &QToolButton::clicked, this, &TImageFrame::Button2Click);
    connect(Button7, &QToolButton::clicked, this, &TImageFrame::Button7Click);
    connect(Button6, &QToolButton::clicked, this, &TImageFrame::Button6Click);

    // Pictures dropped from the file manager onto the grid.
    ImageGroup->viewport()->setAcceptDrops(true);
    ImageGroup->viewport()->installEventFilter(this);

    RunWebcam = [this](const QString& folder) {
        TWebcamForm webcam(this);
        webcam.SetSaveFolder(folder);
        if (ExecOwned(webcam) != QDialog::Accepted)
            return QString();
        return webcam.SaveCapturedPicture();
    };
    RunOpenDialog = [this](const QString& filter) {
        // Owned by the window it is opened from: the wizard's choosers add
        // through this panel while the main window is hidden.
        SingleFileDialog dialog(this);
        PrepareOpenDialog(dialog, filter);
        if (ExecOwned(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString chosen = dialog.selectedFiles().first();
        RememberDialogFolder(DialogFolderKind::Pictures, chosen);
        return chosen;
    };
}

void TImageFrame::PrepareOpenDialog(QFileDialog& dialog, const QString& filter)
{
    dialog.setObjectName(QStringLiteral("OpenImageEnDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Picture names match in any letter case (IMG_0001.JPG is a picture too):
    // our own dialog, as a desktop's dialog may match patterns case by case.
    UseQuietListing(dialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(filter);
    dialog.setDirectory(DialogStartFolder(DialogFolderKind::Pictures));
}

// ---------------------------------------------------------------- copy and move

QString TImageFrame::CopyToCategory(const QString& source, int i, bool move)
{
    if (i < 0 || i >= ComboBox1->count()) {
        if (ComboBox1->count() == 0)
            Report(NoCategoryText(rootDir_));
        return QString();
    }
    const QString folder = rootDir_ + QLatin1Char('/') + CategoryName(i);
    // The category the picture comes from (its count goes down on a move).
    const QString sourceFolder = QFileInfo(source).absolutePath();
    int from = ComboBox1->currentIndex();
    for (int j = 0; j < ComboBox1->count(); ++j) {
        if (QFileInfo(rootDir_ + QLatin1Char('/') + CategoryName(j)).absoluteFilePath() == sourceFolder)
            from = j;
    }
    if (move && QFileInfo(folder).absoluteFilePath() == sourceFolder)
        return QString(); // already there

    const LibraryFileResult r = move ? MoveLibraryPicture(source, folder) : CopyLibraryPicture(source, folder);
    if (!r.ok)
        Report(r.error);
    if (!move)
        return r.ok ? r.target : QString();
    if (!r.moved)
        return QString();

    filesManager_->RenameFile(source, r.target);
    RemoveItemOf(source);
    const int current = ComboBox1->currentIndex();
    DecCategoryCount(from);
    IncCategoryCount(i);
    ComboBox1->setCurrentIndex(current);
    UpdateScrollBar();
    return r.target;
}

QString TImageFrame::CopyFileToCategory(const QString& source, int i)
{
    return CopyToCategory(source, i, false);
}

QString TImageFrame::MoveToCategory(const QString& source, int i)
{
    return CopyToCategory(source, i, true);
}

void TImageFrame::RemoveItemOf(const QString& path)
{
    int row = ImageGroup->SelectedItem();
    if (ImageGroup->Model()->PathAt(row) != path)
        row = ImageGroup->Model()->RowOfPath(path);
    if (row < 0)
        return;
    ImageGroup->Model()->Remove(row);
    ImageGroupImageSelect(ImageGroup->SelectedItem());
}

// ---------------------------------------------------------------- adding

bool TImageFrame::HasCategoryToAddTo()
{
    if (ComboBox1->count() > 0)
        return true;
    Report(NoCategoryText(rootDir_));
    return false;
}

void TImageFrame::AddButtonClick()
{
    if (!RunOpenDialog)
        return;
    const QString chosen = RunOpenDialog(QLatin1String(PictureFilter));
    if (!chosen.isEmpty())
        AddFile(chosen);
}

void TImageFrame::AddFile(const QString& source)
{
    const int i = ComboBox1->currentIndex();
    const QString path = CopyFileToCategory(source, i);
    if (path.isEmpty())
        return;
    AddCapturedFile(path);
}

void TImageFrame::AddCapturedFile(const QString& path)
{
    const int i = ComboBox1->currentIndex();
    InsertThumb(path, ImageGroup);
    filesManager_->AddFile(path);
    CropFile(path);
    IncCategoryCount(i);
    ComboBox1->setCurrentIndex(i);
    ImageGroup->SetSelectedItem(0);
    selectedIndex_ = 0;
    UpdateEditPanel();
    UpdateScrollBar();
}

void TImageFrame::WebCamClick()
{
    if (!RunWebcam || !HasCategoryToAddTo())
        return;
    const QString path =
        RunWebcam(ProjectDir().GetPhotosDir() + QLatin1Char('/') + CategoryName(ComboBox1->currentIndex()));
    if (!path.isEmpty())
        AddCapturedFile(path);
}

void TImageFrame::AddFromDiskTo(ThumbGrid* grid)
{
    if (!RunOpenDialog)
        return;
    const QString chosen = RunOpenDialog(QLatin1String(PictureFilter));
    if (chosen.isEmpty())
        return;
    const QString path = CopyFileToCategory(chosen, 0);
    if (path.isEmpty())
        return;
    if (grid && grid != ImageGroup)
        AppendThumb(path, grid);
    IncCategoryCount(0);
    // The panel's own grid shows the new picture only when it shows its category.
    if (ComboBox1->currentIndex() == 0)
        InsertThumb(path, ImageGroup);
    filesManager_->AddFile(path);
    UpdateEditPanel();
}

void TImageFrame::AddFromWebcamTo(ThumbGrid* grid)
{
    if (!RunWebcam || !HasCategoryToAddTo())
        return;
    // The face chooser lists the first category: the snapshot goes there, as
    // "Add Your Own Picture" does, whatever category the panel shows.
    const QString path = RunWebcam(ProjectDir().GetPhotosDir() + QLatin1Char('/') + CategoryName(0));
    if (path.isEmpty())
        return;
    if (grid && grid != ImageGroup)
        AppendThumb(path, grid);
    IncCategoryCount(0);
    if (ComboBox1->currentIndex() == 0)
        InsertThumb(path, ImageGroup);
    filesManager_->AddFile(path);
    UpdateEditPanel();
}

void TImageFrame::InsertThumb(const QString& path, ThumbGrid* grid)
{
    if (!grid)
        return;
    const QScopedValueRollback<bool> inserting(inserting_, true);
    grid->setUpdatesEnabled(false);
    grid->Model()->Insert(0, path, ThumbLoadingPicture(), false);
    grid->SetSelectedItem(0);
    grid->setUpdatesEnabled(true);
    UpdateScrollBar();
    MakeThumbLater(path, grid);
}

void TImageFrame::AppendThumb(const QString& path, ThumbGrid* grid)
{
    if (!grid)
        return;
    const QScopedValueRollback<bool> inserting(inserting_, true);
    grid->setUpdatesEnabled(false);
    const int row = grid->Count();
    grid->Model()->Insert(row, path, ThumbLoadingPicture(), false);
    grid->SetSelectedItem(row);
    grid->setUpdatesEnabled(true);
    grid->scrollToBottom();
    UpdateScrollBar();
    MakeThumbLater(path, grid);
}

// A picture's thumb decodes the picture (and reads its side file): that is
// done on a worker, so adding or editing a large picture never stops the
// window. Until the thumb comes, a new item shows the loading picture and
// an edited one its old thumb.
void TImageFrame::MakeThumbLater(const QString& path, ThumbGrid* grid)
{
    if (!grid)
        return;
    const QString key = QString::number(quintptr(grid), 16) + QLatin1Char('|') + path;
    const quint64 request = ++thumbRequests_;
    latestThumbRequest_.insert(key, request);
    auto maker = std::make_unique<ImageReader>();
    ImageReader* raw = maker.get();
    raw->SetFileList({path});
    const QPointer<ThumbGrid> target(grid);
    connect(
        raw, &ImageReader::ThumbReady, this,
        [this, target, key, request](quint64, int, const QString& madeFor, const QImage& thumb) {
            if (latestThumbRequest_.value(key) != request)
                return; // a later request for this picture is under way
            latestThumbRequest_.remove(key);
            if (!target)
                return;
            const int row = target->Model()->RowOfPath(madeFor);
            if (row >= 0)
                target->Model()->SetThumb(row, thumb);
            target->viewport()->update();
        },
        Qt::QueuedConnection);
    connect(
        raw, &QThread::finished, this,
        [this, raw] {
            const auto it = std::find_if(thumbMakers_.begin(), thumbMakers_.end(),
                                         [raw](const std::unique_ptr<ImageReader>& m) { return m.get() == raw; });
            if (it != thumbMakers_.end())
                thumbMakers_.erase(it); // ended: deleting it waits for nothing
        },
        Qt::QueuedConnection);
    raw->start();
    thumbMakers_.push_back(std::move(maker));
}

std::vector<std::unique_ptr<ImageReader>> TImageFrame::TakeWorkers()
{
    std::vector<std::unique_ptr<ImageReader>> workers = std::move(thumbMakers_);
    thumbMakers_.clear();
    latestThumbRequest_.clear();
    if (reader_)
        workers.push_back(std::move(reader_));
    return workers;
}

// ---------------------------------------------------------------- shell drops

bool TImageFrame::ShellDropEvent(QObject* watched, QEvent* event)
{
    if (watched != ImageGroup->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        if (DroppedFiles(e->mimeData()).isEmpty())
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList files = DroppedFiles(e->mimeData());
        if (files.isEmpty())
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // Each picture opens the crop editor; the drop itself ends first.
        QTimer::singleShot(0, this, [this, files] {
            for (const QString& file : files) {
                if (IsPictureFileName(file))
                    AddFile(file);
                else
                    ShowPrompt(QStringLiteral("The format is not supported."), kNote, PromptIcon::Warning,
                               PromptButtons::Ok);
            }
        });
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- removing

bool TImageFrame::IsTrashShown() const
{
    return CategoryName(ComboBox1->currentIndex()).left(5).toLower() == QLatin1String("trash");
}

int TImageFrame::TrashCategory() const
{
    for (int i = 0; i < ComboBox1->count(); ++i) {
        const QString name = CategoryName(i);
        if (name.toLower() == QLatin1String("trash") && QFileInfo(rootDir_ + QLatin1Char('/') + name).isDir())
            return i;
    }
    return -1;
}

std::function<qint64()> TImageFrame::NowMs = [] {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
};

void TImageFrame::Button6Click()
{
    // The selection moves on to the neighbour after a removal, so the second
    // click of a double click would remove that one too.
    if (lastRemovalMs_ >= 0 && NowMs() - lastRemovalMs_ < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        return;
    if (ImageGroup->SelectedItem() < 0)
        return;
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    if (!IsTrashShown()) {
        const int trash = TrashCategory();
        if (trash < 0) {
            Report(QStringLiteral("There is no Trash folder in %1, so %2 stays where it is.")
                       .arg(QDir::toNativeSeparators(rootDir_), QDir::toNativeSeparators(path)));
            return;
        }
        if (!MoveToCategory(path, trash).isEmpty())
            lastRemovalMs_ = NowMs();
        return;
    }
    if (ShowPrompt(QStringLiteral("Do you want to Remove the file to Windows Trash?"), kNote, PromptIcon::Question,
                   PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    if (!DeleteToRecycleBin(path))
        return;
    filesManager_->RemoveFile(path);
    RemoveItemOf(path);
    const int current = ComboBox1->currentIndex();
    DecCategoryCount(current);
    ComboBox1->setCurrentIndex(current);
    UpdateScrollBar();
    lastRemovalMs_ = NowMs();
}

bool TImageFrame::DeleteToRecycleBin(const QString& path)
{
    const LibraryFileResult r = TrashLibraryPicture(path);
    if (!r.ok)
        Report(r.error);
    return r.moved;
}

// ---------------------------------------------------------------- editors

void TImageFrame::RefreshThumb(const QString& path)
{
    if (ImageGroup->Model()->RowOfPath(path) >= 0)
        MakeThumbLater(path, ImageGroup);
}

void TImageFrame::Button7Click()
{
    if (ImageGroup->SelectedItem() >= 0)
        CropFile(SelectedPath());
}

void TImageFrame::Button2Click()
{
    if (ImageGroup->SelectedItem() >= 0)
        EditMaskOfFile(SelectedPath());
}

void TImageFrame::CropFile(const QString& path)
{
    if (path.isEmpty() || !RunCropEditor || (CheckFiles && !CheckFiles(path)))
        return;
    if (RunCropEditor(path, !templateMode_) == 1)
        RefreshThumb(path);
}

void TImageFrame::EditMaskOfFile(const QString& path)
{
    if (path.isEmpty() || !RunMaskEditor || (CheckFiles && !CheckFiles(path)))
        return;
    const int result = RunMaskEditor(path);
    if (result == 1 || result == 8)
        RefreshThumb(path);
    if (result == 8)
        ImageGroupDblClick();
}

void TImageFrame::ClickAddPicture()
{
    AddButtonClick();
}

void TImageFrame::ClickEditMask()
{
    Button2Click();
}

void TImageFrame::ClickCrop()
{
    Button7Click();
}

void TImageFrame::ClickRemove()
{
    Button6Click();
}

// ---------------------------------------------------------------- sharing the reader

void TImageFrame::WatchForeignLoad(ThumbGrid* grid)
{
    const QPointer<ImageReader> reader = reader_.get();
    auto resume = [this, reader] {
        if (reader && reader == reader_.get())
            ResumeOwnThumbs();
    };
    connect(reader_.get(), &QThread::finished, this, resume, Qt::QueuedConnection);
    connect(grid, &QObject::destroyed, this, resume);
}

void TImageFrame::ResumeOwnThumbs()
{
    EndReader();
    QStringList pending;
    ThumbModel* model = ImageGroup->Model();
    for (int i = 0; i < model->rowCount(); ++i) {
        if (!model->index(i).data(ThumbModel::LoadedRole).toBool())
            pending << model->PathAt(i);
    }
    if (pending.isEmpty())
        return;
    // Thumbs find their items by path, so the list need not start at item 0.
    reader_ = std::make_unique<ImageReader>();
    reader_->SetNotifyWindow(ImageGroup);
    reader_->SetFileList(pending);
    reader_->start();
    readerServesOwnLoad_ = false;
}
