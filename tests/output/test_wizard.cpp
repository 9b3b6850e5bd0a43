// The wizard on a fake host: the page flow with its checks, what each arrival
// at Face Position asks of the main window, the page buttons, the held
// buttons, and what is given back however the wizard closes. The wizard on
// the real main window is tested with the editor (test_wizard_host.cpp).

#include "documents/Options.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/ImageFrameUnit.h"
#include "library/SelectTemplateFormUnit.h"
#include "output/WizardFormUnit.h"
#include "output/WizardHost.h"
#include "output/WizardWalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Command = WizardHost::Command;

// Gives each command the word that tests compare in "press ..." entries, so changing a word here
// means changing the expected lists too. A value outside the listed commands falls through to "?".
const char* CommandName(Command c)
{
    switch (c) {
    case Command::MoveUp: return "up";
    case Command::MoveDown: return "down";
    case Command::MoveLeft: return "left";
    case Command::MoveRight: return "right";
    case Command::Bigger: return "bigger";
    case Command::Smaller: return "smaller";
    case Command::RotateRight: return "rotate right";
    case Command::RotateLeft: return "rotate left";
    case Command::Flip: return "flip";
    case Command::ResetLayer: return "reset";
    case Command::Preview: return "preview";
    case Command::SavePicture: return "save picture";
    case Command::Mail: return "mail";
    case Command::Print: return "print";
    case Command::Upload: return "upload";
    case Command::Resize: return "resize";
    }
    return "?";
}

// A main window that only writes down what it is asked, with two library
// panels of its own and a colour panel to lend.
struct FakeHost : WizardHost {
    // The host owns both library panels. The fixture opens their folders before any wizard is
    // made, and the wizard uses the host by reference, so the host must outlive it.
    std::unique_ptr<TImageFrame> templates = std::make_unique<TImageFrame>();
    std::unique_ptr<TImageFrame> photos = std::make_unique<TImageFrame>();
    // The log that tests compare in exact order. Handle and move switches, side file checks and
    // the plain getters add nothing to it; tests read those through the fields instead.
    QStringList calls;
    bool handles = false, moving = false;
    int currentLayer = 0;
    QStringList badSideFiles; // file names whose side file is refused
    // Switches for the failures a test wants. With all three true, every request succeeds.
    bool templatesLoad = true, cropsWrite = true, newProjectGoesAhead = true;
    bool hole = true;
    QStringList layers{"template", "face slot", "overlay"}; // file names; "text" for a text layer
    // QPointer turns null when the widget is deleted, whether by this host or by a parent widget
    // in the wizard. That is how the code below tells whether a crop is in progress.
    QPointer<QWidget> cropEditor;
    // Starts without a parent. While it is lent out, the borrowing widget is its parent and would
    // delete it along with itself, in which case this pointer turns null.
    QPointer<QWidget> colourPanel = new QLabel("colour");

    // Deletes what is still alive. Either pointer may already be null, and deleting null does
    // nothing; a widget that still has a parent removes itself from it.
    ~FakeHost() override
    {
        delete cropEditor.data();
        delete colourPanel.data();
    }
    static QString Name(const QString& path) { return QFileInfo(path).fileName(); }

