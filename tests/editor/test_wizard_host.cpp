// The wizard on the real main window, through MainWindowWizardHost: what
// its pages do to the picture and the project, the main-window buttons its
// commands press, and the view, zoom buttons and colour panel given back
// however it closes. The wizard's own page flow is tested on a fake host
// (tests/output/test_wizard.cpp).

#include "MainRoadFixture.h"

#include "documents/MessageBoxWidgets.h"
#include "documents/Options.h"
#include "documents/ProjectDir.h"
#include "editor/ColorFormUnit.h"
#include "editor/MainWindowWizardHost.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "library/SelectTemplateFormUnit.h"
#include "output/WizardFormUnit.h"
#include "output/WizardWalk.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>

using namespace editortest;
using wizardtest::Choose;

namespace {

// A main window whose libraries hold one template with a hole, one broken
// template, one without a hole (no side file), and two face photos, made
// before the window starts.
struct WizardHostTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<MainWindowWizardHost> host;
    std::unique_ptr<TWizardForm> wizard;
    bool leftDown = false;
    // The program's own ways of running dialogs, for tests that run them.
    std::function<int(QDialog&)> realExecModal;
    std::function<QString(QFileDialog&)> realRunFileDialog;

    QString templates() const { return dir.path() + "/documents/Templates/feature"; }
    QString photos() const { return dir.path() + "/documents/Photos/feature"; }

    void SetUp() override
    {
        QDir().mkpath(templates());
        QDir().mkpath(photos());
        WriteTemplate(templates() + "/a_good.png", 200, 160, QRect(80, 40, 40, 60));
        QFile broken(templates() + "/b_broken.png");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        WritePicture(templates() + "/c_plain.png", 240, 180, kPhotoColour);
        WritePicture(photos() + "/face1.png", 60, 80, kFaceColour);
        WritePicture(photos() + "/face2.png", 50, 50, kPhotoColour);
        // A text file with a picture's name, as a user may add one.
        QFile notPicture(photos() + "/notpic.jpg");
        ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
        notPicture.write("a few words, not a picture");
        notPicture.close();
        form = std::make_unique<TForm1>(TestStartup(dir));
        form->LeftButtonDown = [this] { return leftDown; };
        realExecModal = form->ExecModal;
        realRunFileDialog = form->RunFileDialog;
        // The text dialog and other modal windows are not run.
        form->ExecModal = [](QDialog&) { return int(QDialog::Rejected); };
        // File dialogs are cancelled.
        form->RunFileDialog = [](QFileDialog&) { return QString(); };
        form->show();
        QApplication::processEvents();
        host = std::make_unique<MainWindowWizardHost>(*form);
        OpenWizard();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        wizard.reset();
        host.reset();
        form.reset();
    }

    // Shows a wizard over the main window unless one is open (a test that
    // closes one opens the next through this).
    void OpenWizard()
    {
        if (wizard)
            return;
        wizard = std::make_unique<TWizardForm>(*host, form.get());
        wizard->LeftButtonDown = [this] { return leftDown; };
        wizard->show();
    }

    int Page() const { return wizard->sPageControl1->currentIndex(); }
    QStringList Texts() const
    {
        QStringList t;
        for (const auto& s : prompter.shown)
            t << s.text;
        return t;
    }
    QWidget* ViewPanel() const { return form->ViewPanel(); }
    // The crop editor of the Face Crop page.
    TPhotoEditor* CropEditor() const { return qobject_cast<TPhotoEditor*>(wizard->FaceEditor); }
    void ToFacePosition(const QString& templ = "a_good.png") { wizardtest::ToFacePosition(*wizard, templ); }
    int TextLayers() const
    {
        return int(std::count_if(form->Layers.begin(), form->Layers.end(), [](const PhotoData& r) { return r.IsText; }));
    }
};

