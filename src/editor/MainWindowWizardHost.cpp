/*
 * Lets the wizard drive the main form: most calls pass straight through, and commands are mapped
 * to the form's buttons. The state kept here concerns face crops. BeginFaceCrop opens an editor,
 * ApplyFaceCrop stores its result and closes it, and DropFaceCrop closes it without applying. A
 * crop that cannot go into the side file waits in unkeptCrop_ until SetFaceInHole is called with
 * the same path, so applying has to come before placing.
 */
#include "editor/MainWindowWizardHost.h"

#include "documents/FileGRVT.h"
#include "documents/Prompt.h"
#include "editor/ColorFormUnit.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/Unit1.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QToolButton>

MainWindowWizardHost::MainWindowWizardHost(TForm1& form) : form_(form) {}

// Defined here because the header only forward-declares TPhotoEditor, and unique_ptr needs the
// complete type to delete it.
MainWindowWizardHost::~MainWindowWizardHost() = default;

TImageFrame* MainWindowWizardHost::TemplateFrame() { return form_.TemplateFrame; }

TImageFrame* MainWindowWizardHost::PhotoFrame() { return form_.PhotoFrame; }

void MainWindowWizardHost::Press(Command command)
{
    // The switch has no default: a new Command needs its own case, or the button is still null
    // when it reaches ClickButton.
    QAbstractButton* button = nullptr;
    switch (command) {
    case Command::MoveUp: button = form_.Button10; break;
    case Command::MoveDown: button = form_.Button17; break;
    case Command::MoveLeft: button = form_.Button6; break;
    case Command::MoveRight: button = form_.Button20; break;
    case Command::Bigger: button = form_.Button11; break;
    case Command::Smaller: button = form_.Button12; break;
    case Command::RotateRight: button = form_.Button13; break;
    case Command::RotateLeft: button = form_.Button14; break;
    case Command::Flip: button = form_.Button15; break;
    case Command::ResetLayer: button = form_.Button16; break;
    case Command::Preview: button = form_.sSpeedButton11; break;
    case Command::SavePicture: button = form_.sBitBtn4; break;
    case Command::Mail: button = form_.sBitBtn6; break;
    case Command::Print: button = form_.sBitBtn5; break;
    case Command::Upload: button = form_.Facebook; break;
    case Command::Resize: button = form_.ResizeButton; break;
    }
    TForm1::ClickButton(button);
}

void MainWindowWizardHost::SetHandlesEnabled(bool enabled) { form_.SetHandlesEnabled(enabled); }

void MainWindowWizardHost::SetLayerMoveEnabled(bool enabled) { form_.SetLayerMoveEnabled(enabled); }

bool MainWindowWizardHost::LoadTemplate(const QString& path) { return form_.LoadTemplate(path); }

void MainWindowWizardHost::SetFaceInHole(const QString& path)
{
    // A crop the library could not keep is this placing's.
    if (unkeptCrop_ && unkeptCrop_->path == path)
        form_.HoldFaceCrop(path, unkeptCrop_->picture, unkeptCrop_->mask, unkeptCrop_->record);
    form_.SetFaceInHole(path);
    // The form holds the crop only around this one placing. unkeptCrop_ itself stays, so placing
    // the same picture again hands it over again, until BeginFaceCrop discards it.
    form_.ReleaseFaceCrop();
}

bool MainWindowWizardHost::LoadSideFile(const QString& path) { return form_.LoadSideFile(path); }

void MainWindowWizardHost::SelectLayer(int index) { form_.SelectLayer(index); }

int MainWindowWizardHost::GetCurrentLayerIndex() const { return form_.GetCurrentLayerIndex(); }

void MainWindowWizardHost::AddText() { form_.AddText(); }

void MainWindowWizardHost::RemoveCurrentLayer() { form_.RemoveCurrentLayer(); }

void MainWindowWizardHost::EditTextLayer() { form_.EditTextLayer(); }

bool MainWindowWizardHost::SaveProjectAs() { return form_.SaveProjectAs(); }