    TImageFrame* TemplateFrame() override { return templates.get(); }
    TImageFrame* PhotoFrame() override { return photos.get(); }
    void Press(Command command) override { calls << QString("press %1").arg(CommandName(command)); }
    void SetHandlesEnabled(bool enabled) override { handles = enabled; }
    void SetLayerMoveEnabled(bool enabled) override { moving = enabled; }
    bool LoadTemplate(const QString& path) override
    {
        calls << "template " + Name(path);
        return templatesLoad;
    }
    // With a hole only the log changes and the layer list stays as it is. Without one the face is
    // appended: three layers become four and the current index becomes 3.
    void SetFaceInHole(const QString& path) override
    {
        calls << "face " + Name(path);
        // Without a hole the face becomes a layer of its own, the current one.
        if (!hole) {
            layers << Name(path);
            currentLayer = int(layers.size()) - 1;
        }
    }
    // Refuses by file name alone, without opening the file. The check is not logged, so the call
    // lists say nothing about it.
    bool LoadSideFile(const QString& path) override { return !badSideFiles.contains(Name(path)); }
    void SelectLayer(int index) override
    {
        currentLayer = index;
        calls << QString("select %1").arg(index);
    }
    int GetCurrentLayerIndex() const override { return currentLayer; }
    void AddText() override
    {
        calls << "add text";
        layers << "text";
        currentLayer = int(layers.size()) - 1;
    }
    // Logs the request even when nothing is removed. The first three layers always stay, and an
    // index past the end is ignored, so a test may set currentLayer to 5 with three layers
    // present. The current index is not moved afterwards and can then point one past the end.
    void RemoveCurrentLayer() override
    {
        calls << QString("remove layer %1").arg(currentLayer);
        if (currentLayer > 2 && currentLayer < layers.size())
            layers.removeAt(currentLayer);
    }
    void EditTextLayer() override { calls << "edit text"; }
    bool SaveProjectAs() override
    {
        calls << "save project as";
        return true;
    }
    bool NewProject() override
    {
        calls << "new project";
        return newProjectGoesAhead;
    }
    bool HasHole() const override { return hole; }
    int LayerCount() const override { return int(layers.size()); }
    // value() gives an empty string for an index out of range, so such an index counts as no text
    // layer instead of stopping the test.
    bool IsTextLayer(int index) const override { return layers.value(index) == "text"; }
    QString LayerFileName(int index) const override { return layers.value(index); }
    // Logs the object names of the two panels, which lets a test tell from the log which page the
    // view was moved to.
    void EmbedViewIn(QWidget* viewHost, QWidget* zoomHost) override
    {
        calls << "view in " + viewHost->objectName() + " " + zoomHost->objectName();
    }
    void RestoreView() override { calls << "view back"; }
    // An editor still open is dropped first, so a second begin shows up as "crop dropped" followed
    // by the new "crop" entry. The new label is a child of the given panel and goes with it if
    // nobody deletes it sooner.
    QWidget* BeginFaceCrop(const QString& path, QWidget* host) override
    {
        DropFaceCrop();
        calls << "crop " + Name(path);
        cropEditor = new QLabel(path, host);
        return cropEditor;
    }
    // No editor counts as success and leaves no entry. When cropsWrite is false the editor stays
    // alive, so the same crop can be applied later; on success it is deleted, which sets
    // cropEditor to null.
    bool ApplyFaceCrop() override
    {
        if (!cropEditor)
            return true;
        if (!cropsWrite) {
            calls << "crop not written";
            return false;
        }
        calls << "crop applied";
        delete cropEditor.data();
        return true;
    }
    // Silent when there is no editor, so "crop dropped" in the log means that a crop really was in
    // progress.
    void DropFaceCrop() override
    {
        if (!cropEditor)
            return;
        calls << "crop dropped";
        delete cropEditor.data();
    }
    // Needs a living panel, as the pointer is used unchecked. The new parent owns the panel until
    // TakeBackFaceColorPanel is called.
    void LendFaceColorPanel(QWidget* host) override
    {
        calls << "colour in " + host->objectName();
        colourPanel->setParent(host);
    }
    // Acts only when the panel sits somewhere inside the given window, so a call with nothing lent
    // leaves no entry. Clearing the parent is what keeps the panel alive when that window is
    // destroyed.
    void TakeBackFaceColorPanel(QWidget* window) override
    {
        if (colourPanel && window->isAncestorOf(colourPanel)) {
            calls << "colour back";
            colourPanel->setParent(nullptr);
        }
    }
};