TEST_F(WizardHostTest, FacePositionLoadsTheChoicesOnceAndTheCropEachTime)
{
    ToFacePosition();
    ASSERT_TRUE(form->IsTemplateLoaded());
    EXPECT_EQ(form->Display().at(0).width(), 200);
    EXPECT_FALSE(form->Display().at(1).empty());
    EXPECT_EQ(ViewPanel()->parentWidget(), wizard->sPanel13);
    EXPECT_EQ(form->ZoomBigButton->parentWidget(), wizard->sPanel20);
    EXPECT_EQ(wizard->FaceEditor, nullptr);

    // Face Position -> Add Text -> Face Position keeps the face where it was moved.
    form->SelectLayer(1);
    const int x0 = form->Display().at(1).posX;
    wizard->RunButtonAction(wizard->sSpeedButton4); // one pixel right
    EXPECT_EQ(form->Display().at(1).posX, x0 + 1);
    wizard->sBitBtn2Click();
    wizard->sBitBtn2Click();
    wizard->sBitBtn1Click();
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::FacePosition);
    EXPECT_EQ(form->Display().at(1).posX, x0 + 1);

    // Through Face Crop again: the face is put into the hole anew.
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::FaceCrop);
    EXPECT_NE(wizard->FaceEditor, nullptr);
    wizard->sBitBtn2Click();
    EXPECT_EQ(form->Display().at(1).posX, x0);

    // Back from Face Crop to Select Face drops the crop editor unapplied.
    wizard->sBitBtn1Click();
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
    EXPECT_EQ(wizard->FaceEditor, nullptr);
}

// Every pass from Face Position back to Face Crop and on again shows one crop
// area, applies the crop made in it, and leaves one face in the picture: in
// the hole, or, on a template without one, as the one layer that the
// position buttons act on.
TEST_F(WizardHostTest, EachPassThroughFaceCropReplacesTheFace)
{
    struct Case {
        const char* templ;
        int faceLayer; // where the face sits
        int layers;
    };
    for (const Case& c : {Case{"a_good.png", 1, 3}, Case{"c_plain.png", 3, 4}}) {
        SCOPED_TRACE(c.templ);
        OpenWizard();
        form->Modified = false;
        ASSERT_TRUE(form->NewProject());
        ToFacePosition(c.templ);
        const int layers = form->Display().count();
        EXPECT_EQ(layers, c.layers);
        const QRect crops[] = {QRect(5, 5, 40, 50), QRect(10, 20, 30, 30), QRect(0, 8, 52, 60)};
        for (const QRect& crop : crops) {
            wizard->sBitBtn1Click();
            ASSERT_EQ(Page(), TWizardForm::FaceCrop);
            ASSERT_NE(wizard->FaceEditor, nullptr);
            const QList<SelectionView*> areas = wizard->sPanel12->findChildren<SelectionView*>();
            ASSERT_EQ(areas.size(), 1);
            EXPECT_EQ(areas[0], CropEditor()->ImageEn1);
            EXPECT_TRUE(areas[0]->isVisibleTo(wizard.get()));
            areas[0]->select(crop.left(), crop.top(), crop.right() + 1, crop.bottom() + 1);
            CropEditor()->ImageEn1SelectionChange();
            wizard->sBitBtn2Click();
            ASSERT_EQ(Page(), TWizardForm::FacePosition);
            EXPECT_EQ(form->Display().count(), layers);
            ASSERT_EQ(wizard->FaceLayer(), c.faceLayer);
            const PixelBox applied = form->Layers[std::size_t(c.faceLayer)].CropRect;
            EXPECT_EQ(QRect(QPoint(applied.Left, applied.Top), QPoint(applied.Right, applied.Bottom)), crop);
        }
        // The size buttons act on the face.
        const int w0 = form->Layers[std::size_t(c.faceLayer)].Width;
        wizard->RunButtonAction(wizard->Button11);
        EXPECT_GT(form->Layers[std::size_t(c.faceLayer)].Width, w0);
        EXPECT_EQ(form->GetCurrentLayerIndex(), c.faceLayer);
        EXPECT_EQ(form->Layers[2].Width, form->Display().at(0).width());
        wizard.reset();
    }
}