bool MainWindowWizardHost::NewProject() { return form_.NewProject(); }

bool MainWindowWizardHost::HasHole() const { return form_.HasHole; }

int MainWindowWizardHost::LayerCount() const { return int(form_.Layers.size()); }

bool MainWindowWizardHost::IsTextLayer(int index) const
{
    // The range test comes first, so with three layers an index of -1 or 3 gives false without
    // touching Layers.
    return index >= 0 && index < LayerCount() && form_.Layers[std::size_t(index)].IsText;
}

QString MainWindowWizardHost::LayerFileName(int index) const
{
    return index >= 0 && index < LayerCount() ? form_.Layers[std::size_t(index)].fileName() : QString();
}

void MainWindowWizardHost::EmbedViewIn(QWidget* viewHost, QWidget* zoomHost) { form_.EmbedViewIn(viewHost, zoomHost); }

void MainWindowWizardHost::RestoreView() { form_.RestoreView(); }

QWidget* MainWindowWizardHost::BeginFaceCrop(const QString& path, QWidget* host)
{
    DropFaceCrop();
    // The earlier crop is forgotten as soon as a new session starts, even if that session is later
    // dropped without applying.
    unkeptCrop_.reset();
    faceEditor_ = std::make_unique<TPhotoEditor>(path);
    faceEditor_->EmbedIn(host);
    // The caller only borrows this pointer. It dangles after DropFaceCrop, a successful
    // ApplyFaceCrop or the next BeginFaceCrop.
    return faceEditor_.get();
}

bool MainWindowWizardHost::ApplyFaceCrop()
{
    // No open editor counts as success, so applying twice does no harm. A false result leaves the
    // editor open with its crop, and the call can be repeated.
    if (!faceEditor_)
        return true;
    // A copy, because the path is still needed for the message after the editor is destroyed.
    const QString path = faceEditor_->FilePath;
    const QString side = SideFilePath(path);
    if (SideFileOfAnotherPicture(path)) {
        // The side file under this picture's name is another picture's and
        // is never overwritten; the crop is used for this project only.
        auto crop = std::make_unique<UnkeptCrop>();
        crop->path = path;
        // Filled through a local object, so a failure here leaves unkeptCrop_ as it was.
        if (!faceEditor_->CurrentCrop(crop->picture, crop->mask, crop->record))
            return false;
        unkeptCrop_ = std::move(crop);
        faceEditor_.reset();
        // The note appears once per path in this object's lifetime; later crops of that picture
        // are applied silently.
        if (!toldUnkept_.contains(path)) {
            toldUnkept_.insert(path);
            const QString owner = SideFileOwner(side);
            const QString whose = owner.isEmpty() ? QStringLiteral("another picture of the same name")
                                                  : QDir::toNativeSeparators(owner);
            // The three values go into one arg call, which replaces all markers in a single pass,
            // so a "%2" inside a file name is not expanded.
            ShowPrompt(QStringLiteral("The crop of %1 is used in this project but is not kept in the library: %2 "
                                      "is the side file of %3. Give %1 a name of its own to keep a crop for it.")
                           .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(side), whose),
                       QStringLiteral("Note"), PromptIcon::Information, PromptButtons::Ok);
        }
        return true;
    }
    if (!faceEditor_->Button1Click())
        return false;
    faceEditor_.reset();
    return true;
}

void MainWindowWizardHost::DropFaceCrop() { faceEditor_.reset(); }

void MainWindowWizardHost::LendFaceColorPanel(QWidget* host) { form_.EmbedFaceColorForm(host); }

void MainWindowWizardHost::TakeBackFaceColorPanel(QWidget* window)
{
    // The form lives as long as the main window and serves the next wizard
    // again: its panel goes back to it rather than away with the window.
    TColorForm* colour = form_.FaceColorForm;
    // Has to run before the window is destroyed, since Qt deletes child widgets along with their
    // parent. A panel that sits outside this window is left where it is.
    if (colour && window && window->isAncestorOf(colour->PanelColor))
        colour->EmbedIn(colour);
}
