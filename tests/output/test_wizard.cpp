// The wizard on a real main window: the page flow with its checks, what each
// arrival at Face Position loads, the held buttons, and the view given back
// however the wizard closes.

#include "editor/MainRoadFixture.h"

#include "documents/Options.h"
#include "documents/ProjectDir.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "library/SelectTemplateFormUnit.h"
#include "output/WizardFormUnit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace editortest;

namespace {

// A main window whose libraries hold one template with a hole, one broken
// template, one without a hole (no side file), and two face photos, made
// before the window starts.
struct WizardTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TWizardForm> wizard;
    bool leftDown = false;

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
        form = std::make_unique<TForm1>(TestStartup(dir));
        form->LeftButtonDown = [this] { return leftDown; };
        // The text dialog and other modal windows are not run.
        form->ExecModal = [](QDialog&) { return int(QDialog::Rejected); };
        // File dialogs are cancelled.
        form->RunFileDialog = [](QFileDialog&) { return QString(); };
        form->show();
        QApplication::processEvents();
        wizard = std::make_unique<TWizardForm>(form.get());
        wizard->LeftButtonDown = [this] { return leftDown; };
        wizard->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        wizard.reset();
        form.reset();
    }

    int Page() const { return wizard->sPageControl1->currentIndex(); }
    QStringList Texts() const
    {
        QStringList t;
        for (const auto& s : prompter.shown)
            t << s.text;
        return t;
    }
    // Selects the picture whose file name ends in name in a chooser.
    static void Choose(TSelectTemplateForm* picker, const QString& name)
    {
        for (int i = 0; i < picker->GetImageCount(); ++i) {
            picker->ImageGroup->SetSelectedItem(i);
            if (picker->GetSelectedPath().endsWith(name))
                return;
        }
        FAIL() << "no " << name.toStdString();
    }
    QWidget* ViewPanel() const { return form->ViewPanel(); }
    // Walks w from Home to Face Position with a template and a face.
    static void ToFacePosition(TWizardForm& w, const QString& templ = "a_good.png",
                               const QString& face = "face1.png")
    {
        ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::Home);
        w.sBitBtn2Click();
        Choose(w.TemplatePicker, templ);
        w.sBitBtn2Click();
        Choose(w.FacePicker, face);
        w.sBitBtn2Click();
        ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::FaceCrop);
        w.sBitBtn2Click();
        ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::FacePosition);
    }
    void ToFacePosition(const QString& templ = "a_good.png") { ToFacePosition(*wizard, templ); }
    int TextLayers() const
    {
        return int(std::count_if(form->Layers.begin(), form->Layers.end(), [](const PhotoData& r) { return r.IsText; }));
    }
};

TEST_F(WizardTest, NextAndBackCaptionsFollowThePages)
{
    EXPECT_EQ(Page(), TWizardForm::Home);
    EXPECT_FALSE(wizard->sBitBtn1->isEnabled());
    EXPECT_EQ(wizard->sBitBtn2->text(), "Next");
    EXPECT_EQ(wizard->CurrentHelpPage, "index.html");
    ToFacePosition();
    EXPECT_TRUE(wizard->sBitBtn1->isEnabled());
    wizard->sBitBtn2Click();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::AddText);
    EXPECT_EQ(wizard->sBitBtn2->text(), "Finish");
    EXPECT_EQ(wizard->CurrentHelpPage, "add-text.html");
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::Output);
    EXPECT_TRUE(wizard->sBitBtn2->isHidden());
    wizard->sBitBtn1Click();
    EXPECT_EQ(Page(), TWizardForm::AddText);
    EXPECT_FALSE(wizard->sBitBtn2->isHidden());
    EXPECT_EQ(wizard->sBitBtn2->text(), "Finish");
    wizard->sBitBtn1Click();
    EXPECT_EQ(wizard->sBitBtn2->text(), "Next");
    EXPECT_TRUE(prompter.shown.isEmpty()) << Texts().join(" | ").toStdString();
}

TEST_F(WizardTest, LeavingTheChoosersIsCheckedBothWays)
{
    struct Case {
        const char* pick;        // nullptr: nothing selected
        bool back;               // leave with Back instead of Next
        QStringList messages;
        bool leaves;
    };
    const Case cases[] = {
        {nullptr, false, {"Please select a Template."}, false},
        {nullptr, true, {"Please select a Template."}, false},
        {"b_broken.png", false, {"This file has been corrupted."}, false},
        {"a_good.png", false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick ? c.pick : "none");
        wizard->sPageControl1->setCurrentIndex(TWizardForm::Home);
        wizard->sPageControl1Change();
        wizard->sBitBtn2Click();
        ASSERT_EQ(Page(), TWizardForm::SelectBody);
        wizard->TemplatePicker->FillList();
        if (c.pick)
            Choose(wizard->TemplatePicker, c.pick);
        prompter.shown.clear();
        c.back ? wizard->sBitBtn1Click() : wizard->sBitBtn2Click();
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(Page() != TWizardForm::SelectBody, c.leaves);
    }
    // The face page asks for a face.
    prompter.shown.clear();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Texts(), QStringList{"Please select a Face."});
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
}