// A face layer taken away on the text page is gone: the position buttons
// then leave the template alone, and the next pass puts one face back.
TEST_F(WizardHostTest, AFaceLayerRemovedOnTheTextPageIsNotActedOn)
{
    ToFacePosition("c_plain.png");
    wizard->RunButtonAction(wizard->sSpeedButton5); // a text layer above the face
    ASSERT_EQ(form->Display().count(), 5);
    form->SelectLayer(3);
    wizard->RunButtonAction(wizard->sSpeedButton6);
    ASSERT_EQ(form->Display().count(), 4);
    EXPECT_EQ(wizard->FaceLayer(), -1);
    const std::int32_t textWidth = form->Layers[3].Width;
    wizard->RunButtonAction(wizard->Button11);
    EXPECT_EQ(form->Layers[3].Width, textWidth);
    wizard->sBitBtn1Click();
    wizard->sBitBtn2Click();
    EXPECT_EQ(form->Display().count(), 5);
    EXPECT_EQ(wizard->FaceLayer(), 4);
}

// A crop that cannot be written keeps the wizard on Face Crop with the crop
// in hand; it goes on once the crop is written.
TEST_F(WizardHostTest, ACropThatIsNotWrittenStaysOnFaceCrop)
{
    wizard->sBitBtn2Click();
    Choose(wizard->TemplatePicker, "a_good.png");
    wizard->sBitBtn2Click();
    Choose(wizard->FacePicker, "face1.png");
    wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::FaceCrop);
    // A folder where the side file goes: the write fails.
    const QString side = photos() + "/face1.grvt";
    ASSERT_TRUE(QDir().mkpath(side));
    prompter.shown.clear();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::FaceCrop);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("Unable to write to")) << Texts().join(" | ").toStdString();
    EXPECT_NE(wizard->FaceEditor, nullptr);
    EXPECT_FALSE(form->IsTemplateLoaded());
    EXPECT_TRUE(wizard->FacePending);

    ASSERT_TRUE(QDir(side).removeRecursively());
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::FacePosition);
    EXPECT_TRUE(QFileInfo(side).isFile());
    EXPECT_EQ(form->Header.FaceLayerIndex, 1);
}

// A template that does not load at Face Position stays pending with its face,
// and both are loaded at the next arrival once it loads.
// A template spoilt after it was chosen: Face Position tells it once (the
// side file or the picture, whichever fails) and keeps it pending.
TEST_F(WizardHostTest, ATemplateThatDoesNotLoadStaysPending)
{
    const QString picture = templates() + "/a_good.png";
    const struct {
        const char* name;
        QString spoilt; // the file overwritten, and named by the one message
    } cases[] = {
        {"side file", SideFilePath(picture)},
        {"picture beside a sound side file", picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) { // a fresh main window and library for each case
            TearDown();
            SetUp();
        }
        wizard->sBitBtn2Click();
        Choose(wizard->TemplatePicker, "a_good.png");
        wizard->sBitBtn2Click();
        QFile spoilt(c.spoilt);
        ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly));
        spoilt.write("spoilt");
        spoilt.close();
        Choose(wizard->FacePicker, "face1.png");
        wizard->sBitBtn2Click();
        prompter.shown.clear();
        wizard->sBitBtn2Click();
        QApplication::processEvents();
        EXPECT_EQ(Page(), TWizardForm::FacePosition);
        EXPECT_EQ(Texts(), QStringList{c.spoilt});
        EXPECT_FALSE(form->IsTemplateLoaded());
        EXPECT_TRUE(wizard->TemplatePending);
        EXPECT_TRUE(wizard->FacePending);

        WriteTemplate(picture, 200, 160, QRect(80, 40, 40, 60));
        wizard->sBitBtn1Click();
        wizard->sBitBtn2Click();
        EXPECT_TRUE(form->IsTemplateLoaded());
        EXPECT_FALSE(wizard->TemplatePending);
        EXPECT_FALSE(wizard->FacePending);
        EXPECT_EQ(form->Header.FaceLayerIndex, 1);
    }
}

