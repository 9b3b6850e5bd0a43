#pragma once
// TWizardForm ("Project Wizard"): one composition in eight pages - choose a
// template, choose a face, crop the face, position it, adjust its colours,
// add text, output the picture. The left column of every page shows a help
// page of ours; the right side shows the wizard's own choosers, the crop
// editor, or the main window's editing view, borrowed while the page is
// shown. All editing goes through the main window's own operations and
// buttons (WizardHost), so what the wizard did stays in the editor when it
// closes.
//
// The pages are changed only with Back and Next; leaving Select Body or
// Select Face is refused until a picture that loads is chosen.

#include "output/WizardHost.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QToolButton;
class TSelectTemplateForm;

class TWizardForm : public QDialog {
    Q_OBJECT
public:
    // host outlives the wizard.
    TWizardForm(WizardHost& host, QWidget* owner);
    ~TWizardForm() override;

    enum Page { Home, SelectBody, SelectFace, FaceCrop, FacePosition, FaceColor, AddText, Output, PageCount };

    // ---- controls
    QStackedWidget* sPageControl1 = nullptr;
    QPushButton* sBitBtn1 = nullptr;   // "Back"
    QPushButton* sBitBtn2 = nullptr;   // "Next" / "Finish"
    QPushButton* sBitBtn3 = nullptr;   // "Close"
    QCheckBox* sCheckBox1 = nullptr;   // "Show the Wizard on start"
    QFrame* sPanel1 = nullptr;         // the help column, moved from page to page
    QTextBrowser* CppWebBrowser1 = nullptr;
    QTimer* ButtonTimer = nullptr;     // auto-repeat of held buttons

    // Help-column hosts of the pages, in page order.
    QFrame* HelpHost[PageCount] = {};
    // Right-hand hosts.
    QLabel* HomePicture = nullptr;
    QRadioButton* NewProjectRadio = nullptr;
    QFrame* sPanel3 = nullptr;  // template chooser
    QFrame* sPanel5 = nullptr;  // face chooser
    QFrame* sPanel12 = nullptr; // crop editor
    QFrame* sPanel13 = nullptr; // view hosts of pages 4 to 7
    QFrame* sPanel15 = nullptr;
    QFrame* sPanel19 = nullptr;
    QFrame* sPanel31 = nullptr;
    QFrame* sPanel20 = nullptr; // zoom hosts (bottom bars) of pages 4 to 7
    QFrame* sPanel21 = nullptr;
    QFrame* sPanel22 = nullptr;
    QFrame* sPanel32 = nullptr;
    QFrame* sPanel16 = nullptr; // position bar
    QFrame* sPanel17 = nullptr; // face colour form

    // Page 4.
    QToolButton* sSpeedButton1 = nullptr; // "Move to Up"
    QToolButton* sSpeedButton2 = nullptr; // "Move to Down"
    QToolButton* sSpeedButton3 = nullptr; // "Move to Left"
    QToolButton* sSpeedButton4 = nullptr; // "Move to Right"
    QToolButton* Button11 = nullptr;      // "Bigger"
    QToolButton* Button12 = nullptr;      // "Smaller"
    QToolButton* Button13 = nullptr;      // "Rotate Right"
    QToolButton* Button14 = nullptr;      // "Rotate Left"
    QToolButton* Button15 = nullptr;      // "Flip Horizontal"
    QToolButton* Button16 = nullptr;      // "Reset Layer"
    // Preview on pages 4, 5, 6, 7.
    QToolButton* sSpeedButton11 = nullptr;
    QToolButton* sSpeedButton8 = nullptr;
    QToolButton* sSpeedButton9 = nullptr;
    QToolButton* sSpeedButton10 = nullptr;
    // Page 6.
    QToolButton* sSpeedButton5 = nullptr; // "Add Text"
    QToolButton* sSpeedButton6 = nullptr; // "Remove"
    QToolButton* sSpeedButton7 = nullptr; // "Edit Text"
    // Page 7.
    QToolButton* sSpeedButton12 = nullptr; // "Save"
    QToolButton* sSpeedButton14 = nullptr; // "Mail"
    QToolButton* sSpeedButton13 = nullptr; // "Print"
    QToolButton* sSpeedButton16 = nullptr; // "Share"
    QToolButton* sSpeedButton17 = nullptr; // "Resize"
    QPushButton* sBitBtn10 = nullptr;      // "Save Project..."
    QPushButton* sBitBtn11 = nullptr;      // "New Project Again"

    // ---- state
    QWidget* FaceEditor = nullptr; // the host's crop editor while Face Crop shows it
    QAbstractButton* HeldButton = nullptr;
    int ButtonTimerTag = 0;
    bool TemplatePending = false;
    bool FacePending = false;
    // On a template without a hole the face becomes an ordinary layer: the
    // layer this wizard placed it in (-1: none) and the picture it shows.
    int PlacedFace = -1;
    QString PlacedFacePath;
    TSelectTemplateForm* TemplatePicker = nullptr;
    TSelectTemplateForm* FacePicker = nullptr;
    // The left mouse button's state (replaceable so tests need no real mouse).
    std::function<bool()> LeftButtonDown;
    // The help pages opened, oldest first (the browser's own history aside).
    QString CurrentHelpPage;

    static const char* const kPageCaptions[PageCount];
    static const char* const kHelpPages[PageCount];

    // ---- operations
    void ActivatePage();
    void Navigate(const QString& pageFile);
    void ResetChoices();
    // Whether the active page may be left.
    bool sPageControl1Changing();
    void sPageControl1Change();
    // Changes to page index through the leaving check; false when refused.
    bool SelectPage(int index);
    void sBitBtn1Click();
    void sBitBtn2Click();
    void sBitBtn3Click();
    void sCheckBox1Click();
    void TemplatePickerClick();
    void FacePickerClick();
    void Button11MouseDown(QAbstractButton* button);
    void ButtonTimerTimer();
    // Runs the action of a wizard button (what its click does).
    void RunButtonAction(QAbstractButton* button);
    // The layer the position buttons act on: the face slot, or on a template
    // without a hole the face layer this wizard placed; -1 when there is none.
    int FaceLayer() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void FormCreate();
    void FormClose();
    void PickerClick(TSelectTemplateForm* picker, QFrame* helpColumn);
    bool CheckChosenPicture(TSelectTemplateForm* picker, const QString& noSelectionText);
    void FreeFaceEditor();
    // Applies the crop of the Face Crop page; false (the editor has told the
    // user) when it could not be written, the editor then stays.
    bool ApplyFaceEditor();
    void PlaceFace();
    void SelectFaceSlotAndPress(WizardHost::Command command);
    void RemoveText();
    void EditText();
    void NewProjectAgain();
    void Show(QWidget* panelChild, QFrame* host);

    WizardHost& host_;
    bool closed_ = false;
};
