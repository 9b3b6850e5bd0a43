#pragma once
// TImageFrame: one library panel (templates or photos). A combo chooses the
// category, a one-column grid shows its thumbnails, three buttons below add
// pictures or use the selected one, and a small edit panel beside the
// selected thumbnail edits, crops, removes it or adds it to the template.
//
// The panel never calls the editor: it reports through the five events
// below (std::function members, fired on the GUI thread only when set) and
// the editor drives it through the public operations.

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QScrollBar;
class QTimer;
class QToolButton;
class ImageReader;
class TDragForm;
class TFilesManager;
class TMyDragObject;
class ThumbGrid;

class TImageFrame : public QWidget {
    Q_OBJECT
public:
    explicit TImageFrame(QWidget* owner = nullptr);
    ~TImageFrame() override;

    // --- events, in the order they are documented ---
    // A picture to use: double-click on the grid, Set on the template panel.
    std::function<void(const QString& path)> OnUseFile;
    // Button9 "Add to Tempate" on the photo panel.
    std::function<void(const QString& path)> OnAddToTemplate;
    // Set on the photo panel: put the face into the template's hole.
    std::function<void(const QString& path)> OnSetFace;
    // Whenever the buttons may have changed (every UpdateEditPanel and
    // SetButtonsEnabled): SetButton's enabled state ...
    std::function<void(bool enabled)> OnSetButtonEnabled;
    // ... then EditPanel1's visibility.
    std::function<void(bool visible)> OnEditPanelVisible;

    // The screen rectangle of the editor's editing view; the hover preview
    // sits in its bottom right (templates) or bottom left (photos) corner.
    // Unset: the rectangle of the panel's top-level window.
    std::function<QRect()> EditingViewArea;

    // --- operations other windows call ---
    // true: Set, Add to Template and dragging are allowed.
    void SetButtonsEnabled(bool enabled);
    // true: template library; false: photo library.
    void SetTemplateMode(bool templateMode);
    // Opens the library root (once per panel): lists the categories, fills
    // the combo with "name (count)" and shows the first category.
    void OpenRoot(const QString& root);
    // Fills grid with the pictures of k (combo index + 1; 0 = all categories
    // on the template panel, the first category on the photo panel) and
    // starts the thumbnail reader on it. grid may be a chooser's grid.
    void LoadCategory(ThumbGrid* grid, int k);
    // Reads the category folders from disk again, so that pictures another
    // program put there or took away count: the lister, the category counts
    // and, when its pictures changed, the panel's own grid follow.
    void RereadFolders();
    // Stops the thumbnail reader (if any) and waits for it to end. When the
    // reader served a chooser's grid, the panel's own grid then gets the
    // thumbs it is still missing from a new reader.
    void StopReader();
    // Hands over the thumbnail reader and every thumb maker still running,
    // whose thumbs are then no longer wanted, for the caller to stop
    // (ImageReader::StopReaders: with other panels' under one deadline).
    std::vector<std::unique_ptr<ImageReader>> TakeWorkers();
    // True while a thumbnail of this panel is being dragged.
    bool IsDragging() const { return dragging_; }
    // Store or strip the thumb of every side file of the library
    // (command-line switches "-AddThumb" and "-RemoveThumb"). Nothing is
    // shown on the way; the result lists each file that failed, with why.
    QStringList AddThumbs();
    QStringList RemoveThumbs();

    // Menu-bar commands: each runs the button's handler, whatever its
    // enabled state.
    void ClickUseTemplate();
    void ClickSetFace();
    void ClickAddToTemplate();

    // --- state ---
    bool TemplateMode() const { return templateMode_; }
    bool ButtonsEnabled() const { return buttonsEnabled_; }
    int SelectedIndex() const { return selectedIndex_; }
    QString RootDir() const { return rootDir_; }
    TFilesManager& FilesManager() { return *filesManager_; }
    // Path of the grid's selected item; empty when none is selected.
    QString SelectedPath() const;
    // Folder name of combo item i (read from the item's data).
    QString CategoryName(int i) const;
    // Picture count of combo item i (from the item's data).
    int CategoryCount(int i) const;