// "New Project Again" starts a new project: the picture made so far is
// closed with the save question, and Cancel there keeps it.
TEST_F(WizardHostTest, NewProjectAgainClosesThePictureMadeSoFar)
{
    ToFacePosition();
    for (int i = 0; i < 3; ++i)
        wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::Output);
    struct Case {
        const char* what;
        std::deque<PromptAnswer> answers; // again?, then save changes?
        QStringList questions;
        bool startsAgain;
    };
    const QString again = "Do you want to Create New Project Again?";
    const QString save = "Save changes to the project file NewProject1.grvp ?";
    const Case cases[] = {
        {"not again", {PromptAnswer::No}, {again}, false},
        {"save question cancelled", {PromptAnswer::Yes, PromptAnswer::Cancel}, {again, save}, false},
        {"not saved", {PromptAnswer::Yes, PromptAnswer::No}, {again, save}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        prompter.answers = c.answers;
        wizard->RunButtonAction(wizard->sBitBtn11);
        EXPECT_EQ(Texts(), c.questions);
        EXPECT_EQ(Page(), c.startsAgain ? TWizardForm::Home : TWizardForm::Output);
        EXPECT_EQ(form->IsTemplateLoaded(), !c.startsAgain);
        EXPECT_EQ(wizard->TemplatePending, c.startsAgain);
        EXPECT_EQ(wizard->FacePending, c.startsAgain);
    }
    EXPECT_EQ(form->ProjectFileName, "NewProject1.grvp");
    EXPECT_FALSE(form->Modified);
}

// A picture made with the wizard, from the menu over an open project or with
// "New Project Again" after saving one, is a new project: nothing of the
// saved one is carried over and saving it never writes over that file.
TEST_F(WizardHostTest, ANewPictureNeverLandsOnTheProjectSavedBefore)
{
    enum Road { FromTheMenu, NewProjectAgain };
    for (Road road : {FromTheMenu, NewProjectAgain}) {
        SCOPED_TRACE(road == FromTheMenu ? "from the menu" : "New Project Again");
        OpenWizard();
        ToFacePosition();
        form->AddText();
        ASSERT_EQ(TextLayers(), 1);
        const QString project = dir.path() + (road == FromTheMenu ? "/menu.grvp" : "/again.grvp");
        ASSERT_TRUE(form->SaveProjectToFile(project));
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();

        if (road == FromTheMenu) {
            wizard.reset();
            form->ExecModal = [](QDialog& d) {
                auto* w = qobject_cast<TWizardForm*>(&d);
                EXPECT_NE(w, nullptr);
                if (w)
                    wizardtest::ToFacePosition(*w, "c_plain.png", "face2.png");
                return int(QDialog::Rejected);
            };
            form->RunWizard();
        } else {
            for (int i = 0; i < 3; ++i)
                wizard->sBitBtn2Click();
            prompter.answers = {PromptAnswer::Yes};
            wizard->RunButtonAction(wizard->sBitBtn11);
            wizardtest::ToFacePosition(*wizard, "c_plain.png", "face2.png");
        }

        EXPECT_TRUE(form->IsTemplateLoaded());
        EXPECT_EQ(form->Display().at(0).width(), 240);
        EXPECT_EQ(TextLayers(), 0);
        EXPECT_EQ(form->ProjectFileName, "NewProject1.grvp");
        EXPECT_TRUE(form->Modified);
        // Save Project asks for a name (the dialog is cancelled here).
        EXPECT_FALSE(form->SaveProject());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), saved);
        file.close();
        form->Modified = false;
        form->ExecModal = [](QDialog&) { return int(QDialog::Rejected); };
    }
}