TEST_F(WizardTest, DoubleClickOnATemplateMovesOn)
{
    wizard->sBitBtn2Click();
    Choose(wizard->TemplatePicker, "a_good.png");
    emit wizard->TemplatePicker->ImageGroup->DoubleClicked();
    EXPECT_EQ(Page(), TWizardForm::SelectFace);
}

TEST_F(WizardTest, FacePositionLoadsTheChoicesOnceAndTheCropEachTime)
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
TEST_F(WizardTest, EachPassThroughFaceCropReplacesTheFace)
{
    struct Case {
        const char* templ;
        int faceLayer; // where the face sits
        int layers;
    };
    for (const Case& c : {Case{"a_good.png", 1, 3}, Case{"c_plain.png", 3, 4}}) {
        SCOPED_TRACE(c.templ);
        wizard = std::make_unique<TWizardForm>(form.get());
        wizard->show();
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
            EXPECT_EQ(areas[0], wizard->FaceEditor->ImageEn1);
            EXPECT_TRUE(areas[0]->isVisibleTo(wizard.get()));
            areas[0]->select(crop.left(), crop.top(), crop.right() + 1, crop.bottom() + 1);
            wizard->FaceEditor->ImageEn1SelectionChange();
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
TEST_F(WizardTest, AFaceLayerRemovedOnTheTextPageIsNotActedOn)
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
TEST_F(WizardTest, ACropThatIsNotWrittenStaysOnFaceCrop)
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
TEST_F(WizardTest, ATemplateThatDoesNotLoadStaysPending)
{
    wizard->sBitBtn2Click();
    Choose(wizard->TemplatePicker, "a_good.png");
    wizard->sBitBtn2Click();
    // Spoilt after it was chosen.
    QFile side(templates() + "/a_good.grvt");
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write("spoilt");
    side.close();
    Choose(wizard->FacePicker, "face1.png");
    wizard->sBitBtn2Click();
    prompter.shown.clear();
    wizard->sBitBtn2Click();
    EXPECT_EQ(Page(), TWizardForm::FacePosition);
    EXPECT_EQ(Texts(), QStringList{SideFilePath(templates() + "/a_good.png")});
    EXPECT_FALSE(form->IsTemplateLoaded());
    EXPECT_TRUE(wizard->TemplatePending);
    EXPECT_TRUE(wizard->FacePending);

    WriteSideFile(templates() + "/a_good.png", 200, 160, QRect(80, 40, 40, 60));
    wizard->sBitBtn1Click();
    wizard->sBitBtn2Click();
    EXPECT_TRUE(form->IsTemplateLoaded());
    EXPECT_FALSE(wizard->TemplatePending);
    EXPECT_FALSE(wizard->FacePending);
    EXPECT_EQ(form->Header.FaceLayerIndex, 1);
}

TEST_F(WizardTest, TextPageActsOnTextLayersOnly)
{
    ToFacePosition();
    wizard->sBitBtn2Click();
    wizard->sBitBtn2Click();
    ASSERT_EQ(Page(), TWizardForm::AddText);
    const int before = form->Display().count();
    wizard->RunButtonAction(wizard->sSpeedButton5);
    EXPECT_EQ(form->Display().count(), before + 1);

    form->SelectLayer(1);
    prompter.shown.clear();
    wizard->RunButtonAction(wizard->sSpeedButton6);
    wizard->RunButtonAction(wizard->sSpeedButton7);
    EXPECT_EQ(Texts(), QStringList({"Please select a text layer.", "Please select a text layer."}));
    EXPECT_EQ(prompter.shown.value(0).caption, "Notice");
    EXPECT_EQ(form->Display().count(), before + 1);

    form->SelectLayer(before);
    wizard->RunButtonAction(wizard->sSpeedButton6);
    EXPECT_EQ(form->Display().count(), before);
}

TEST_F(WizardTest, HeldBiggerRepeatsAfterHalfASecondThenEverySixtiethAndStopsOnRelease)
{
    ToFacePosition();
    const int w0 = form->Layers[1].Width;
    leftDown = true;
    emit wizard->Button11->pressed();
    EXPECT_EQ(wizard->ButtonTimer->interval(), 500);
    wizard->ButtonTimerTimer(); // 500 ms
    EXPECT_EQ(wizard->ButtonTimer->interval(), 60);
    wizard->ButtonTimerTimer(); // 560 ms
    const int held = form->Layers[1].Width;
    EXPECT_GT(held, w0);
    leftDown = false;
    wizard->ButtonTimerTimer();
    EXPECT_FALSE(wizard->ButtonTimer->isActive());
    EXPECT_EQ(wizard->ButtonTimer->interval(), 500);
    EXPECT_EQ(form->Layers[1].Width, held);
}

TEST_F(WizardTest, AHeldButtonNeverActsUnderADialog)
{
    ToFacePosition();
    const int w0 = form->Layers[1].Width;
    leftDown = true;
    emit wizard->Button11->pressed();
    QDialog dialog(wizard.get());
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    wizard->ButtonTimerTimer();
    EXPECT_EQ(form->Layers[1].Width, w0);
    EXPECT_FALSE(wizard->ButtonTimer->isActive());
}

// "New Project Again" starts a new project: the picture made so far is
// closed with the save question, and Cancel there keeps it.
TEST_F(WizardTest, NewProjectAgainClosesThePictureMadeSoFar)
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
TEST_F(WizardTest, ANewPictureNeverLandsOnTheProjectSavedBefore)
{
    enum Road { FromTheMenu, NewProjectAgain };
    for (Road road : {FromTheMenu, NewProjectAgain}) {
        SCOPED_TRACE(road == FromTheMenu ? "from the menu" : "New Project Again");
        if (!wizard) {
            wizard = std::make_unique<TWizardForm>(form.get());
            wizard->show();
        }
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
                    ToFacePosition(*w, "c_plain.png", "face2.png");
                return int(QDialog::Rejected);
            };
            form->RunWizard();
        } else {
            for (int i = 0; i < 3; ++i)
                wizard->sBitBtn2Click();
            prompter.answers = {PromptAnswer::Yes};
            wizard->RunButtonAction(wizard->sBitBtn11);
            ToFacePosition(*wizard, "c_plain.png", "face2.png");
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

TEST_F(WizardTest, TheViewComesBackHoweverTheWizardCloses)
{
    enum How { CloseButton, Escape, CloseBox, Destroyed };
    for (How how : {CloseButton, Escape, CloseBox, Destroyed}) {
        SCOPED_TRACE(int(how));
        if (!wizard) {
            wizard = std::make_unique<TWizardForm>(form.get());
            wizard->LeftButtonDown = [this] { return leftDown; };
            wizard->show();
        }
        ToFacePosition();
        wizard->sBitBtn2Click(); // Face Color: handles and moving off
        EXPECT_FALSE(form->HandlesEnabled);
        ASSERT_NE(ViewPanel()->parentWidget(), form->centralWidget());
        switch (how) {
        case CloseButton:
            wizard->sBitBtn3Click();
            break;
        case Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(wizard.get(), &esc);
            break;
        }
        case CloseBox:
            wizard->close();
            break;
        case Destroyed:
            break;
        }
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

TEST_F(WizardTest, TheOptionBoxSavesShowWizard)
{
    QDir().mkpath(ProjectDir().AppDataDir);
    const QString ini = ProjectDir().AppDataDir + "/Options.ini";
    Options().Load(ini);
    wizard->sCheckBox1->setChecked(true);
    wizard->sCheckBox1Click();
    TOptions reread;
    reread.Load(ini);
    EXPECT_TRUE(reread.GetShowWizard());
    wizard->sCheckBox1->setChecked(false);
    wizard->sCheckBox1Click();
    reread.Load(ini);
    EXPECT_FALSE(reread.GetShowWizard());
}

TEST_F(WizardTest, RunWizardHidesTheMainWindowAndShowsItAgain)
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

} // namespace

// Every page the wizard opens ships, with the pictures it shows.
TEST(WizardPages, EveryHelpPageAndItsPicturesShip)
{
    const QString folder = QStringLiteral(GRINVALE_RESOURCES_DIR) + "/appdata/Wizard/";
    EXPECT_TRUE(QFileInfo::exists(folder + "home.png"));
    const QRegularExpression image(R"(<img[^>]*src="?([^" >]+))");
    for (const char* page : TWizardForm::kHelpPages) {
        SCOPED_TRACE(page);
        QFile f(folder + page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = image.globalMatch(html); it.hasNext();)
            EXPECT_TRUE(QFileInfo::exists(folder + it.next().captured(1)));
    }
}
