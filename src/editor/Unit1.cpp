// TForm1: construction, start-up, showing, shutdown and the caption.
#include "editor/Unit1.h"

#include "documents/DialogOwnerWidgets.h"
#include "documents/FileGRVT.h"
#include "documents/IniFile.h"
#include "documents/Options.h"
#include "documents/OptionsForm.h"
#include "documents/ProgramResources.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "editor/Registry.h"
#include "imaging/Geometry.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"
#include "library/ImgPreviewFormUnit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>

TForm1* Form1 = nullptr;
QString CommandLine;

namespace {

const char* const kUnnamedProject = "NewProject1.grvp";

// A picture from the resources as an opaque layer.
imaging::Layer LayerFromResource(const char* path)
{
    imaging::Layer layer;
    const QImage image = QImage(QLatin1String(path)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !layer.reset(image.width(), image.height()))
        return layer;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(layer.bitmap.row(y), image.constScanLine(y), std::size_t(image.width()) * 4);
    return layer;
}

} // namespace

TForm1Startup TForm1Startup::FromProcess()
{
    TForm1Startup s;
    s.programPath = QCoreApplication::applicationFilePath();
    s.arguments = QCoreApplication::arguments().mid(1);
    s.settingsFile = ProgramSettingsFile();
    s.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    s.shippedFilesDir = ShippedFilesDir(QCoreApplication::applicationDirPath());
    return s;
}

TForm1::TForm1(const TForm1Startup& startup, QWidget* parent) : QMainWindow(parent), startup_(startup)
{
    InitProgramResources();
    setObjectName("Form1");
    Form1 = this;
    // The program ends when this window closes, never with another window.
    SetMainWindow(this);
    if (!startup_.clock)
        startup_.clock = [] { return QDateTime::currentDateTime(); };
    LeftButtonDown = [] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); };
    HoverFrameRect.setCoords(-1, -1, -1, -1);

    setWindowTitle("Grinvale");
    resize(952, 673);
    setMinimumSize(900, 673);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CreateControls();
    ConnectControls();
    FormCreate();
    ConnectCommandSurface();
}