TEST_F(WizardHostTest, TheViewComesBackHoweverTheWizardCloses)
{
    using enum wizardtest::CloseWay;
    for (wizardtest::CloseWay how : {CloseButton, Escape, CloseBox, Destroyed}) {
        SCOPED_TRACE(int(how));
        OpenWizard();
        ToFacePosition();
        wizard->sBitBtn2Click(); // Face Color: handles and moving off
        EXPECT_FALSE(form->HandlesEnabled);
        ASSERT_NE(ViewPanel()->parentWidget(), form->centralWidget());
        wizardtest::CloseWizard(*wizard, how);
        wizard.reset();
        EXPECT_EQ(ViewPanel()->parentWidget(), form->centralWidget());
        EXPECT_EQ(form->ZoomBigButton->parentWidget(), form->sPanel3);
        EXPECT_EQ(form->ZoomNormal->parentWidget(), form->sPanel3);
        EXPECT_TRUE(form->HandlesEnabled);
        EXPECT_TRUE(form->LayerMoveEnabled);
        // What the wizard did stays in the editor.
        EXPECT_TRUE(form->IsTemplateLoaded());
    }
}

TEST_F(WizardHostTest, RunWizardHidesTheMainWindowAndShowsItAgain)
{
    wizard.reset();
    bool hiddenMeanwhile = false;
    form->ExecModal = [&](QDialog& dialog) {
        hiddenMeanwhile = !form->isVisible();
        auto* w = qobject_cast<TWizardForm*>(&dialog);
        EXPECT_NE(w, nullptr);
        return 0;
    };
    form->RunWizard();
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ViewPanel()->parentWidget(), form->centralWidget());
}

// The main window alone ends the program: a wizard that fails on the way
// never leaves it hidden, with nothing on the screen.
TEST_F(WizardHostTest, RunWizardShowsTheMainWindowAgainAfterAnError)
{
    wizard.reset();
    form->ExecModal = [](QDialog&) -> int { throw std::runtime_error("the wizard failed"); };
    EXPECT_THROW(form->RunWizard(), std::runtime_error);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ViewPanel()->parentWidget(), form->centralWidget());
}

// The position bar's commands press the main window's buttons on the face
// slot, whichever layer was current.
TEST_F(WizardHostTest, PositionCommandsActOnTheFace)
{
    ToFacePosition();
    using Command = WizardHost::Command;
    struct Case {
        Command command;
        int dx, dy;  // expected move of the face
        int grows;   // sign of the change of its width
        bool flips;
    };
    const Case cases[] = {
        {Command::MoveUp, 0, -1, 0, false},    {Command::MoveDown, 0, 1, 0, false},
        {Command::MoveLeft, -1, 0, 0, false},  {Command::MoveRight, 1, 0, 0, false},
        {Command::Bigger, 0, 0, 1, false},     {Command::Smaller, 0, 0, -1, false},
        {Command::Flip, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        form->SelectLayer(0);
        const PhotoData before = form->Layers[1];
        const int x0 = form->Display().at(1).posX, y0 = form->Display().at(1).posY;
        host->SelectLayer(1);
        host->Press(c.command);
        const PhotoData& after = form->Layers[1];
        if (c.grows == 0) {
            EXPECT_EQ(form->Display().at(1).posX - x0, c.dx);
            EXPECT_EQ(form->Display().at(1).posY - y0, c.dy);
            EXPECT_EQ(after.Width, before.Width);
        } else {
            EXPECT_EQ(after.Width > before.Width ? 1 : -1, c.grows);
        }
        EXPECT_EQ(after.FlipH != before.FlipH, c.flips);
    }
}

// The face colour panel lent to the Face Color page goes back to the main
// window's colour form, so the next wizard finds it again.
TEST_F(WizardHostTest, TheColourPanelComesBackWhenTheWizardCloses)
{
    for (bool closeButton : {true, false}) {
        SCOPED_TRACE(closeButton ? "Close" : "destroyed");
        OpenWizard();
        ToFacePosition();
        wizard->sBitBtn2Click();
        ASSERT_TRUE(form->FaceColorForm);
        ASSERT_TRUE(wizard->isAncestorOf(form->FaceColorForm->PanelColor));
        if (closeButton)
            wizard->sBitBtn3Click();
        wizard.reset();
        ASSERT_TRUE(form->FaceColorForm);
        ASSERT_NE(form->FaceColorForm->PanelColor, nullptr);
        EXPECT_TRUE(form->FaceColorForm->isAncestorOf(form->FaceColorForm->PanelColor));
        form->Modified = false;
        ASSERT_TRUE(form->NewProject());
    }
}

// The Face Color page lends the face's colour panel below the view, which
// makes the view smaller: the picture is fitted to the view it ends up with,
// whole and without scroll bars.
TEST_F(WizardHostTest, FaceColorFitsThePictureToTheViewItEndsWith)
{
    ToFacePosition();
    wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::FaceColor);
    QApplication::processEvents();
    LayerView* view = form->ImagePan;
    const imaging::Layer& picture = form->Display().at(0);
    ASSERT_GT(view->height(), 0);
    EXPECT_NEAR(view->zoom(), view->fitZoom(), 0.01);
    EXPECT_LE(picture.width() * view->zoom() / 100.0, view->width() + 0.5);
    EXPECT_LE(picture.height() * view->zoom() / 100.0, view->height() + 0.5);
    EXPECT_TRUE(form->ScrollBar1->isHidden());
    EXPECT_TRUE(form->ScrollBar2->isHidden());
}

