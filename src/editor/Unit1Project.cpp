// TForm1: the project lifecycle - new, close, open, save, save as, the save
// question, the close query, and moving a whole project between the editor
// and a ".grvp" file.
#include "editor/Unit1.h"

#include "documents/DialogFolders.h"
#include "documents/DialogOwnerWidgets.h"
#include "documents/FileDialogWidgets.h"
#include "documents/FileGRVP.h"
#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "editor/TextRender.h"
#include "editor/Unit1LayerOps.h"
#include "imaging/Memory.h"
#include "library/ImageFrameUnit.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QScopedValueRollback>

namespace {

const QString kUnnamedProject = QStringLiteral("NewProject1.grvp");
const QString kProjectFilter = QStringLiteral("Grinvale Project File (*.grvp)");
// The editor's layers 0, 1 and 2 (template, face slot, overlay) always exist.
constexpr int kTemplateLayers = 3;
// Records saved by earlier releases may ask for a layer larger than one can
// be drawn; such a layer is drawn as those releases drew it, and the user is
// told rather than left to wonder.
const char* const kDrawnSmaller =
    "Some layers of this project ask for more than a layer can be drawn (16384 pixels a side, 64,000,000 pixels "
    "in all): they are drawn smaller, in their own proportions.";

QFileDialog* MakeProjectDialog(QWidget* owner, const char* name, QFileDialog::AcceptMode mode)
{
    auto* d = new SingleFileDialog(owner);
    d->setObjectName(QLatin1String(name));
    UseQuietListing(*d);
    d->setAcceptMode(mode);
    d->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilter(kProjectFilter);
    d->setDefaultSuffix(QStringLiteral("grvp"));
    return d;
}

} // namespace

bool TForm1::ConfirmSaveChanges()
{
    if (!Modified)
        return true;
    const PromptAnswer a = ShowPrompt("Save changes to the project file " + RecordFileNamePart(ProjectFileName) + " ?",
                                      "The project was changed.", PromptIcon::Question, PromptButtons::YesNoCancel);
    if (a == PromptAnswer::Yes)
        return SaveProject();
    return a == PromptAnswer::No;
}

bool TForm1::CloseProject()
{
    if (!ConfirmSaveChanges())
        return false;
    CloseColorPopup();
    {
        LayerView::PaintLock lock(ImagePan);
        // The work copy of the selected layer goes too: it would hold that
        // layer's pictures past the close.
        for (imaging::LayerStack* s :
             {&Display(), ViewOriginals.get(), ViewMasks.get(), ViewFeathered.get(), ViewWork.get()})
            s->clear();
        ImagePan->invalidate();
    }
    Layers.clear();
    Layers.push_back(DefaultPhotoData());
    HasHole = false;
    Header.FaceLayerIndex = -1;
    SelectLayer(-1);
    UpdateScrollBars();
    ProjectFileName = kUnnamedProject;
    Modified = false;
    AdoptLayerState();
    UpdateMenuState();
    UpdateCaption();
    ImagePan->repaintView();
    imaging::ReleaseFreedPictureMemory();
    return true;
}

bool TForm1::NewProject()
{
    if (!CloseProject())
        return false;
    ShowWelcomePicture();
    ProjectFileName = kUnnamedProject;
    Modified = false;
    UpdateMenuState();
    UpdateCaption();
    return true;
}

void TForm1::OpenProjectDialog()
{
    if (!sOpenDialog1)
        sOpenDialog1 = MakeProjectDialog(this, "sOpenDialog1", QFileDialog::AcceptOpen);
    sOpenDialog1->setDirectory(DialogStartFolder(DialogFolderKind::Projects));
    const QString path = RunFileDialog(*sOpenDialog1);
    if (path.isEmpty())
        return;
    RememberDialogFolder(DialogFolderKind::Projects, path);
    if (!ConfirmSaveChanges())
        return;
    LoadProjectFromFile(path);
}

bool TForm1::SaveProjectAs()
{
    if (!sSaveDialog1)
        sSaveDialog1 = MakeProjectDialog(this, "sSaveDialog1", QFileDialog::AcceptSave);
    // Asked for again while it is up (a key pressed in it, or in a window
    // over it): the one that is up goes on as the user left it.
    if (sSaveDialog1->isVisible())
        return false;
    sSaveDialog1->setDirectory(DialogStartFolder(DialogFolderKind::Projects));
    sSaveDialog1->selectFile(RecordFileNamePart(ProjectFileName));
    const QString path = RunFileDialog(*sSaveDialog1);
    if (path.isEmpty() || !SaveProjectToFile(path))
        return false;
    // Only a folder that took the project is where the next dialog starts.
    RememberDialogFolder(DialogFolderKind::Projects, path);
    return true;
}

bool TForm1::SaveProject()
{
    if (ProjectFileName == kUnnamedProject)
        return SaveProjectAs();
    return SaveProjectToFile(ProjectFileName);
}