// Libraries with one template with a side file, one broken template, and two
// face photos.
struct WizardTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Holds a pointer to the prompter, so it is declared after it: members are destroyed in
    // reverse order and the guard goes first.
    PrompterGuard guard{&prompter};
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TWizardForm> wizard;
    // Stands in for the mouse. The wizard asks for it through LeftButtonDown, so a test can hold
    // and release the button without sending mouse events.
    bool leftDown = false;

    // Builds the libraries on disk, then the host, then the wizard. A fatal failure here, also one
    // inside WritePicture, keeps the test body from running.
    void SetUp() override
    {
        const QString templates = dir.path() + "/Templates/feature", photos = dir.path() + "/Photos/feature";
        QDir().mkpath(templates);
        QDir().mkpath(photos);
        WritePicture(templates + "/a_good.png", 200, 160);
        // Has a picture's name but plain text inside, so it can be picked by name and then fail as
        // a picture.
        QFile broken(templates + "/b_broken.png");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        WritePicture(photos + "/face1.png", 60, 80);
        WritePicture(photos + "/face2.png", 50, 50);
        host = std::make_unique<FakeHost>();
        host->templates->OpenRoot(dir.path() + "/Templates");
        host->templates->SetTemplateMode(true);
        host->photos->OpenRoot(dir.path() + "/Photos");
        host->photos->SetTemplateMode(false);
        MakeWizard();
    }
    void TearDown() override
    {
        // The wizard goes first because it still calls the host while it is being destroyed, to
        // give back the view and whatever else it borrowed.
        wizard.reset();
        host.reset();
    }
    // Also used in the middle of a test to replace a wizard that was destroyed. The host is kept,
    // so its layers and switches carry over to the new wizard.
    void MakeWizard()
    {
        wizard = std::make_unique<TWizardForm>(*host, nullptr);
        wizard->LeftButtonDown = [this] { return leftDown; };
        wizard->show();
        QApplication::processEvents();
        // Drops whatever opening the wizard logged, so a test's first list starts with its own
        // actions.
        host->calls.clear();
    }

    static void WritePicture(const QString& path, int w, int h)
    {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path));
    }
    int Page() const { return wizard->sPageControl1->currentIndex(); }
    // The texts of the questions and messages shown since prompter.shown was last cleared, in
    // order.
    QStringList Texts() const
    {
        QStringList t;
        for (const ScriptedPrompter::Shown& s : prompter.shown)
            t << s.text;
        return t;
    }
    // Returns the log and empties it, so each call covers just the steps since the previous one.
    // Tests also call it without using the result, to discard the calls of their preparation.
    QStringList TakeCalls()
    {
        const QStringList c = host->calls;
        host->calls.clear();
        return c;
    }
    // Ends on Face Position with a_good.png and face1.png chosen, having passed through Face Crop
    // on the way. The qualified name is needed, as the member hides the function of the same name.
    void ToFacePosition() { wizardtest::ToFacePosition(*wizard); }
};

} // namespace

TEST_F(WizardTest, NextAndBackCaptionsFollowThePages)
{
    EXPECT_EQ(Page(), TWizardForm::Home);
    EXPECT_FALSE(wizard->sBitBtn1->isEnabled());
    EXPECT_EQ(wizard->sBitBtn2->text(), "Next");
    EXPECT_EQ(wizard->CurrentHelpPage, "index.html");
    ToFacePosition();
    EXPECT_TRUE(wizard->sBitBtn1->isEnabled());
    // Two steps on from Face Position: Face Color, then Add Text. "Finish" is the caption on Add
    // Text, the page before Output, and Output itself hides the button.
    wizard->sBitBtn2Click();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::AddText);
    EXPECT_EQ(wizard->sBitBtn2->text(), "Finish");
    EXPECT_EQ(wizard->CurrentHelpPage, "add-text.html");
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::Output);
    // isHidden tells whether the button itself was hidden, whatever the state of its parents,
    // which isVisible would mix in.
    EXPECT_TRUE(wizard->sBitBtn2->isHidden());
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::AddText);
    EXPECT_FALSE(wizard->sBitBtn2->isHidden());
    EXPECT_EQ(wizard->sBitBtn2->text(), "Finish");
    // Back on Face Color the caption has to return to "Next", so it must be set on every page
    // change and not only on the way forward.
    wizard->sBitBtn1Click();
    EXPECT_EQ(wizard->sBitBtn2->text(), "Next");
    EXPECT_TRUE(prompter.shown.isEmpty()) << Texts().join(" | ").toStdString();
}