// Sees the program being told to end, as Qt tells it when its last window
// closes.
struct QuitWatch : QObject {
    int quits = 0;
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++quits;
        return false;
    }
};

// Answers the dialogs and message boxes that open over a window, in the
// order planned, and notes the window each one stood over.
class DialogCloser {
public:
    enum How { Ok, Escape, Yes, Cancel };
    struct Answer {
        QString expected; // a box's text, or the class of a dialog
        How how;
    };

    explicit DialogCloser(QWidget* below) : below_(below)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    void Plan(const std::vector<Answer>& answers) { plan_.assign(answers.begin(), answers.end()); }
    bool Done() const { return plan_.empty(); }
    QList<QPointer<QWidget>> owners;

private:
    void Tick()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == below_ || top == last_ || !top->isVisible())
            return;
        last_ = top;
        owners << ShownOver(*top);
        auto* box = qobject_cast<QMessageBox*>(top);
        const QString what = box ? box->text() : QString::fromLatin1(top->metaObject()->className());
        How how = Escape;
        if (plan_.empty()) {
            ADD_FAILURE() << "not planned: " << what.toStdString();
        } else {
            EXPECT_EQ(what, plan_.front().expected);
            how = plan_.front().how;
            plan_.pop_front();
        }
        const auto click = [](QAbstractButton* b) {
            ASSERT_TRUE(b);
            b->click();
        };
        switch (how) {
        case Ok:
            if (box)
                click(box->button(QMessageBox::Ok));
            else
                click(top->findChild<QPushButton*>("Button1"));
            break;
        case Yes: click(box ? box->button(QMessageBox::Yes) : nullptr); break;
        case Cancel: click(box ? box->button(QMessageBox::Cancel) : nullptr); break;
        case Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(top, &esc);
            break;
        }
        }
    }

    QWidget* below_;
    QPointer<QWidget> last_;
    std::deque<Answer> plan_;
    QTimer timer_;
};