TForm1::~TForm1()
{
    FormDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

imaging::LayerStack& TForm1::Display() { return ImagePan->layers(); }

bool TForm1::IsTemplateLoaded() const
{
    return ViewOriginals && !(ViewOriginals->count() == 1 && ViewOriginals->at(0).empty());
}

bool TForm1::IsEmptyFaceSlot(int i) const { return i == 1 && Header.FaceLayerIndex != 1; }

QString TForm1::ReadInstallGuid() const { return RegReadString(startup_.settingsFile, "GUID"); }

void TForm1::WriteInstallGuid(const QString& id) const { RegWriteString(startup_.settingsFile, "GUID", id); }

void TForm1::FormCreate()
{
    // Installation id, made once.
    InstallGuid = ReadInstallGuid();
    if (InstallGuid.isEmpty()) {
        InstallGuid = MakeInstallGuid(startup_.clock());
        WriteInstallGuid(InstallGuid);
    }
    SideFile.reset();
    setWindowIcon(QIcon(":/pictures/programicon.png"));

    // Data roots and the shared folder holder.
    DataRoots roots{startup_.documentsRoot, startup_.appDataRoot};
    if (roots.documents.isEmpty() && roots.appData.isEmpty())
        roots = ResolveDataRoots(startup_.programPath);
    ProjectDirRef = &ProjectDir();
    SetUpProjectDir(*ProjectDirRef, roots);
    // A data folder that cannot be made is told once, here; the files that
    // would go into it are then not tried one by one.
    QStringList unusable;
    const QString unusableRoots = PrepareDataRoots(*ProjectDirRef, &unusable);
    for (const QString& root : unusable)
        NoteUnwritableFolderTold(root);
    if (!unusableRoots.isEmpty())
        ShowPrompt(unusableRoots, QString(), PromptIcon::Error, PromptButtons::Ok);
    else if (!startup_.shippedFilesDir.isEmpty())
        InstallShippedFiles(startup_.shippedFilesDir, *ProjectDirRef);

    // Library panels: templates right, photos left.
    // The editor's handlers of the panels' events (OnUseFile, OnAddToTemplate,
    // OnSetFace) are bound here by the template and photo loading code.
    auto editingViewArea = [this] { return QRect(ImagePan->mapToGlobal(QPoint(0, 0)), ImagePan->size()); };
    TemplateFrame = new TImageFrame(PanelRight);
    TemplateFrame->setObjectName("TemplateFrame");
    PanelRight->layout()->addWidget(TemplateFrame);
    TemplateFrame->EditingViewArea = editingViewArea;
    TemplateFrame->SetButtonsEnabled(true);
    TemplateFrame->OpenRoot(ProjectDirRef->GetTemplatesDir());
    TemplateFrame->SetTemplateMode(true);
    TemplateFrame->show();

    PhotoFrame = new TImageFrame(PanelLeft);
    PhotoFrame->setObjectName("PhotoFrame");
    PanelLeft->layout()->addWidget(PhotoFrame);
    PhotoFrame->EditingViewArea = editingViewArea;
    PhotoFrame->SetButtonsEnabled(false);
    PhotoFrame->OpenRoot(ProjectDirRef->GetPhotosDir());
    PhotoFrame->SetTemplateMode(false);
    PhotoFrame->show();
    ConnectLibraryPanels();

    if (IsThumbSwitch(startup_.arguments)) {
        const bool add = startup_.arguments.first() == "-AddThumb";
        QStringList failed = add ? PhotoFrame->AddThumbs() : PhotoFrame->RemoveThumbs();
        failed += add ? TemplateFrame->AddThumbs() : TemplateFrame->RemoveThumbs();
        // One report for the whole run.
        if (!failed.isEmpty()) {
            constexpr int kListed = 20;
            QString text = add ? "The thumbs of these pictures could not be stored:\n\n"
                               : "The thumbs of these pictures could not be removed:\n\n";
            text += failed.mid(0, kListed).join('\n');
            if (failed.size() > kListed)
                text += QString("\n... and %1 more.").arg(failed.size() - kListed);
            ShowPrompt(text, "Note", PromptIcon::Warning, PromptButtons::Ok);
        }
    }

    // The off-screen stacks, then the record of the welcome layer.
    ViewWork = std::make_unique<imaging::LayerStack>();
    ViewOriginals = std::make_unique<imaging::LayerStack>();
    ViewMasks = std::make_unique<imaging::LayerStack>();
    ViewFeathered = std::make_unique<imaging::LayerStack>();
    Layers.clear();
    Layers.push_back(DefaultPhotoData());

    HasHole = false;
    Header.FaceLayerIndex = -1;
    Header.OutputWidth = -1;
    Header.OutputHeight = -1;

    SelectLayer(-1);
    UpdateScrollBars();
    UpdateMenuState();

    ProjectFileName.clear();
    UpdateCaption();
    ProjectFileName = kUnnamedProject;
    Modified = false;
    AdoptLayerState();

    if (!startup_.userDataFolder.isEmpty())
        RegisterFileTypeForUser(startup_.userDataFolder, {".grvp", "Grinvale Project File", startup_.programPath,
                                                          "Grinvale Project File"});

    OptionsRef = &Options();
    OptionsRef->Load(ProjectDirRef->AppDataDir + "/" + kOptionsFileName);
    // With ShowWizard on, the wizard runs once the window's commands are
    // connected and before it is first shown (RunStartupWizard).

    {
        // Its construction loads ShowTips, CheckUpdateStart and
        // ShowPreviewOnHover into the shared settings.
        TOptionsForm options(this);
    }

    ShowWelcomePicture();
    HandlesEnabled = true;
    SetLayerMoveEnabled(true);
}

void TForm1::ShowWelcomePicture()
{
    imaging::Layer welcome = LayerFromResource(":/pictures/welcome.png");
    // Before the window is first shown the view has no real size yet; the
    // fit of the first showing then scales the picture.
    const int h = ImagePan->isVisible() ? ImagePan->height() : 0;
    if (!welcome.empty() && h > 0 && h != welcome.height()) {
        const int w = std::max(1, int(qint64(welcome.width()) * h / welcome.height()));
        imaging::Resample(welcome, w, h, imaging::Filter::FastLinear);
    }
    welcome.locked = true;
    imaging::LayerStack& display = Display();
    display[0] = std::move(welcome);
    ImagePan->invalidate();
    ImagePan->fit();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm1::FormShow()
{
    ImagePan->setAcceptDrops(true);
    ImagePan->setFocus();
    ProjectOpenTimer->start();
    ImagePan->fit();
    UpdateScrollBars();
    PlaceRotateHandle();
    PlaceSizeHandles();
    if (ProjectDirRef && ProjectDirRef->ShowTips)
        ShowTipWindow(0);
    StartUpdateCheckOnShow();
}

void TForm1::FormDestroy()
{
    RepeatButton = nullptr;
    SideFile.reset();
    ViewOriginals.reset();
    ViewMasks.reset();
    ViewFeathered.reset();
    // Both panels' readers and thumb makers are asked to stop at once and
    // share one wait, so workers stuck on a stalled folder do not add up.
    std::vector<std::unique_ptr<ImageReader>> workers;
    for (TImageFrame* panel : {PhotoFrame, TemplateFrame}) {
        if (!panel)
            continue;
        for (std::unique_ptr<ImageReader>& worker : panel->TakeWorkers())
            workers.push_back(std::move(worker));
    }
    ImageReader::StopReaders(std::move(workers), QDeadlineTimer(ImageReader::CloseWaitMs));
    delete PhotoFrame;
    PhotoFrame = nullptr;
    delete TemplateFrame;
    TemplateFrame = nullptr;
    // The shared hover preview has no owner window.
    CloseHoverPreview();
    ViewWork.reset();
    DeleteProjectDir();
    ProjectDirRef = nullptr;
    DeleteOptions();
    OptionsRef = nullptr;
    CloseTipWindow();
}

void TForm1::FormResize()
{
    if (sPanel2 && sStatusBar1)
        sPanel2->setGeometry(0, 0, std::max(0, sStatusBar1->width() - 32), sStatusBar1->height());
}

void TForm1::UpdateCaption()
{
    QString caption = "Grinvale";
    if (IsTemplateLoaded()) {
        caption += " - " + RecordFileNamePart(ProjectFileName);
        if (Modified)
            caption += " *";
    }
    setWindowTitle(caption);
}

void TForm1::SetModified()
{
    Modified = true;
    CheckLayerBudget();
    UpdateCaption();
}