bool TForm1::FormCloseQuery() { return ConfirmSaveChanges(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    bool quit = false;
    {
        // No hand-off is taken while the save question is up; one taken
        // before is opened instead of quitting.
        const QScopedValueRollback<bool> closing(Closing, true);
        emit takingHandOffs(false);
        quit = PendingHandOffs.empty() && FormCloseQuery();
    }
    if (!quit) {
        event->ignore();
        emit takingHandOffs(true);
        ProcessHandOffs();
        return;
    }
    QMainWindow::closeEvent(event);
    QuitWithMainWindow();
}

bool TForm1::SaveProjectToFile(const QString& path)
{
    // The pointer moves layers in the display only; bring the records up to date.
    const imaging::LayerStack& display = Display();
    for (int i = 0; i < ViewOriginals->count() && i < display.count() && i < int(Layers.size()); ++i) {
        Layers[std::size_t(i)].X = display[i].posX;
        Layers[std::size_t(i)].Y = display[i].posY;
    }
    TFileGRVP file;
    if (!file.SaveToFile(path, *ViewOriginals, *ViewMasks, Layers, Header)) {
        ShowPrompt("Unable to write to " + path + "\n" + file.ErrorString(), "Note", PromptIcon::Warning);
        return false;
    }
    ProjectFileName = path;
    Modified = false;
    UpdateCaption();
    emit projectFileUsed(path);
    return true;
}

bool TForm1::LoadProjectFromFile(const QString& path)
{
    // Read into fresh stacks first: a refused file changes nothing.
    imaging::LayerStack originals, masks;
    std::vector<PhotoData> records;
    ProjectHeader header;
    TFileGRVP file;
    bool ok = file.LoadFromFile(path, originals, masks, records, header);
    QString problem = file.ErrorString();
    if (ok && originals.count() < kTemplateLayers) {
        ok = false;
        problem = QStringLiteral("This is not a complete project file.");
    }
    if (!ok) {
        // A No to the question about the memory it needs is the user's choice, not a fault.
        if (!file.Declined())
            ShowPrompt(path + "\n" + problem, "Note", PromptIcon::Warning);
        return false;
    }

    if (WizardPanel->isVisible())
        WizardPanel->hide();
    CloseColorPopup();
    {
        LayerView::PaintLock lock(ImagePan);
        *ViewOriginals = std::move(originals);
        *ViewMasks = std::move(masks);
        Layers = std::move(records);
        Header = header;

        const int n = ViewOriginals->count();
        imaging::LayerStack& display = Display();
        display.layers().assign(std::size_t(n), imaging::Layer());
        ViewFeathered->layers().assign(std::size_t(n), imaging::Layer());
        for (int i = 0; i < n; ++i) {
            const PhotoData& record = Layers[std::size_t(i)];
            imaging::Layer& shown = display[i];
            shown = ViewOriginals->at(i);
            imaging::Layer& feathered = ViewFeathered->at(i);
            feathered = ViewMasks->at(i);
            feathered.ensureAlpha();
            BlurBitmap(feathered.alpha, record.EdgeBlur);
            if (record.IsText) {
                RerenderTextLayer(shown, record);
            } else {
                ApplyLayerMaskCrop(ViewOriginals->at(i), feathered, record, ViewWork->at(0));
                ApplyLayerAdjustments(ViewWork->at(0), record, shown);
            }
            shown.fitDisplayToBitmap();
            shown.posX = ClampedLayerPosition(record.X);
            shown.posY = ClampedLayerPosition(record.Y);
            shown.locked = i < kTemplateLayers;
            shown.selectable = true;
        }
        MeasureHoleRect();
        if (Header.OutputWidth == 0)
            Header.OutputWidth = -1;
        if (Header.OutputHeight == 0)
            Header.OutputHeight = -1;
        if (HasHole && Header.FaceLayerIndex != 1) {
            // No face in the slot: show the half-transparent placeholder again.
            display[1] = display[0];
            display[1].locked = true;
            for (imaging::LayerStack* s : {ViewOriginals.get(), ViewMasks.get(), ViewFeathered.get()}) {
                s->at(1).ensureAlpha();
                FillBitmapBlack(s->at(1).alpha);
            }
            ShowFaceSlotPlaceholder(*this);
        }
        ImagePan->invalidate();
        SelectLayer(2);
        ImagePan->fit();
    }
    ImagePan->repaintView();
    ProjectFileName = path;
    Modified = false;
    // The project as the file holds it, past its budget when the user said yes.
    AdoptLayerState();
    UpdateCaption();
    UpdateMenuState();
    emit projectFileUsed(path);
    // The pictures of the project opened before are gone.
    imaging::ReleaseFreedPictureMemory();
    if (file.LayersPastCaps() > 0)
        ShowPrompt(path + "\n" + QString::fromLatin1(kDrawnSmaller), "Note", PromptIcon::Information);
    return true;
}