    // ---------------------------------------------------------------- file operations
    // (ImageFrameFileOps.cpp.) Every failure is reported with its path and
    // leaves the grid, the lister and the counts as they were.

    // Copies (move false) or moves a picture with its side file into
    // category i (combo index) under the first free name. A move also
    // updates the lister, removes the picture's item and changes both
    // counts; a copy only writes the files (the caller registers them).
    // Returns the new path, empty on failure.
    QString CopyToCategory(const QString& source, int i, bool move);
    // False, after saying so, when the library has no category folder.
    bool HasCategoryToAddTo();
    QString CopyFileToCategory(const QString& source, int i);
    QString MoveToCategory(const QString& source, int i);
    // Copies a picture into the current category, shows it at the top of
    // the grid and opens the crop editor on it.
    void AddFile(const QString& source);
    // The same for a picture already in the current category's folder.
    void AddCapturedFile(const QString& path);
    // The choosers' adds: a picture from disk into the first category, or a
    // webcam snapshot into the current one, appended to grid as well.
    void AddFromDiskTo(ThumbGrid* grid);
    void AddFromWebcamTo(ThumbGrid* grid);
    // An item inserted at the top of / appended to grid and selected; its
    // thumb follows from a worker thread (MakeThumbLater).
    void InsertThumb(const QString& path, ThumbGrid* grid);
    void AppendThumb(const QString& path, ThumbGrid* grid);
    // Crop or mask editor on a library file; the thumb is refreshed after a save.
    void CropFile(const QString& path);
    void EditMaskOfFile(const QString& path);
    // Moves one picture and its side file into the desktop's trash.
    bool DeleteToRecycleBin(const QString& path);
    // Button handlers (also run by the menu-bar window).
    void AddButtonClick();
    void WebCamClick();
    void Button2Click(); // Edit Mask
    void Button7Click(); // Crop
    void Button6Click(); // Remove
    void ClickAddPicture();
    void ClickEditMask();
    void ClickCrop();
    void ClickRemove();

    // What the panel borrows from the editor and the desktop; the main
    // window sets the editor hooks. Unset hooks refuse (nothing opens).
    // Checks that the picture and its side file load, telling the user why not.
    std::function<bool(const QString& path)> CheckFiles;
    // The crop editor in file mode (faceHint: show its face hint first);
    // 1 when it saved.
    std::function<int(const QString& path, bool faceHint)> RunCropEditor;
    // The mask editor in file mode; 1 "Save", 8 "Save and Use".
    std::function<int(const QString& path)> RunMaskEditor;
    // The webcam dialog saving into folder; the snapshot's path, empty when
    // none was taken or it could not be saved (the dialog said why).
    std::function<QString(const QString& folder)> RunWebcam;
    // The picture open dialog with filter; the chosen file, empty when cancelled.
    std::function<QString(const QString& filter)> RunOpenDialog;
    // The open dialog's filter.
    static const char* const PictureFilter;
    // Sets up the picture open dialog: filter matched in any letter case,
    // starting where picture dialogs start (never the working folder).
    static void PrepareOpenDialog(class QFileDialog& dialog, const QString& filter);

    // --- controls (object names as the form names them) ---
    QComboBox* ComboBox1 = nullptr;
    ThumbGrid* ImageGroup = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QToolButton* AddButton = nullptr;
    QToolButton* WebCam = nullptr;
    QToolButton* SetButton = nullptr;
    QFrame* EditPanel1 = nullptr;
    QToolButton* Button2 = nullptr; // "Edit Mask"
    QToolButton* Button7 = nullptr; // "Crop"
    QToolButton* Button6 = nullptr; // "Remove"
    QToolButton* Button9 = nullptr; // "Add to Tempate"
    QFrame* LabelPanel = nullptr;   // the category drop list
    QTimer* Timer2 = nullptr;       // Set flash