TEST_F(WizardTest, LeavingTheChoosersIsCheckedBothWays)
{
    struct Case {
        const char* pick;   // nullptr: nothing selected
        bool back;          // leave with Back instead of Next
        bool badSideFile;   // the host refuses the side file
        QStringList messages;
        bool leaves;
    };
    // The order matters. The rows without a pick come first, while nothing has been selected yet,
    // and the row that leaves comes last, because the check after the loop starts from the page it
    // reaches. The fourth row fails both checks: the picture is reported first, then the mask, and
    // the first failure does not hide the second.
    const Case cases[] = {
        {nullptr, false, false, {"Please select a Template."}, false},
        {nullptr, true, false, {"Please select a Template."}, false},
        {"b_broken.png", false, false, {"This file has been corrupted."}, false},
        {"b_broken.png", false, true, {"This file has been corrupted.", "This mask has been corrupted."}, false},
        {"a_good.png", true, true, {"This mask has been corrupted."}, false},
        {"a_good.png", false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pick ? c.pick : "none") << (c.back ? " back" : "")
                                        << (c.badSideFile ? " bad side file" : ""));
        // Returns to Home without the buttons, since the row before ended on Select Body with a
        // choice that Back and Next refuse. Next from Home then arrives at Select Body in the
        // usual way.
        wizard->sPageControl1->setCurrentIndex(TWizardForm::Home);
        wizard->sPageControl1Change();
        wizard->sBitBtn2Click();
        ASSERT_EQ(Page(), TWizardForm::SelectBody);
        wizard->TemplatePicker->FillList();
        if (c.pick)
            wizardtest::Choose(wizard->TemplatePicker, c.pick);
        // The refused side file is named by the template picture's own file name. The list is
        // replaced for each row, so a refusal does not reach the next one. Rows that set
        // badSideFile must have a pick.
        host->badSideFiles = c.badSideFile ? QStringList{c.pick} : QStringList();
        // Cleared just before leaving, so that only messages from this one click are compared.
        prompter.shown.clear();
        c.back ? wizard->sBitBtn1Click() : wizard->sBitBtn2Click();
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(Page() != TWizardForm::SelectBody, c.leaves);
    }
    // The face page asks for a face.
    prompter.shown.clear();
    // The last row left the wizard on Select Face with no face chosen, so Next has to refuse and
    // stay.
    wizard->sBitBtn2Click();
    EXPECT_EQ(Texts(), QStringList{"Please select a Face."});
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
}

TEST_F(WizardTest, DoubleClickOnATemplateMovesOn)
{
    wizard->sBitBtn2Click();
    wizardtest::Choose(wizard->TemplatePicker, "a_good.png");
    // Sends the list's signal directly, without a mouse event, so the template must be chosen
    // beforehand; a double click moves on only with the selection in place.
    emit wizard->TemplatePicker->ImageGroup->DoubleClicked();
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
}

// The template and the face go to the main window on the first arrival at
// Face Position; every pass through Face Crop applies its crop and puts the
// face into the hole anew, and Back from Face Crop drops the crop.
TEST_F(WizardTest, FacePositionLoadsTheChoicesOnceAndTheCropEachTime)
{
    ToFacePosition();
    // "crop face1.png" comes from arriving at Face Crop and "crop applied" from leaving it with
    // Next. The template is loaded before the face, because the face goes into that template's
    // hole, and the view is moved last.
    EXPECT_EQ(TakeCalls(), (QStringList{"crop face1.png", "crop applied", "template a_good.png", "face face1.png",
                                        "view in sPanel13 sPanel20"}));
    EXPECT_EQ(wizard->FaceEditor, nullptr);
    EXPECT_TRUE(host->handles);
    EXPECT_TRUE(host->moving);

    // Face Position -> Add Text -> Face Position loads nothing again.
    wizard->sBitBtn2Click();
    // Four steps give Face Color, Add Text, Face Color, Face Position. The colour panel is lent on
    // each of the two arrivals at Face Color, and the view moves to a new pair of panels at every
    // step.
    wizard->sBitBtn2Click();
    wizard->sBitBtn1Click();
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::FacePosition);
    EXPECT_EQ(TakeCalls(), (QStringList{"colour in sPanel17", "view in sPanel15 sPanel21", "view in sPanel19 sPanel22",
                                        "colour in sPanel17", "view in sPanel15 sPanel21", "view in sPanel13 sPanel20"}));

    // Through Face Crop again: the crop editor shows in its page and the
    // face is put into the hole anew; the template stays.
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::FaceCrop);
    ASSERT_NE(wizard->FaceEditor, nullptr);
    // The editor must sit inside the Face Crop page's panel; the fake makes it a child of the
    // panel the wizard passes in.
    EXPECT_TRUE(wizard->sPanel12->isAncestorOf(wizard->FaceEditor));
    wizard->sBitBtn2Click();
    EXPECT_EQ(TakeCalls(),
              (QStringList{"crop face1.png", "crop applied", "face face1.png", "view in sPanel13 sPanel20"}));

    // Back from Face Crop to Select Face drops the crop editor unapplied.
    wizard->sBitBtn1Click();
    // The first Back opens a new crop on Face Crop and the second leaves that page. "crop applied"
    // must be missing from the list: going back discards the crop.
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
    EXPECT_EQ(wizard->FaceEditor, nullptr);
    EXPECT_EQ(TakeCalls(), (QStringList{"crop face1.png", "crop dropped"}));
}

