#pragma once
// TForm1: the main window, the composition editor. The editing view ImagePan
// sits in the middle with the photo library docked left and the template
// library right, the tool bar above and the output bar below.
//
// The class is spread over the files src/editor/Unit1*.cpp that begin with
// "// TForm1:", one area each, named on that first line (Unit1.cpp holds
// construction, start-up, showing, shutdown and the caption). List them with
//     grep -l '^// TForm1:' src/editor/Unit1*.cpp
//
// Layer i is layer i of the display stack (ImagePan->layers()), of the four
// off-screen stacks and of Layers. An originals stack holding only an empty
// layer means that no template is loaded.

#include "documents/FileGRVP.h"
#include "documents/PhotoData.h"
#include "documents/ProjectBudget.h"
#include "editor/CommandGate.h"
#include "imaging/Image.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class HandleImage;
class LayerView;
class QAbstractButton;
class QCloseEvent;
class QDialog;
class QFileDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QMimeData;
class QPrinter;
class QScrollBar;
class QTimer;
class QToolButton;
class SingleInstance;
class TAutoCloseForm;
class TColorForm;
class TCustomPrintForm;
class TExportForm;
class TFileGRVT;
class TImageFrame;
struct ColorRenderCache;
class TOptions;
class TProjectDir;

// What the start-up takes from the process and the system. FromProcess()
// gives the real values; tests pass their own folders.
struct TForm1Startup {
    QString programPath;        // the program file
    QStringList arguments;      // command-line arguments after the program
    QString documentsRoot;      // library root; with appDataRoot empty: resolved
    QString appDataRoot;        //   from the program path and the system
    QString settingsFile;       // holds the installation id
    QString userDataFolder;     // where the file association is written; empty: none
    QString shippedFilesDir;    // copied into the roots on first start; empty: none
    std::function<QDateTime()> clock; // local time; empty: the system clock