// The wizard runs modally with the main window hidden. Every dialog and
// message box it opens belongs to it, and closing one, whichever way, never
// ends the program: the wizard stays with the picture, and when it closes
// the main window comes back with the picture in it. Real message boxes and
// the program's own event loop run here, so Qt's ending of the program when
// its last window closes would be seen.
TEST_F(WizardHostTest, ClosingWhatTheWizardOpensNeverEndsTheProgram)
{
    wizard.reset();
    form->ExecModal = realExecModal;
    form->RunFileDialog = realRunFileDialog;
    MessageBoxPrompter boxes;
    PrompterGuard realBoxes(&boxes);
    using How = DialogCloser::How;
    const QString templateMissing = "Please select a Template.";
    const QString noTextLayer = "Please select a text layer.";
    const QString again = "Do you want to Create New Project Again?";
    const QString save = "Save changes to the project file NewProject1.grvp ?";
    QuitWatch watch;
    bool walked = false;

    const auto walk = [&] {
        auto* w = qobject_cast<TWizardForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        ASSERT_FALSE(form->isVisible());
        DialogCloser closer(w);
        const auto next = [w] { w->sBitBtn2Click(); };
        const auto press = [w](QAbstractButton* b) { return [w, b] { w->RunButtonAction(b); }; };
        struct Step {
            const char* what;
            std::function<void()> act;
            std::vector<DialogCloser::Answer> answers;
            int page; // where the wizard is afterwards
        };
        const Step steps[] = {
            {"to Select Body", next, {}, TWizardForm::SelectBody},
            {"no template, OK", next, {{templateMissing, How::Ok}}, TWizardForm::SelectBody},
            {"no template, Esc", next, {{templateMissing, How::Escape}}, TWizardForm::SelectBody},
            {"a template", [&] { Choose(w->TemplatePicker, "a_good.png"); next(); }, {}, TWizardForm::SelectFace},
            {"a face that is no picture",
             [&] { Choose(w->FacePicker, "notpic.jpg"); next(); },
             {{"This file has been corrupted.", How::Ok}},
             TWizardForm::SelectFace},
            {"a face", [&] { Choose(w->FacePicker, "face1.png"); next(); }, {}, TWizardForm::FaceCrop},
            {"to Add Text", [&] { next(); next(); next(); }, {}, TWizardForm::AddText},
            {"remove the face slot, OK",
             [&] { form->SelectLayer(1); w->RunButtonAction(w->sSpeedButton6); },
             {{noTextLayer, How::Ok}},
             TWizardForm::AddText},
            {"remove the face slot, Esc", press(w->sSpeedButton6), {{noTextLayer, How::Escape}}, TWizardForm::AddText},
            {"add text, OK", press(w->sSpeedButton5), {{"TTextForm", How::Ok}}, TWizardForm::AddText},
            {"add text, Esc", press(w->sSpeedButton5), {{"TTextForm", How::Escape}}, TWizardForm::AddText},
            {"edit text, OK", press(w->sSpeedButton7), {{"TTextForm", How::Ok}}, TWizardForm::AddText},
            {"edit text, Esc", press(w->sSpeedButton7), {{"TTextForm", How::Escape}}, TWizardForm::AddText},
            {"to Output", next, {}, TWizardForm::Output},
            {"again, the save question cancelled",
             press(w->sBitBtn11),
             {{again, How::Yes}, {save, How::Cancel}},
             TWizardForm::Output},
            {"again, the name for the save cancelled",
             press(w->sBitBtn11),
             {{again, How::Yes}, {save, How::Yes}, {"SingleFileDialog", How::Escape}},
             TWizardForm::Output},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            closer.Plan(step.answers);
            closer.owners.clear();
            step.act();
            // A quit Qt posted would arrive here.
            QApplication::processEvents();
            EXPECT_TRUE(closer.Done());
            for (const QPointer<QWidget>& owner : closer.owners)
                EXPECT_EQ(owner.data(), w);
            EXPECT_EQ(watch.quits, 0);
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(w->sPageControl1->currentIndex(), step.page);
            if (step.page >= TWizardForm::FacePosition)
                EXPECT_TRUE(form->IsTemplateLoaded());
        }
        // The picture made so far, with the two texts added, is kept.
        EXPECT_EQ(TextLayers(), 2);
        EXPECT_TRUE(form->Modified);
        walked = true;
        w->sBitBtn3Click();
    };

    constexpr int kFinished = 42;
    QTimer::singleShot(0, form.get(), [&] {
        QTimer::singleShot(0, form.get(), walk);
        form->RunWizard();
        QApplication::exit(kFinished);
    });
    // Should anything be left open, the test ends rather than waits.
    QTimer::singleShot(60000, form.get(), [] { QApplication::exit(-1); });
    EXPECT_EQ(QApplication::exec(), kFinished);
    EXPECT_TRUE(walked);
    EXPECT_EQ(watch.quits, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->IsTemplateLoaded());
    EXPECT_EQ(TextLayers(), 2);
    EXPECT_EQ(ViewPanel()->parentWidget(), form->centralWidget());
    form->Modified = false;
}

} // namespace