TEST_F(WizardTest, HandlesAndMovingFollowThePages)
{
    struct Case {
        TWizardForm::Page page;
        bool handles, moving;
    };
    ToFacePosition();
    // The rows are in page order, so one Next is enough to reach each from the one before; a row
    // out of order would fail the page check. The first row is where the wizard already stands.
    for (const Case c : {Case{TWizardForm::FacePosition, true, true}, Case{TWizardForm::FaceColor, false, false},
                         Case{TWizardForm::AddText, false, true}, Case{TWizardForm::Output, false, false}}) {
        SCOPED_TRACE(int(c.page));
        if (Page() != c.page)
            wizard->sBitBtn2Click();
        ASSERT_EQ(Page(), c.page);
        // Both flags start false in the fake, so the true values on Face Position must come from
        // the wizard, and the false ones on Face Color show that it switches them off again.
        EXPECT_EQ(host->handles, c.handles);
        EXPECT_EQ(host->moving, c.moving);
    }
}

// Each page button asks the main window for its own command; the position
// bar first makes the face slot the current layer.
TEST_F(WizardTest, PageButtonsPressTheMainWindowsButtons)
{
    // Builds the two entries expected from a position bar button. Index 1 is the face slot, which
    // is the face's layer as long as the template has a hole. The selection must come before the
    // press, because the press names no layer.
    auto face = [](const char* press) { return QStringList{"select 1", QString("press ") + press}; };
    const std::pair<QAbstractButton*, QStringList> table[] = {
        {wizard->sSpeedButton1, face("up")},
        {wizard->sSpeedButton2, face("down")},
        {wizard->sSpeedButton3, face("left")},
        {wizard->sSpeedButton4, face("right")},
        {wizard->Button11, face("bigger")},
        {wizard->Button12, face("smaller")},
        {wizard->Button13, face("rotate right")},
        {wizard->Button14, face("rotate left")},
        {wizard->Button15, face("flip")},
        {wizard->Button16, face("reset")},
        {wizard->sSpeedButton11, {"press preview"}},
        {wizard->sSpeedButton8, {"press preview"}},
        {wizard->sSpeedButton9, {"press preview"}},
        {wizard->sSpeedButton10, {"press preview"}},
        {wizard->sSpeedButton12, {"press save picture"}},
        {wizard->sSpeedButton14, {"press mail"}},
        {wizard->sSpeedButton13, {"press print"}},
        {wizard->sSpeedButton16, {"press upload"}},
        {wizard->sSpeedButton17, {"press resize"}},
        {wizard->sSpeedButton5, {"add text"}},
        {wizard->sBitBtn10, {"save project as"}},
    };
    for (const auto& [button, calls] : table) {
        SCOPED_TRACE(button->objectName().toStdString());
        // click() also works on a button whose page is not showing, so the wizard can stay on Home
        // throughout; a disabled button would ignore it and the list would be empty. Taking the
        // calls after each click keeps the rows apart.
        button->click();
        EXPECT_EQ(TakeCalls(), calls);
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(WizardTest, TextPageActsOnTextLayersOnly)
{
    struct Case {
        int current;
        QStringList calls;
        QStringList messages;
    };
    // The current layer's index decides. With 0 or 1 both buttons show the message and ask nothing
    // of the host; with 2 or 5 both requests go through. In the fake neither row removes a layer,
    // so the list of layers is the same for every row.
    const Case cases[] = {
        {0, {}, {"Please select a text layer.", "Please select a text layer."}},
        {1, {}, {"Please select a text layer.", "Please select a text layer."}},
        {2, {"remove layer 2", "edit text"}, {}},
        {5, {"remove layer 5", "edit text"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        host->currentLayer = c.current;
        prompter.shown.clear();
        // Two buttons are run in each row, which is why a refused row expects the same message
        // twice.
        wizard->RunButtonAction(wizard->sSpeedButton6);
        wizard->RunButtonAction(wizard->sSpeedButton7);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(Texts(), c.messages);
        for (const ScriptedPrompter::Shown& s : prompter.shown)
            EXPECT_EQ(s.caption, "Notice");
    }
}

TEST_F(WizardTest, HeldBiggerRepeatsAfterHalfASecondThenEverySixtiethAndStopsOnRelease)
{
    ToFacePosition();
    TakeCalls();
    leftDown = true;
    // Pressing only starts the timer; the held repeats come from its ticks. The test calls the
    // tick handler itself and processes no events in between, so the real timer adds none and the
    // counts are exact.
    emit wizard->Button11->pressed();
    EXPECT_EQ(wizard->ButtonTimer->interval(), 500);
    EXPECT_TRUE(wizard->ButtonTimer->isActive());
    // The first tick acts once and shortens the interval from 500 to 60 ms. The second acts again
    // at the short interval, which makes two pairs of select and press in all.
    wizard->ButtonTimerTimer(); // 500 ms
    EXPECT_EQ(wizard->ButtonTimer->interval(), 60);
    wizard->ButtonTimerTimer(); // 560 ms
    EXPECT_EQ(TakeCalls(), (QStringList{"select 1", "press bigger", "select 1", "press bigger"}));
    leftDown = false;
    // The release is noticed at the next tick: that tick does nothing for the layer, stops the
    // timer and restores 500 ms, so the next hold waits the full half second again.
    wizard->ButtonTimerTimer();
    EXPECT_FALSE(wizard->ButtonTimer->isActive());
    EXPECT_EQ(wizard->ButtonTimer->interval(), 500);
    EXPECT_TRUE(TakeCalls().isEmpty());
}

TEST_F(WizardTest, AHeldButtonNeverActsUnderADialog)
{
    ToFacePosition();
    TakeCalls();
    leftDown = true;
    emit wizard->Button11->pressed();
    // The dialog is a local with the wizard as parent. It is destroyed when the test body ends,
    // before TearDown destroys the wizard, so the wizard never deletes it.
    QDialog dialog(wizard.get());
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    // leftDown is still true here, so it is the open modal dialog, not a release, that has to stop
    // the timer.
    wizard->ButtonTimerTimer();
    EXPECT_TRUE(TakeCalls().isEmpty());
    EXPECT_FALSE(wizard->ButtonTimer->isActive());
}

// "New Project Again" asks, then closes the picture made so far with the
// main window's save question; a No or a Cancel there stays on Output.
TEST_F(WizardTest, NewProjectAgainStartsANewProjectWithTheChoicesPending)
{
    ToFacePosition();
    // Three steps on from Face Position: Face Color, Add Text, Output.
    for (int i = 0; i < 3; ++i)
        wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::Output);
    struct Case {
        const char* what;
        PromptAnswer again;
        bool newProjectGoesAhead;
        QStringList calls;
        bool startsAgain;
    };
    // The two refusals come first because they leave the wizard on Output, where the next row
    // needs it; the row that starts again leaves for Home and must be last. A No must not even
    // reach the host, so its call list is empty.
    const Case cases[] = {
        {"not again", PromptAnswer::No, true, {}, false},
        {"new project cancelled", PromptAnswer::Yes, false, {"new project"}, false},
        {"again", PromptAnswer::Yes, true, {"new project"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeCalls();
        prompter.shown.clear();
        prompter.answers = {c.again};
        host->newProjectGoesAhead = c.newProjectGoesAhead;
        wizard->RunButtonAction(wizard->sBitBtn11);
        EXPECT_EQ(Texts(), QStringList{"Do you want to Create New Project Again?"});
        EXPECT_EQ(prompter.shown.last().caption, "Question");
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(Page(), c.startsAgain ? TWizardForm::Home : TWizardForm::Output);
        // Both flags are set only when the new project really starts. After a refusal the picture
        // made so far stays, and its template and face must not be loaded over it.
        EXPECT_EQ(wizard->TemplatePending, c.startsAgain);
        EXPECT_EQ(wizard->FacePending, c.startsAgain);
    }
    // The next arrival at Face Position loads the template again.
    ToFacePosition();
    // The log was emptied in the last row, so this entry can only come from the new arrival. The
    // other calls of the way there are not compared.
    EXPECT_TRUE(host->calls.contains("template a_good.png"));
}

// A crop that is not written keeps the wizard on Face Crop with the editor;
// a template that does not load stays pending with its face until an
// arrival at Face Position loads it.
TEST_F(WizardTest, WhatFailsIsTriedAgain)
{
    wizard->sBitBtn2Click();
    wizardtest::Choose(wizard->TemplatePicker, "a_good.png");
    wizard->sBitBtn2Click();
    wizardtest::Choose(wizard->FacePicker, "face1.png");
    wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::FaceCrop);
    // Set after arriving at Face Crop, so the editor is already open and only applying it fails.
    host->cropsWrite = false;
    TakeCalls();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::FaceCrop);
    EXPECT_NE(wizard->FaceEditor, nullptr);
    // The failed write is the only call: the template and the face must not reach the host while
    // the crop is unwritten.
    EXPECT_EQ(TakeCalls(), QStringList{"crop not written"});

    host->cropsWrite = true;
    host->templatesLoad = false;
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::FacePosition);
    // The crop is now written, but the template fails, so no "face" entry follows: a face is not
    // put into a template that is not there. The page is still reached and the view still moves.
    EXPECT_EQ(TakeCalls(), (QStringList{"crop applied", "template a_good.png", "view in sPanel13 sPanel20"}));
    EXPECT_TRUE(wizard->TemplatePending);
    EXPECT_TRUE(wizard->FacePending);

    host->templatesLoad = true;
    // Goes on to Face Color and back, because the retry happens on arriving at Face Position. Now
    // the template loads and its face follows, and both flags are cleared.
    wizard->sBitBtn2Click();
    wizard->sBitBtn1Click();
    EXPECT_EQ(TakeCalls(), (QStringList{"colour in sPanel17", "view in sPanel15 sPanel21", "template a_good.png",
                                        "face face1.png", "view in sPanel13 sPanel20"}));
    EXPECT_FALSE(wizard->TemplatePending);
    EXPECT_FALSE(wizard->FacePending);
}

// On a template without a hole the face is a layer of its own: the position
// bar acts on that layer, a pass through Face Crop replaces it, and once it
// is removed the bar acts on nothing.
TEST_F(WizardTest, WithoutAHoleTheBarActsOnTheFaceLayerPlaced)
{
    // Must be set before the way to Face Position, as the face is placed on arrival there.
    host->hole = false;
    ToFacePosition();
    ASSERT_EQ(host->layers.size(), 4);
    // The fake starts with layers 0 to 2, so the appended face gets index 3.
    EXPECT_EQ(wizard->FaceLayer(), 3);
    TakeCalls();
    wizard->RunButtonAction(wizard->Button11);
    EXPECT_EQ(TakeCalls(), (QStringList{"select 3", "press bigger"}));

    // Through Face Crop again: the old face layer goes, the new one comes.
    host->AddText();
    wizard->sBitBtn1Click();
    wizard->sBitBtn2Click();
    // The old face is selected before it is removed, since removal acts on the current layer,
    // which is the text at this point. Removing index 3 moves the text down from 4 to 3, and the
    // new face is appended at 4.
    EXPECT_EQ(TakeCalls(), (QStringList{"add text", "crop face1.png", "crop applied", "select 3", "remove layer 3",
                                        "face face1.png", "view in sPanel13 sPanel20"}));
    EXPECT_EQ(host->layers, (QStringList{"template", "face slot", "overlay", "text", "face1.png"}));
    EXPECT_EQ(wizard->FaceLayer(), 4);

    // The text page removes the face layer: the bar has nothing to act on.
    wizard->sBitBtn2Click();
    wizard->sBitBtn2Click();
    // Makes the face the current layer, as if the user had selected it, so the text page's remove
    // button takes it away and the wizard has to forget its index.
    host->currentLayer = 4;
    wizard->RunButtonAction(wizard->sSpeedButton6);
    EXPECT_EQ(wizard->FaceLayer(), -1);
    TakeCalls();
    wizard->RunButtonAction(wizard->Button11);
    // Not even a "select" may be sent: the old index 4 no longer names a layer.
    EXPECT_TRUE(TakeCalls().isEmpty());
}

// However the wizard closes, the main window gets its view and its colour
// panel back, a crop in progress is dropped, and handles and moving are on.
TEST_F(WizardTest, EverythingLentComesBackHoweverTheWizardCloses)
{
    using enum wizardtest::CloseWay;
    using How = wizardtest::CloseWay;
    struct Case {
        How how;
        TWizardForm::Page page;
        QStringList lastCalls;
    };
    // The lists are exact. On Face Color the panel is lent, so it comes back after the view. On
    // Face Crop no panel was lent by this wizard, so there is no "colour back", but the open crop
    // is dropped.
    const Case cases[] = {
        {CloseButton, TWizardForm::FaceColor, {"view back", "colour back"}},
        {Escape, TWizardForm::FaceColor, {"view back", "colour back"}},
        {CloseBox, TWizardForm::FaceColor, {"view back", "colour back"}},
        {Destroyed, TWizardForm::FaceColor, {"view back", "colour back"}},
        {CloseButton, TWizardForm::FaceCrop, {"view back", "crop dropped"}},
        {Destroyed, TWizardForm::FaceCrop, {"view back", "crop dropped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.how) << " on page " << int(c.page));
        // Every row destroys its wizard, so each row after the first needs a new one on the same
        // host.
        if (!wizard)
            MakeWizard();
        ToFacePosition();
        if (c.page == TWizardForm::FaceColor)
            wizard->sBitBtn2Click();
        else
            wizard->sBitBtn1Click();
        ASSERT_EQ(Page(), c.page);
        TakeCalls();
        wizardtest::CloseWizard(*wizard, c.how);
        // The wizard is destroyed in every row, also after it was closed another way. The list
        // therefore covers closing and destruction together, and giving something back twice would
        // show as an extra entry.
        wizard.reset();
        EXPECT_EQ(TakeCalls(), c.lastCalls);
        EXPECT_TRUE(host->handles);
        EXPECT_TRUE(host->moving);
        // The pointer would be null if the panel had still been the wizard's child when the wizard
        // was destroyed. Fatal, because the next line uses it.
        ASSERT_TRUE(host->colourPanel);
        EXPECT_EQ(host->colourPanel->parent(), nullptr);
        EXPECT_FALSE(host->cropEditor);
    }
}

TEST_F(WizardTest, TheOptionBoxSavesShowWizard)
{
    const QString ini = dir.path() + "/Options.ini";
    Options().Load(ini);
    wizard->sCheckBox1->setChecked(true);
    // setChecked does not send the clicked signal, so the handler is called by hand.
    wizard->sCheckBox1Click();
    // A separate object that reads the file again, so the test sees what was written to disk and
    // not the value held in memory. Both states are tried, so a default value cannot pass for a
    // saved one.
    TOptions reread;
    reread.Load(ini);
    EXPECT_TRUE(reread.GetShowWizard());
    wizard->sCheckBox1->setChecked(false);
    wizard->sCheckBox1Click();
    reread.Load(ini);
    EXPECT_FALSE(reread.GetShowWizard());
}

// Every page the wizard opens ships, with the pictures it shows.
TEST(WizardPages, EveryHelpPageAndItsPicturesShip)
{
    const QString folder = QStringLiteral(GRINVALE_RESOURCES_DIR) + "/appdata/Wizard/";
    EXPECT_TRUE(QFileInfo::exists(folder + "home.png"));
    // Captures the src value with or without an opening quote and stops at a quote, a space or the
    // end of the tag: src="home.png" and src=home.png both give home.png.
    const QRegularExpression image(R"(<img[^>]*src="?([^" >]+))");
    for (const char* page : TWizardForm::kHelpPages) {
        SCOPED_TRACE(page);
        QFile f(folder + page);
        // Fatal, so the first page that is missing ends the test, and the trace names it.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // Goes through all the images of a page, taking each name relative to the Wizard folder. A
        // page without images passes once it opens.
        for (auto it = image.globalMatch(html); it.hasNext();)
            EXPECT_TRUE(QFileInfo::exists(folder + it.next().captured(1)));
    }
}