    static TForm1Startup FromProcess();
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const TForm1Startup& startup = TForm1Startup::FromProcess(), QWidget* parent = nullptr);
    ~TForm1() override;

    // ---------------------------------------------------------------- controls
    // Title panel with the library toggles, the choosers and the tool bar.
    QFrame* sPanel1 = nullptr;
    QToolButton* sBitBtn2 = nullptr;      // " Photo"
    QToolButton* sSpeedButton2 = nullptr; // "Select" (face)
    QToolButton* sSpeedButton1 = nullptr; // "Select" (template)
    QToolButton* sBitBtn3 = nullptr;      // "Template"
    QFrame* sPanel7 = nullptr;            // tool bar
    QToolButton* Button4 = nullptr;       // "Add / Edit Text"
    QToolButton* Button19 = nullptr;      // "Edit Mask"
    QToolButton* Button5 = nullptr;       // "Crop Layer"
    QToolButton* Button11 = nullptr;      // "Bigger"
    QToolButton* Button12 = nullptr;      // "Smaller"
    QToolButton* Button13 = nullptr;      // "Rotate Right"
    QToolButton* Button14 = nullptr;      // "Rotate Left"
    QToolButton* Button9 = nullptr;       // "Bring Forward"
    QToolButton* Button18 = nullptr;      // "Send Backward"
    QToolButton* Button15 = nullptr;      // "Flip Horizontal"
    QToolButton* Button16 = nullptr;      // "Reset"
    QToolButton* Button8 = nullptr;       // "Remove Layer"
    QToolButton* sBitBtn1 = nullptr;      // "Color"

    // Middle: the two library hosts, the view and its scroll bars.
    QFrame* PanelLeft = nullptr;
    QFrame* PanelRight = nullptr;
    LayerView* ImagePan = nullptr;
    QScrollBar* ScrollBar1 = nullptr; // horizontal
    QScrollBar* ScrollBar2 = nullptr; // vertical

    // Inside the view, hidden: handles, nudge buttons, welcome panel.
    HandleImage* DotImage[9] = {};    // DotImage[1] .. DotImage[8]
    HandleImage* RotateDot = nullptr;
    QToolButton* Button6 = nullptr;   // nudge left
    QToolButton* Button20 = nullptr;  // nudge right
    QToolButton* Button10 = nullptr;  // nudge up
    QToolButton* Button17 = nullptr;  // nudge down
    QFrame* WizardPanel = nullptr;
    QToolButton* sBitBtn9 = nullptr;  // "Check Update"

    // Bottom bar.
    QFrame* sStatusBar1 = nullptr;
    QFrame* sPanel2 = nullptr;
    QToolButton* sSpeedButton14 = nullptr; // "How to use"
    QToolButton* sSpeedButton16 = nullptr; // "Question"
    QFrame* sPanel3 = nullptr;             // the zoom buttons' panel
    QToolButton* ZoomBigButton = nullptr;
    QToolButton* ZoomSmallButton = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomNormal = nullptr;
    QToolButton* sSpeedButton11 = nullptr; // " Preview"
    QToolButton* sBitBtn4 = nullptr;       // "Save"
    QToolButton* sSpeedButton15 = nullptr; // "Export"
    QToolButton* sBitBtn6 = nullptr;       // "Mail"
    QToolButton* Facebook = nullptr;       // "Facebook"
    QToolButton* sBitBtn5 = nullptr;       // "Print"
    QToolButton* ResizeButton = nullptr;   // "Resize"
    QToolButton* CustomPrint = nullptr;    // "Mug Tee", hidden

    QTimer* ProjectOpenTimer = nullptr;    // 50 ms
    QTimer* ButtonTimer = nullptr;         // 500 ms
    QTimer* TemplateFlashTimer1 = nullptr; // 350 ms
    QTimer* PhotoFlashTimer1 = nullptr;    // 300 ms

    // ---------------------------------------------------------------- state
    std::vector<PhotoData> Layers;
    PixelBox HoleRect{0, 0, 0, 0};
    bool HasHole = false;
    ProjectHeader Header;
    std::unique_ptr<TFileGRVT> SideFile;
    QString ProjectFileName;
    bool Modified = false;
    TImageFrame* PhotoFrame = nullptr;
    TImageFrame* TemplateFrame = nullptr;
    bool HandlesEnabled = true;
    bool LayerMoveEnabled = true;
    QString InstallGuid;
    QPointer<QWidget> TipForm;
    QAbstractButton* RepeatButton = nullptr;
    TProjectDir* ProjectDirRef = nullptr;

    // The off-screen stacks (ImagePan->layers() is the display stack).
    std::unique_ptr<imaging::LayerStack> ViewWork;
    std::unique_ptr<imaging::LayerStack> ViewOriginals;
    std::unique_ptr<imaging::LayerStack> ViewMasks;
    std::unique_ptr<imaging::LayerStack> ViewFeathered;
    imaging::LayerStack& Display();

    // The left mouse button's state (replaceable so tests need no real mouse).
    std::function<bool()> LeftButtonDown;

    // ---------------------------------------------------------------- start-up and shutdown
    void UpdateCaption();
    void SetModified();
    // True when a template is loaded (the originals stack is not empty).
    bool IsTemplateLoaded() const;

    // ---------------------------------------------------------------- command line and second start
    // A second start handed over its command line.
    void WMCopyData(const QString& commandLine);
    // Receives the command lines instance takes, and has it refuse them while
    // the window is being closed.
    void TakeHandOffsFrom(SingleInstance& instance);
    void ProjectOpenTimerTimer();
    // ConfirmSaveChanges and LoadProjectFromFile, set at construction.
    std::function<bool()> ConfirmSaveChangesHook;              // false: cancelled
    std::function<void(const QString& path)> LoadProjectHook;
    // Hand-offs and the command-line project wait here while a modal window
    // is open or another hand-off is being opened; ProcessHandOffs opens them
    // in order, one at a time (Unit1CommandLine.cpp).
    struct PendingHandOff {
        QString path;
        bool askSave;
    };
    void ProcessHandOffs();
    // The path in a command line: without its first and last character when
    // both are double quotes.
    static QString PathFromCommandLine(const QString& commandLine);
    // True when the first argument is "-AddThumb" or "-RemoveThumb": a job
    // for the process that was given it, never handed to a running one.
    static bool IsThumbSwitch(const QStringList& arguments);

    // ---------------------------------------------------------------- layer stack and pointer
    void SelectLayer(int n);
    int GetCurrentLayerIndex() const;
    PhotoData* CurrentPhotoData();
    int LayerAtPoint(int x, int y) const;
    void UpdateMenuState();
    void ImagePanMouseMove(Qt::MouseButtons buttons, int x, int y);

    // ---------------------------------------------------------------- handles
    void ApplyLayerTransform(int x, int y, int mode);
    void RefreshCurrentLayer();
    void SetHandlesEnabled(bool enabled);
    void SetLayerMoveEnabled(bool enabled);
    // The angle the rotate handle gives for a pointer at (dx, dy) from the
    // rotation centre and a base angle; false when the pointer is on the centre.
    static bool RotateHandleAngle(long long dx, long long dy, int baseAngle, int& angle);
    // ---------------------------------------------------------------- the project's budget (Unit1Budget.cpp)
    // The one check every change to the layer records or the layer list
    // passes; SetModified runs it. It compares the layers with how they were
    // when it last ran and applies the budget's rule (CheckLayerChange): a
    // growing layer stops at the largest step that fits, or goes back; layers
    // a removal or a replaced picture left without the pixels paying for them
    // are made smaller; the user is told when a layer changed. Inside a
    // LayerChangeScope (a command made of other commands) it runs once, when
    // the outermost scope ends.
    void CheckLayerBudget();
    class LayerChangeScope {
    public:
        explicit LayerChangeScope(TForm1& form);
        ~LayerChangeScope();
        LayerChangeScope(const LayerChangeScope&) = delete;
        LayerChangeScope& operator=(const LayerChangeScope&) = delete;

    private:
        TForm1& form_;
    };
    // Takes the layers as they are as the project's own, without a check: a
    // project opened (after the user's yes when it is past its budget), a new
    // or closed one.
    void AdoptLayerState();
    // The layers as the budget counts them: each record with its picture's size.
    std::vector<BudgetLayer> CurrentBudgetLayers() const;
    // For each layer, its index when the check last ran (-1: new); the layer
    // steps (MovePhotoData, RemoveLayerEverywhere) keep it through moves and
    // removals.
    std::vector<int> LayerOrigins;
    void FollowLayerMove(int from, int to);
    void FollowLayerRemoval(int i);
    // What the project will hold (ProjectBudget.h) with layer n taking
    // record r on a picture of pictureSize (n == the layer count: r as a new
    // layer). The template's background (layer 0) follows the overlay's
    // record, so a change of layer 2 counts for both.
    ProjectHolding ProjectHoldingWith(int n, const PhotoData& r, QSize pictureSize) const;
    // The questions a command asks before it grows the project: whether the
    // change passes the budget's rule against the layers as the check last
    // saw them. LayerMayTakeSize also keeps a layer within its caps.
    bool LayerMayTakeSize(int n, long long w, long long h) const;
    bool LayerMayTakeAngle(int n, int angle) const;
    bool LayerFitsProject(int n, const PhotoData& r, QSize pictureSize) const;
    bool LayerListFitsProject(const std::vector<BudgetLayer>& layers, int faceLayerIndex) const;
    // A short note at the pointer that a layer stopped growing at the limit.
    void TellLayerAtLimit();

    // ---------------------------------------------------------------- zoom and scrolling
    void ZoomBigButtonClick();
    void ZoomSmallButtonClick();
    void ZoomFitClick();
    void ZoomNormalClick();
    void ScrollBar2Change(int position);

    // ---------------------------------------------------------------- templates, photos, layer commands, composing
    // Template loading and the hole (Unit1Template.cpp).
    // False when the picture or its side file does not load (the user is
    // told); the composition is then as it was.
    bool LoadTemplate(const QString& path);
    // Reads the side file beside path into SideFile; true when there is none.
    // keepPicture: the caller loads the picture next and takes it from
    // SideFile when reading the side file decoded it (TFileGRVT::TakePicture).
    bool LoadSideFile(const QString& path, bool keepPicture = false);
    // A crop of the picture at path that cannot be kept in the library (its
    // side file name belongs to another picture of that base name): while it
    // is held, placing that picture as a face or photo takes this picture,
    // mask and record instead of reading the files. The wizard holds its
    // face crop so for the one placing that follows it.
    void HoldFaceCrop(const QString& path, const imaging::Layer& picture, const imaging::Plane& mask,
                      const PhotoData& record);
    void ReleaseFaceCrop();
    // Checks the picture and its side file, telling the user what is wrong.
    bool CheckTemplateFiles(const QString& path);
    // Measures HoleRect and HasHole on the overlay's softened mask, mirrored
    // when the overlay is flipped. Every measurement of the hole goes here.
    void MeasureHoleRect();
    // The hole box where the view shows it, in composition pixels (HoleRect
    // less the overlay's crop origin, at the size the overlay is drawn),
    // right and bottom outside; empty without a hole.
    QRect HoleBoxInComposition() const;
    // The template's crop as the view draws it: record 2's crop on the
    // template picture, clamped to it.
    imaging::Rect TemplateCropShown() const;

    // Photo layers, the face slot and drops on the view (Unit1Photos.cpp).
    // The box the last photo was fitted into; text layers and Reset use it.
    int DefaultBoxWidth = 150;
    int DefaultBoxHeight = 150;
    bool AddPhotoLayer(const QString& path, int x, int y, int grabX, int grabY, int boxWidth, int boxHeight);
    void AddPhotoAtPoint(const QString& path, int x, int y, int grabX, int grabY);
    void SetFaceInHole(const QString& path);
    QPoint NextCascadePoint() const;
    static bool IsProjectFile(const QString& path);
    static bool IsPictureFile(const QString& path);
    enum class DragState { Enter, Move, Leave };
    // A drag over the view; false when it is refused.
    bool ImagePanDragOver(const QMimeData* source, QPoint at, DragState state);
    void ImagePanDragDrop(const QMimeData* source, QPoint at);
    void TemplateFlashTimer1Timer();
    void PhotoFlashTimer1Timer();
    int TemplateFlashTag = 0;

    // Layer commands (Unit1Commands.cpp).
    void RotateRight();
    void RotateLeft();
    void ResetLayer();
    void BringForward();
    void SendBackward();
    void RemoveCurrentLayer();
    void MovePhotoData(int from, int to);
    void SetLayerPosition(int x, int y);
    void GetLayerPosition(int& x, int& y) const;
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void Button9Click();
    void Button18Click();
    void Button8Click();
    void Button6Click();
    void Button20Click();
    void Button10Click();
    void Button17Click();
    // Auto-repeat of a held tool button; the tag counts the repeats.
    void Button10MouseDown(QAbstractButton* button);
    void ButtonTimerTimer();
    int ButtonTimerTag = 0;

    // Composing, saving and printing the picture (Unit1Compose.cpp).
    void ComposePicture(imaging::LayerStack& target);
    // The composed picture's size before any output size: the template's
    // frame, that is the overlay as cropped (empty without a template).
    QSize TemplateFrameSize();
    // False, after telling the user, when the picture could not be written.
    bool SavePictureToFile(const QString& path);
    void ShowOpenFileForm(const QString& path);
    void sBitBtn4Click();
    void sBitBtn5Click();
    // The name the save dialog proposes: the project's name as ".jpg".
    QString ProposedPictureName() const;
    // A typed name after the file type changed to type (1 JPG .. 4 GIF):
    // what follows the last dot becomes the type's extension.
    static QString PictureNameForType(const QString& name, int type);
    // Draws the picture on the printer's page, fitted and centred.
    static bool PrintPictureOn(QPrinter& printer, const imaging::Layer& picture);

    // ---------------------------------------------------------------- projects, text, keys, menu
    // Project lifecycle (Unit1Project.cpp). A save question answered Yes
    // runs SaveProject; a save that is cancelled or fails counts as Cancel.
    bool NewProject();                 // false: cancelled
    bool CloseProject();               // false: cancelled
    bool ConfirmSaveChanges();         // false: cancelled
    void OpenProjectDialog();
    bool SaveProjectAs();              // false: cancelled or not written
    bool SaveProject();                // false: cancelled or not written
    // Writes the project to path; on failure the user is told, Modified
    // stays set and false is returned.
    bool SaveProjectToFile(const QString& path);
    // Reads the project at path and rebuilds every view from it. A file that
    // is refused is reported and the open project stays as it was (false).
    bool LoadProjectFromFile(const QString& path);
    // Runs a project dialog; the chosen path, empty when cancelled.
    std::function<QString(QFileDialog& dialog)> RunFileDialog;
    // Runs a modal dialog and returns its result.
    std::function<int(QDialog& dialog)> ExecModal;
    // Mail, preview and print each serve one activation at a time.
    CommandGate MailGate, PreviewGate, PrintGate;

    // Text layers (Unit1Text.cpp).
    bool AddTextLayer(int x, int y);
    void AddText();
    void EditTextLayer();
    void Button19Click();

    // Keys, read by one filter on the whole application (Unit1Keys.cpp).
    // Layer keys and Ctrl commands; true when the key was consumed.
    bool ApplicationEvents1Message(QKeyEvent* event);
    // Preview and zoom keys while a control of this window has the focus.
    bool FormKeyDown(QKeyEvent* event);
    // Runs a button's click action, also when the button is disabled.
    static void ClickButton(QAbstractButton* button);

    // Library toggles, moving the window by its bars, options
    // (Unit1Surface.cpp).
    void sBitBtn2Click();
    void sBitBtn3Click();
    // A press on a bar; true when it started moving the window.
    bool sPanel1MouseDown(Qt::MouseButton button);
    void sSkinProvider1TitleButtons0MouseDown();
    // "Check for new version": clicks sBitBtn9, the manual update check.
    void sSkinProvider1TitleButtons1MouseDown();
    // Starts the window system's move of this window.
    std::function<void()> StartWindowMove;

    // ---------------------------------------------------------------- mail, preview, output size, help, tips, update
    // Mail through the user's mail client (Unit1Mail.cpp). window is the
    // owner of any message; the result is kMailSuccess or kMailFailure
    // (documents/Mail.h), and every failure has been told to the user.
    int SendMail(QWidget* window, const QStringList& list);
    // Every button that starts a mail (here, in Export and in the order form)
    // comes through this: makeMail makes the list (writing any attachment
    // first; an empty list sends nothing) and SendMail hands it on, at most
    // once per click burst of any of them (MailGate).
    void StartMail(QWidget* window, const std::function<QStringList()>& makeMail);
    void sBitBtn6Click();        // "Mail to Friends": the picture as "mail.jpg"
    void Reportabug1Click();     // menu "Report a bug..."
    // The composed picture full screen (TPreviewForm), shown modally.
    void ShowPreview();
    // Tip windows (Unit1Guide.cpp): TipForm shows tip 0 or 1 beside this
    // window and follows it when it moves.
    void ShowTipWindow(int index);
    void CloseTipWindow();
    // Puts the tip at its distance from this window's edge.
    void PlaceTipWindow();

    // ---------------------------------------------------------------- crop editor and colours
    // The crop editor on the current layer (Unit1Crop.cpp).
    void Button5Click();
    // The colour pop-up under the Color button, the wizard's face colours and
    // the rendering of a colour change (Unit1Color.cpp).
    void sBitBtn1Click();
    void EmbedFaceColorForm(QWidget* host);
    void LayerColorChanged(PhotoData* record);
    void FaceColorChanged(PhotoData* record);
    // Takes the four colour fields of record into layer i (and, for the
    // overlay, the background) and renders it; nothing for an index outside
    // the stack or a face slot without a face. False when nothing was changed.
    bool ApplyColorToLayer(int i, const PhotoData& record);
    QPointer<TAutoCloseForm> ColorPopup;
    QPointer<TColorForm> ColorPopupForm;
    QPointer<TColorForm> FaceColorForm;
    // Masked and cropped copies of the layers being recoloured, kept while
    // one colour form is in use so that a slider step renders only the
    // colour steps.
    std::shared_ptr<ColorRenderCache> ColorCache;

    // ---------------------------------------------------------------- library file commands and choosers
    // "Select" (template) and "Select" (face): the chooser dialog; on OK the
    // chosen picture is used as the template or put into the hole.
    void sSpeedButton1Click();
    void sSpeedButton2Click();

    // ---------------------------------------------------------------- export, upload page, order (Unit1Output.cpp)
    // The Advanced Export button: the export dialog on the composed picture
    // and the face.
    void sSpeedButton15Click();
    // The upload button: the composed picture as "Facebook/upload.jpg" in
    // the application-data folder, then the upload page.
    void FacebookClick();
    // Replaces the upload dialog (tests).
    std::function<void()> ShowFaceBookFormHook;
    // The file type last chosen in the picture save dialog.
    int SavePictureType = 1;

    // ---------------------------------------------------------------- wizard
    // (Unit1Wizard.cpp.) Runs the wizard with this window hidden, then shows
    // it again; the view and the handles are always given back.
    void RunWizard();
    // The wizard at start-up, when the option is on (before the first show).
    void RunStartupWizard();
    // Lends the view panel and the four zoom buttons to the wizard's hosts;
    // RestoreView puts them back.
    void EmbedViewIn(QWidget* viewHost, QWidget* zoomHost);
    void RestoreView();
    // The panel holding the editing view and its scroll bars.
    QWidget* ViewPanel() const;
    struct LayoutSlot {
        class QBoxLayout* layout = nullptr;
        int index = -1;
        int stretch = 0;
    };

