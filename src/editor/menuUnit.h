#pragma once
// TmenuForm: the program's menu bar. It keeps a QMenuBar across the top of
// the main window with the File, View, Photo, Template and Help menus, the
// groups of items that other windows enable and disable, the recent and the
// sample project lists, and at its right end the two title-bar buttons
// "Options" and "Check for new version".
//
// The shortcut texts only label the items: the keys themselves are read by
// the main window's key filter, so no item has a real shortcut.
//
// Created right after the main window; lives as long as the application.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QToolButton;
class TForm1;
class TRecentList;

class TmenuForm : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar on mainWindow and binds the library panels' events.
    explicit TmenuForm(TForm1* mainWindow);
    ~TmenuForm() override;

    // ---- operations other windows call
    // Puts the path at the top of the recent list (saved at once).
    void AddRecentProject(const QString& path);
    void EnableProjectItems(bool enabled);
    void EnableOutputItems(bool enabled);
    void EnableViewItems(bool enabled);
    void EnablePreviewItem(bool enabled);
    void EnableTemplateItems(bool enabled);
    void EnablePhotoTemplateItems(bool enabled);
    void EnablePhotoEditItems(bool enabled);
    // An entry of either list was chosen.
    void OpenRecentProject(const QString& path);
    // F10: the keyboard goes to the menu bar, its File menu open.
    void TakeKeyboard();

    // ---- the lists
    std::unique_ptr<TRecentList> RecentList; // "RecetProject.ini", under OpenRecent1
    std::unique_ptr<TRecentList> SampleList; // "SampleProject.ini", under OpenSamples1

    // ---- controls (object names as the form names them)
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* NewProjectfromWizard1 = nullptr;
    QAction* NewProject1 = nullptr;
    QAction* OpenProject1 = nullptr;
    QAction* CloseProject1 = nullptr;
    QAction* SaveProjectAs1 = nullptr;
    QAction* SaveProject1 = nullptr;
    QMenu* OpenRecent1 = nullptr;
    QMenu* OpenSamples1 = nullptr;
    QAction* ExportImage1 = nullptr;
    QAction* AdvanceExport1 = nullptr;
    QAction* Mailto1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Facebook1 = nullptr;
    QAction* O1 = nullptr;
    QAction* Exit1 = nullptr;

    QMenu* View1 = nullptr;
    QAction* Preview1 = nullptr;
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ZoomFit1 = nullptr;
    QAction* ZoomNormal1 = nullptr;

    QMenu* Photo1 = nullptr;
    QAction* AddPicture1 = nullptr;
    QAction* SettoHole1 = nullptr;
    QAction* AddtoTemplate1 = nullptr;
    QAction* Crop1 = nullptr;
    QAction* Delete1 = nullptr;

    QMenu* Template1 = nullptr;
    QAction* AddPicture2 = nullptr;
    QAction* UsetheTemplate1 = nullptr;
    QAction* EditMask1 = nullptr;
    QAction* Crop2 = nullptr;
    QAction* Delete2 = nullptr;

    QMenu* Help1 = nullptr;
    QAction* Howtouse1 = nullptr;
    QAction* ShortcutKey1 = nullptr;
    QAction* HomePage1 = nullptr;
    QAction* SubmitQuestions1 = nullptr;
    QAction* Reportabug1 = nullptr;
    QAction* C1 = nullptr;

    // The two title-bar buttons at the bar's right end.
    QToolButton* TitleButton0 = nullptr; // "Options"
    QToolButton* TitleButton1 = nullptr; // "Check for new version"

    // The caption of an item without its shortcut text.
    static QString ItemCaption(const QAction* item);
    // The shortcut text shown beside an item (empty when none).
    static QString ItemShortcut(const QAction* item);

private:
    void CreateMenus();
    void ConnectItems();
    void FormCreate();

    QPointer<TForm1> form_;
};

// The menu-bar window; null while there is none.
extern TmenuForm* menuForm;