    // The left mouse button's state; replaceable so tests need no real mouse.
    static std::function<bool()> LeftButtonDown;
    // A monotonic clock in milliseconds; replaceable so tests control it.
    static std::function<qint64()> NowMs;
    // Runs a drag to its end and returns the drop target (null when none);
    // replaceable so tests can drive a drag without a windowing system.
    static std::function<QObject*(class QDrag*)> RunDrag;

    // The drop list's labels, one per category (rebuilt by BuildLabelPanel).
    const QList<QLabel*>& DropLabels() const { return dropLabels_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ImageGroupImageSelect(int idx);
    void UpdateEditPanel();
    // Fires the two button events with the buttons' present state. Every
    // place that switches SetButton, or shows or hides the edit panel for
    // the selection, ends here, so the menu-bar window never shows an item
    // the panel's button disagrees with. (The edit panel that only scrolls
    // out of sight with its thumbnail leaves the selection, and the menu, as
    // they are.)
    void ReportButtonState();
    void UpdateScrollBar();
    void PlaceEditPanel();
    void ListFiles(QStringList& list, int k);
    void SetButtonClick();
    void ImageGroupDblClick();
    void Button9Click();
    void ComboBox1Change(int index);
    void ScrollBar2Change(int value);
    void Timer2Timer();
    void IncCategoryCount(int i);
    void DecCategoryCount(int i);
    void SetCategoryCount(int i, int count);
    void ShowPreview(int idx);
    QStringList RewriteThumbs(bool add);

    // file operations (ImageFrameFileOps.cpp)
    void ConnectFileCommands();
    bool ShellDropEvent(QObject* watched, QEvent* event);
    void RefreshThumb(const QString& path);
    void RemoveItemOf(const QString& path);
    bool IsTrashShown() const;
    // The combo index of the trash category (its folder exists), -1 when none.
    int TrashCategory() const;
    // A chooser's grid took the panel's reader: the panel's own grid gets
    // its missing thumbs once that load ends or the chooser's grid goes.
    void WatchForeignLoad(ThumbGrid* grid);
    void ResumeOwnThumbs();
    // Stops and deletes the reader, nothing more.
    void EndReader();
    // Makes path's thumb on a worker thread and puts it on grid's item of
    // that path when it is done. A later request for the same grid and path
    // replaces an earlier one, whose thumb is then dropped.
    void MakeThumbLater(const QString& path, ThumbGrid* grid);
    // The reader runs the panel's own LoadCategory (not a chooser's load, nor
    // the catching up after one).
    bool readerServesOwnLoad_ = true;
    qint64 lastRemovalMs_ = -1; // when Remove last took a picture away (NowMs)

    // dragging
    void ImageGroupMouseDown(QPoint pos, Qt::MouseButton button);
    void ImageGroupMouseMove(QPoint pos, Qt::MouseButtons buttons);
    void ImageGroupStartDrag();
    void ImageGroupEndDrag();
    void BuildLabelPanel();
    bool DropListEvent(QObject* watched, QEvent* event);
    void ComboBox1DragOver(class QDragEnterEvent* e);
    void LabelDragDrop(QLabel* label, const class QMimeData* mime);
    void LabelMouseEnter(QLabel* label);
    void LabelMouseLeave(QLabel* label);
    void HideLabelPanel();
    void HideLabelPanelUnlessCursorIn(bool orCombo);

    std::unique_ptr<TFilesManager> filesManager_;
    std::unique_ptr<ImageReader> reader_;
    std::vector<std::unique_ptr<ImageReader>> thumbMakers_;
    QHash<QString, quint64> latestThumbRequest_; // by grid and path
    quint64 thumbRequests_ = 0;
    std::unique_ptr<TDragForm> dragForm_;
    QString rootDir_;
    bool grabArmed_ = false;
    bool buttonsEnabled_ = true;
    int selectedIndex_ = -1;
    int lastSelectIndex_ = -99;
    QPoint mouseDownPos_;
    QPoint grabOffset_;
    bool templateMode_ = false;
    bool dragging_ = false;
    bool inserting_ = false; // InsertThumb or AppendThumb selects its new item
    int setFlashTag_ = 0;
    QList<QLabel*> dropLabels_;
    QFrame* panel1_ = nullptr;
};