signals:
    // What the menu bar follows; it exists only after the main window, and
    // nothing is sent to a menu bar that does not exist.
    // UpdateMenuState: the preview, output, view and project groups.
    void menuStateChanged(bool templateLoaded);
    // A zoom change left ZoomFit and ZoomNormal enabled or not.
    void zoomButtonsChanged(bool fitEnabled, bool normalEnabled);
    // A project was saved to or opened from the path: it goes to the recent list.
    void projectFileUsed(const QString& path);
    // F10: the keyboard goes to the menu bar.
    void menuKeyboardRequested();
    // Off while the window is being closed: a second start then opens its
    // project itself. Turning it off delivers every hand-off taken so far.
    void takingHandOffs(bool take);

public:
    // Sends menuKeyboardRequested; false when no menu bar listens.
    bool GiveMenuKeyboard();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ---------------------------------------------------------------- controls
    HandleImage* DotMaster = nullptr; // never shown; its size is the handle size

    // The face crop held by HoldFaceCrop.
    struct HeldFaceCrop {
        QString path;
        imaging::Layer picture;
        imaging::Plane mask;
        PhotoData record;
    };
    std::unique_ptr<HeldFaceCrop> heldFaceCrop_;

    // ---------------------------------------------------------------- state
    TOptions* OptionsRef = nullptr;
    // Values kept between pointer events.
    int GrabOffsetX = 0, GrabOffsetY = 0;
    QRect HoverFrameRect;
    int DragHandleIndex = 0;
    int GrabInHandleX = -1, GrabInHandleY = -1;
    bool RotateDragging = false;
    bool Scrolling = false;
    // True for layer i when it is the face slot without a face in it: only
    // its placeholder, nothing to colour, crop or mask.
    bool IsEmptyFaceSlot(int i) const;

    // ---------------------------------------------------------------- start-up and shutdown
    void ShowWelcomePicture();
    QString ReadInstallGuid() const;
    void WriteInstallGuid(const QString& id) const;

    // ---------------------------------------------------------------- command line and second start
    // Opens the project at path when the file exists; asks the save
    // question first when askSave is set (a second start), and otherwise
    // when the open project was changed (the start-up wizard's work).
    void OpenProjectFromCommandLine(const QString& path, bool askSave);
    // Puts the project named on the command line at the head of the queue,
    // the first time only (a missing file queues nothing).
    void QueueCommandLineProject();
    // Raises the window after a hand-over.
    void BringToFront();
    std::deque<PendingHandOff> PendingHandOffs;
    bool HandOffBusy = false;
    bool Closing = false; // hand-offs wait: the close decides what happens to them
    bool CommandLineTaken = false; // the command-line project was looked at

    // ---------------------------------------------------------------- layer stack and pointer
    bool IsOverLayer(int x, int y) const;
    void DrawLayerFrame(int x, int y, int i);
    void UpdateToolButtons();
    void ImagePanMouseDown(Qt::MouseButton button, int x, int y);
    void ImagePanMouseUp(Qt::MouseButton button, int x, int y);
    void ImagePanMouseLeave();
    void ImagePanLayerNotify(int layer);

    // ---------------------------------------------------------------- handles
    void ShowRotateHandle(bool show);
    void ShowSizeHandles(bool show);
    void PlaceRotateHandle();
    void PlaceSizeHandles();
    void DotMasterMouseDown(HandleImage* handle, int x, int y);
    void DotMasterMouseMove(HandleImage* handle, int x, int y);
    void DotMasterMouseUp(HandleImage* handle);
    void RotateDotMouseDown();
    void RotateDotMouseMove(int x, int y);
    void RotateDotMouseUp();

    // ---------------------------------------------------------------- zoom and scrolling
    void ImagePanViewChange(int kind);
    void ImagePanZoomRequest(double& newZoom);
    void UpdateScrollBars();
    void ScrollBar1Change(int position);

    // ---------------------------------------------------------------- templates, photos, layer commands, composing
    // Binding of the library panels' events, the view's drops and the tool
    // and output buttons (run once while the window is built).
    void ConnectLibraryPanels();
    void ConnectViewDrops();
    void ConnectLayerCommands();
    void ConnectOutputButtons();
    bool TakeSidePicture(const QString& path, imaging::LayerStack& view);
    // Whether a drop at composition point p goes into the face slot.
    bool HoleBoxTakes(QPoint p) const;
    void TemplateFrameUseFile(const QString& path);
    void AddPhotoAtScreenPoint(const QString& path, int x, int y);
    void SetFaceInHoleAt(const QString& path, int x, int y);
    void PhotoFrameUseFile(const QString& path);
    void PhotoFrameAddToTemplate(const QString& path);
    // Files dropped from another program at a view point.
    void ImagePanDropFiles(const QStringList& paths, QPoint at);
    int PhotoFlashTag = 0;
    void MakeBigger();
    void MakeSmaller();
    void FlipLayer();
    void DeleteLayerAt(int i);
    // After the template's frame changed from oldFrame (a crop, a quarter
    // turn), a chosen output size is scaled side by side with it, so the
    // picture keeps its proportions and shows the same part at the same scale.
    void FollowFrameWithOutputSize(QSize oldFrame);
    void PrintPicture();
    // After a picture was written to path: its folder is where the next
    // picture dialog starts, and the "Save Completed" notice shows.
    void PictureSaved(const QString& path);

    // ---------------------------------------------------------------- projects, text, keys, menu
    // True when the window may close.
    bool FormCloseQuery();
    // The project dialogs, made on first use.
    QFileDialog* sOpenDialog1 = nullptr;
    QFileDialog* sSaveDialog1 = nullptr;
    void Button4Click();
    void ImagePanDblClick();

    // ---------------------------------------------------------------- mail, preview, output size, help, tips, update
    void sSpeedButton16Click();  // "Report Bug / Submit Question"
    // Connects the buttons of this block (Unit1Dialogs.cpp).
    void ConnectDialogCommands();
    void sSpeedButton11Click();  // "Preview"
    // The output-size dialog (TResizeForm); OK stores the size in Header.
    void ResizeButtonClick();
    // Help and the update check (Unit1Guide.cpp).
    void sSpeedButton14Click();  // "View Video Tutorial": how-to-use window, tutorial page
    void sBitBtn9Click();        // "Check Update": a check that reports every outcome
    // The silent update check of the showing, when CheckUpdateStart is on.
    void StartUpdateCheckOnShow();

    // ---------------------------------------------------------------- crop editor and colours
    // Turns a layer's pixels in place by angle degrees (quarter turns exact).
    static void RotateLayerCopy(imaging::Layer& layer, int angle);
    // Closes the colour pop-up and lets go of what the colour forms rendered
    // from; the project they worked on is going.
    void CloseColorPopup();

    // ---------------------------------------------------------------- library file commands and choosers
    // (Unit1Library.cpp.) Gives the library panels the editor's checks and
    // editors, and connects the title bar's two "Select" buttons.
    void ConnectLibraryFileCommands();

    // ---------------------------------------------------------------- export, upload page, order (Unit1Output.cpp)
    // The face picture for the export inset: the face layer, in the slot or
    // lifted, cut to its crop, flipped and recoloured as its record says, at
    // its own size and upright, without its mask. Empty without a face.
    imaging::Layer FaceAsDrawn() const;
    // The upload dialog, owned by the window the command came from.
    void ShowFaceBookForm();
    // The window a command's own windows belong to (DialogOwner): the dialog
    // open over the main window (Export, the wizard), else the main window.
    // Qt takes no input in a window whose owner a modal dialog blocks.
    QWidget* CommandOwner();
    // The hidden "Mug Tee" button: the mug and T-shirt order.
    void CustomPrintClick();
    // The picture save dialog that Save and the export dialog share; the
    // chosen path, empty when cancelled. It proposes the project's name with
    // the extension of the file type last chosen (SavePictureType, 1 JPG ..
    // 4 GIF).
    QString RunSavePictureDialog();
    // The print preview of a picture, owned by parent.
    void ShowPrintPreview(const imaging::Layer& picture, QWidget* parent);
    // The full-screen preview (TPreviewForm) of a picture, owned by owner.
    void ShowPicturePreview(const imaging::Layer& picture, QWidget* owner);
    void ConnectOutputForms();
    void ConnectExportMailAndPreview(TExportForm& form);
    void ConnectOrderMailAndPreview(TCustomPrintForm& form);

    // ---------------------------------------------------------------- wizard
    LayoutSlot ViewHome, ZoomHome;

    void WatchModalWindows(bool on);
    QObject* modalWatcher_ = nullptr;
    QTimer* handOffRecheck_ = nullptr;
    void CreateControls();
    void ConnectCommandSurface();
    void InstallKeyFilter();
    void ConnectControls();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormResize();
    void SetViewCursor(Qt::CursorShape shape);

    TForm1Startup startup_;

    // The layers as the budget's check last saw them.
    struct BudgetBaseline {
        std::vector<BudgetLayer> layers;
        std::vector<imaging::Bitmap> pictures; // held, so that a replaced picture is told apart
        int face = -1;
        ProjectHolding holding;
    };
    BudgetBaseline budgetBaseline_;
    int layerChangeDepth_ = 0;
    bool layerChangePending_ = false;
};

// The main window; null while there is none.
extern TForm1* Form1;
// The command line as the program received it (arguments joined by blanks).
extern QString CommandLine;
