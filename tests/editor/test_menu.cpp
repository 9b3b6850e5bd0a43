// The menu bar: its tree, the enable groups, the items' commands and the
// recent and sample project lists.
#include "ProjectFixture.h"

#include "documents/IniFile.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/ImageFrameUnit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// "name|caption|shortcut" per item, "name|-" per separator.
QStringList Tree(const QMenu* menu)
{
    // Rows keep the menu's order. A row that ends in a bar has no shortcut text, so comparing
    // lists catches moved, missing and extra items as well as changed texts.
    QStringList rows;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            rows << a->objectName() + "|-";
        else
            rows << a->objectName() + "|" + TmenuForm::ItemCaption(a) + "|" + TmenuForm::ItemShortcut(a);
    }
    return rows;
}

QStringList EntryCaptions(const QMenu* menu)
{
    // Takes the text as the menu shows it, numbering included, and leaves out object names. It
    // serves the recent and sample lists, whose entries are made while the program runs.
    QStringList rows;
    for (const QAction* a : menu->actions())
        rows << (a->isSeparator() ? QString("-") : a->text());
    return rows;
}

} // namespace

// Compares each menu as one list, so an item added or moved anywhere in it fails the test.
// Shortcut texts are read through TmenuForm, because the actions themselves must carry no key.
TEST(Menu, TreeCaptionsSeparatorsAndShortcutTexts)
{
    Projects e;
    const TmenuForm& m = *e.menu;
    QStringList top;
    for (const QAction* a : m.MainMenu1->actions())
        top << a->objectName() + "|" + a->text();
    EXPECT_EQ(top, (QStringList{"File1|File", "View1|View", "Photo1|Photo", "Template1|Template", "Help1|Help"}));

    EXPECT_EQ(Tree(m.File1), (QStringList{
                                 "NewProjectfromWizard1|New Project from Wizard...|",
                                 "NewProject1|New Project|Ctrl+N",
                                 "OpenProject1|Open Project...|Ctrl+O",
                                 "N1|-",
                                 "CloseProject1|Close Project|Ctrl+W",
                                 "SaveProjectAs1|Save Project as...|Ctrl+Shift+S",
                                 "SaveProject1|Save Project|Ctrl+S",
                                 "N3|-",
                                 "OpenRecent1|Open Recent|",
                                 "OpenSamples1|Open Samples|",
                                 "N2|-",
                                 "ExportImage1|Export Image...|",
                                 "AdvanceExport1|Export Advance...|",
                                 "N5|-",
                                 "Mailto1|Mailto...|",
                                 "Print1|Print...|Ctrl+P",
                                 "Facebook1|Upload to facebook...|",
                                 "N14|-",
                                 "O1|Options...|",
                                 "N4|-",
                                 "Exit1|Exit|Ctrl+Q",
                             }));
    // The blanks after Preview and Add Picture belong to the captions and are compared too.
    EXPECT_EQ(Tree(m.View1), (QStringList{"Preview1|Preview...        |", "N13|-", "ZoomIn1|Zoom In|",
                                          "ZoomOut1|Zoom Out|", "ZoomFit1|Zoom Fit|", "ZoomNormal1|Zoom 1:1|"}));
    EXPECT_EQ(Tree(m.Photo1), (QStringList{"AddPicture1|Add Picture...      |", "N9|-", "SettoHole1|Set to Hole|",
                                           "N11|-", "AddtoTemplate1|Add to Template|", "Crop1|Crop...|",
                                           "Delete1|Delete|"}));
    EXPECT_EQ(Tree(m.Template1),
              (QStringList{"AddPicture2|Add Picture...      |", "N10|-", "UsetheTemplate1|Use the Template|", "N12|-",
                           "EditMask1|Edit Mask...|", "Crop2|Crop...|", "Delete2|Delete|"}));
    EXPECT_EQ(Tree(m.Help1), (QStringList{"Howtouse1|How to use...|", "ShortcutKey1|Shortcut Key...|", "N7|-",
                                          "HomePage1|Home Page...|", "SubmitQuestions1|Submit Questions...|",
                                          "Reportabug1|Report a bug...|", "N8|-", "C1|Check for Update...|"}));
    // The texts only label the items: no item reacts to a key itself.
    for (const QAction* a : m.MainMenu1->findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    EXPECT_EQ(m.TitleButton0->toolTip(), "Options");
    EXPECT_EQ(m.TitleButton1->toolTip(), "Check for new version");
    // The window must have taken over this very bar, not one of its own.
    EXPECT_EQ(e.form->menuBar(), m.MainMenu1);
}

// Walks through start, a loaded template and a closed project, and checks each group at every
// stage. Then it calls the library panels' callbacks directly, to test the menu's side of them
// alone.
TEST(Menu, GroupsFollowTheEditorAndThePanels)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    const std::vector<QAction*> project{m.CloseProject1, m.SaveProjectAs1, m.SaveProject1};
    const std::vector<QAction*> output{m.ExportImage1, m.AdvanceExport1, m.Mailto1, m.Print1};
    const std::vector<QAction*> view{m.Preview1, m.ZoomIn1, m.ZoomOut1, m.ZoomFit1, m.ZoomNormal1};
    // These stay enabled in each state tested. Facebook1 is among them although it does nothing
    // without a template, which the test of the buttons checks.
    const std::vector<QAction*> always{m.NewProjectfromWizard1, m.NewProject1, m.OpenProject1, m.Facebook1, m.O1,
                                       m.Exit1, m.AddPicture1, m.AddPicture2, m.Howtouse1, m.ShortcutKey1,
                                       m.HomePage1, m.SubmitQuestions1, m.Reportabug1, m.C1};
    // Goes on after a mismatch and names the item, so one run reports each item that is in the
    // wrong state.
    auto expectAll = [](const std::vector<QAction*>& items, bool on) {
        for (const QAction* a : items)
            EXPECT_EQ(a->isEnabled(), on) << a->objectName().toStdString();
    };
    expectAll(project, false);
    expectAll(output, false);
    expectAll(view, false);
    expectAll(always, true);

    // The view group is not checked as a whole from here on, because two of its items depend on
    // the current zoom.
    e.Compose();
    expectAll(project, true);
    expectAll(output, true);
    // Zoom Fit and Zoom 1:1 follow their buttons after each zoom.
    f.ImagePan->setZoom(100);
    EXPECT_EQ(m.ZoomNormal1->isEnabled(), f.ZoomNormal->isEnabled());
    // At 100 percent there is nothing for Zoom 1:1 to do. The comparison with the button alone
    // would also pass if both were wrongly enabled, so the value itself is checked too.
    EXPECT_FALSE(m.ZoomNormal1->isEnabled());
    EXPECT_EQ(m.ZoomFit1->isEnabled(), f.ZoomFit->isEnabled());
    f.ImagePan->setZoom(37);
    EXPECT_TRUE(m.ZoomNormal1->isEnabled());

    // With the flag cleared, closing has no unsaved work to ask about.
    f.Modified = false;
    ASSERT_TRUE(f.CloseProject());
    expectAll(project, false);
    expectAll(output, false);
    expectAll(view, false);
    expectAll(always, true);

    // The library panels switch their groups.
    const std::vector<QAction*> templateGroup{m.UsetheTemplate1, m.EditMask1, m.Crop2, m.Delete2};
    // The photo items form two sets because two callbacks drive them: one tells whether a photo
    // can be set, the other whether the edit panel is shown.
    const std::vector<QAction*> photoSet{m.SettoHole1, m.AddtoTemplate1};
    const std::vector<QAction*> photoEdit{m.Crop1, m.Delete1};
    // First on, then off, so each callback is seen to switch its group in both directions.
    for (bool on : {true, false}) {
        f.TemplateFrame->OnSetButtonEnabled(on);
        f.PhotoFrame->OnSetButtonEnabled(on);
        f.PhotoFrame->OnEditPanelVisible(on);
        expectAll(templateGroup, on);
        expectAll(photoSet, on);
        expectAll(photoEdit, on);
    }
}

// A photo chosen before there is a template (as when the wizard ends with a
// photo selected): once the template is in, the Photo menu offers what the
// photo panel's buttons offer.
TEST(Menu, PhotoItemsAgreeWithThePanelWhenATemplateArrivesAfterTheSelection)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TImageFrame& photos = *e.form->PhotoFrame;
    auto expectAgree = [&] {
        // isHidden tells whether the panel itself was hidden. isVisible would also be false
        // whenever a parent is not on screen.
        const bool editShown = !photos.EditPanel1->isHidden();
        EXPECT_EQ(m.SettoHole1->isEnabled(), photos.SetButton->isEnabled());
        // Add to Template needs both a usable button and a shown edit panel; the other items
        // follow one condition each.
        EXPECT_EQ(m.AddtoTemplate1->isEnabled(), photos.Button9->isEnabled() && editShown);
        EXPECT_EQ(m.Crop1->isEnabled(), editShown);
        EXPECT_EQ(m.Delete1->isEnabled(), editShown);
    };
    photos.InsertThumb(e.Photo("face.png", 40, 30), photos.ImageGroup); // and selected
    QApplication::processEvents();
    // The state that matters here: a photo is selected but there is no template, so Crop and
    // Delete are offered while Set to Hole is not.
    EXPECT_FALSE(photos.SetButton->isEnabled());
    EXPECT_FALSE(photos.EditPanel1->isHidden());
    expectAgree();

    // The selection does not change here, so the panel and the menu have to be refreshed by the
    // template's arrival alone.
    e.Compose();
    EXPECT_TRUE(photos.SetButton->isEnabled());
    expectAgree();
}

// Set to Hole and Add to Template act on a template: with a photo selected,
// the photo panel's buttons and their menu items go off whenever the
// template goes and on whenever one comes.
TEST(Menu, PhotoItemsThatNeedATemplateFollowIt)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    TImageFrame& photos = *f.PhotoFrame;
    photos.InsertThumb(e.Photo("face.png", 40, 30), photos.ImageGroup); // and selected
    QApplication::processEvents();
    // The first step writes this file and a later one opens it, so the steps cannot be reordered
    // freely.
    const QString saved = e.Path("saved.grvp");
    const QString broken = e.Path("broken.grvp");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a project");
    }
    const struct {
        const char* what;
        // An ASSERT inside a step returns only from that step's function. The checks after it
        // still run and report the state it left.
        std::function<void()> step;
        // The state expected after the step, for the template as well as for the buttons and
        // items. The project that does not open comes twice: with nothing loaded it leaves things
        // off, over a loaded project it leaves them on.
        bool on;
    } steps[] = {
        {"a template loaded", [&] { e.Compose(); ASSERT_TRUE(f.SaveProjectToFile(saved)); }, true},
        {"Close Project", [&] { ASSERT_TRUE(f.CloseProject()); }, false},
        {"a project that does not open", [&] { EXPECT_FALSE(f.LoadProjectFromFile(broken)); }, false},
        {"a project opened", [&] { ASSERT_TRUE(f.LoadProjectFromFile(saved)); }, true},
        {"a project that does not open over it", [&] { EXPECT_FALSE(f.LoadProjectFromFile(broken)); }, true},
        {"New Project", [&] { f.Modified = false; ASSERT_TRUE(f.NewProject()); }, false},
        {"a template from the library", [&] { ASSERT_TRUE(f.LoadTemplate(e.Path("template.png"))); }, true},
    };
    for (const auto& s : steps) {
        // Names the step in failure messages, since the checks in this loop are the same for each
        // one.
        SCOPED_TRACE(s.what);
        s.step();
        QApplication::processEvents();
        // The template is checked first, so a step that did not do its work can be told from
        // buttons that failed to follow it.
        EXPECT_EQ(f.IsTemplateLoaded(), s.on);
        EXPECT_EQ(photos.SetButton->isEnabled(), s.on);
        EXPECT_EQ(photos.Button9->isEnabled(), s.on);
        EXPECT_EQ(m.SettoHole1->isEnabled(), s.on);
        EXPECT_EQ(m.AddtoTemplate1->isEnabled(), s.on);
    }
}

// Items that press a main-window button press it, disabled or not.
TEST(Menu, ItemsPressTheirButtons)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    e.Compose();
    const std::pair<QAction*, QToolButton*> items[] = {
        {m.ExportImage1, f.sBitBtn4},    {m.AdvanceExport1, f.sSpeedButton15}, {m.Mailto1, f.sBitBtn6},
        {m.Print1, f.sBitBtn5},          {m.Facebook1, f.Facebook},           {m.Preview1, f.sSpeedButton11},
        {m.ZoomIn1, f.ZoomBigButton},    {m.ZoomOut1, f.ZoomSmallButton},     {m.ZoomFit1, f.ZoomFit},
        {m.ZoomNormal1, f.ZoomNormal},   {m.Howtouse1, f.sSpeedButton14},     {m.SubmitQuestions1, f.sSpeedButton16},
        {m.C1, f.sBitBtn9},
    };
    for (const auto& [item, button] : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        // Cuts the button's real receivers, so pressing it does not export, mail or print. It has
        // to come before the spy, which is itself a receiver and would be cut off as well.
        QObject::disconnect(button, &QToolButton::clicked, nullptr, nullptr);
        // Qt's click() does nothing on a disabled button, so the item has to reach the clicked
        // signal in some other way.
        button->setEnabled(false);
        // Enabled so that the item's own state cannot be what holds the trigger back.
        item->setEnabled(true);
        QSignalSpy spy(button, &QToolButton::clicked);
        item->trigger();
        // Exactly one press: an item connected twice would run its command twice.
        EXPECT_EQ(spy.count(), 1);
    }
    // Without a template the upload item does nothing.
    f.Modified = false;
    ASSERT_TRUE(f.CloseProject());
    // The item stays enabled without a template, so the refusal has to lie in what the item runs.
    QSignalSpy upload(f.Facebook, &QToolButton::clicked);
    m.Facebook1->trigger();
    EXPECT_EQ(upload.count(), 0);
}

// Runs the items in the order of a session. The file dialogs are recorded by the fixture as the
// kind of dialog and the proposed name.
TEST(Menu, ProjectItemsRunTheLifecycle)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    e.Compose();
    m.SaveProject1->trigger();
    m.SaveProjectAs1->trigger();
    m.OpenProject1->trigger();
    // The project has no file yet, so plain Save asks for a name just as Save as does. Open
    // proposes none.
    EXPECT_EQ(e.dialogs, (QStringList{"save:NewProject1.grvp", "save:NewProject1.grvp", "open:"}));
    f.Modified = false;
    m.CloseProject1->trigger();
    EXPECT_FALSE(f.IsTemplateLoaded());
    // A template is loaded again so that New Project has something to remove; otherwise the check
    // after it would hold without the item doing anything.
    e.Compose();
    f.Modified = false;
    m.NewProject1->trigger();
    EXPECT_FALSE(f.IsTemplateLoaded());
    m.Exit1->trigger();
    EXPECT_FALSE(f.isVisible());
}

// Follows both lists through a missing sample, a sample that opens, a cancelled opening and the
// clear entry. Each part relies on the recent list the one before it left.
TEST(Menu, SamplesShowNamesInFixedOrderAndRecentListKeepsOpenedAndSavedProjects)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    const QString samples = TheProjectDir->GetSamplesDir();
    // The captions are numbered and show the name without folder or extension, while the list
    // behind them keeps full paths.
    EXPECT_EQ(EntryCaptions(m.OpenSamples1), (QStringList{"1 Hallowmas", "2 President"}));
    EXPECT_EQ(m.SampleList->Items, (QStringList{samples + "/Hallowmas.grvp", samples + "/President.grvp"}));
    const IniFile ini(TheProjectDir->AppDataDir + "/SampleProject.ini");
    // The count is read as text with an empty default, so a missing file or entry fails instead of
    // passing as some number.
    EXPECT_EQ(ini.ReadString("ProjectFile", "FileCount", ""), "2");
    EXPECT_TRUE(EntryCaptions(m.OpenRecent1).isEmpty());
    EXPECT_FALSE(m.OpenRecent1->isEnabled());

    // A sample that is not there: told, nothing else happens.
    m.OpenSamples1->actions().at(0)->trigger();
    EXPECT_TRUE(e.Told("This file does not exist"));
    // A file that is not there must not enter the recent list, and its entry must not drop out of
    // the samples.
    EXPECT_TRUE(m.RecentList->Items.isEmpty());
    EXPECT_EQ(m.SampleList->Items.size(), 2);

    // A sample that is there: it becomes a recent project and opens.
    e.Compose();
    ASSERT_TRUE(QDir().mkpath(samples));
    // Saving creates the sample file, but it also puts the path in the recent list. The next line
    // clears that list, so the entry found later can only come from opening the sample.
    ASSERT_TRUE(f.SaveProjectToFile(samples + "/Hallowmas.grvp"));
    m.RecentList->MenuItemClick(TRecentList::ClearTag);
    // Marks the project as changed so that opening another has to ask. The answer No drops the
    // changes and lets the opening go on.
    f.SetModified();
    e.prompter.answers = {PromptAnswer::No};
    m.OpenSamples1->actions().at(0)->trigger();
    EXPECT_EQ(f.ProjectFileName, samples + "/Hallowmas.grvp");
    // Recent entries show the full path, unlike samples, and are followed by a separator and the
    // clear entry.
    EXPECT_EQ(EntryCaptions(m.OpenRecent1),
              (QStringList{"1 " + samples + "/Hallowmas.grvp", "-", "Clear All Recent Project Record"}));

    // Answering Cancel keeps the project; the entry still goes to the top.
    const QString saved = e.Path("saved.grvp");
    // This save puts the new file on top, so the sample moves to index 1, the entry triggered
    // below.
    ASSERT_TRUE(f.SaveProjectToFile(saved));
    f.SetModified();
    e.prompter.answers = {PromptAnswer::Cancel};
    m.OpenRecent1->actions().at(1)->trigger();
    EXPECT_EQ(f.ProjectFileName, saved);
    // The order is now swapped and the list still has two entries: choosing a project moves it up
    // even if the question is then cancelled, and does not add it twice.
    EXPECT_EQ(m.RecentList->Items, (QStringList{samples + "/Hallowmas.grvp", saved}));

    // The clear entry empties the list and disables the submenu.
    m.OpenRecent1->actions().last()->trigger();
    // With nothing left to list, the submenu goes back to its state at the start.
    EXPECT_TRUE(m.RecentList->Items.isEmpty());
    EXPECT_FALSE(m.OpenRecent1->isEnabled());
}

// The main window is made and used before its menu bar exists, and goes on
// after the bar is gone: nothing reaches a bar that is not there, F10 stays
// with the window, and a bar made later follows only what happens from then on.
TEST(Menu, MainWindowWorksBeforeAndAfterItsMenuBar)
{
    // The argument makes the fixture leave out the menu bar, which is built by hand further down.
    Projects e(false);
    TForm1& f = *e.form;
    e.Compose();
    EXPECT_FALSE(f.GiveMenuKeyboard());
    // This path must not turn up later: a save made without a bar is not handed on afterwards.
    ASSERT_TRUE(f.SaveProjectToFile(e.Path("before.grvp")));

    e.menu = std::make_unique<TmenuForm>(&f);
    // A template is already loaded, yet the new bar starts with its items off. It does not ask the
    // window for its state and waits to be told.
    EXPECT_FALSE(e.menu->SaveProject1->isEnabled());
    EXPECT_TRUE(e.menu->RecentList->Items.isEmpty());
    ASSERT_TRUE(f.SaveProjectToFile(e.Path("with.grvp")));
    // Pushes the window's present state to the bar, which enables the project items.
    f.UpdateMenuState();
    EXPECT_TRUE(e.menu->SaveProject1->isEnabled());
    EXPECT_EQ(e.Recent(), QStringList{e.Path("with.grvp")});
    EXPECT_TRUE(f.GiveMenuKeyboard());

    // The bar goes while the window lives on, so the window must stop using it from here.
    e.menu.reset();
    EXPECT_FALSE(f.GiveMenuKeyboard());
    // Saving, zooming and closing each update the bar while there is one, as the tests above show.
    // Here they must work without it.
    ASSERT_TRUE(f.SaveProjectToFile(e.Path("after.grvp")));
    f.ImagePan->setZoom(100);
    f.Modified = false;
    EXPECT_TRUE(f.CloseProject());
}

// Both data folders fail at once, and the user must get one message that names the two of them,
// with the program still starting.
TEST(Menu, DataFoldersThatCannotBeMadeAreToldOnceAtStart)
{
    // A home that is a file: nothing can be made below it, whoever runs.
    QTemporaryDir dir;
    QFile home(dir.path() + "/home");
    ASSERT_TRUE(home.open(QIODevice::WriteOnly));
    // Opening for writing has created an empty file; closing it leaves a plain file where the
    // paths below need a folder.
    home.close();
    TForm1Startup startup = TestStartup(dir);
    // Only the two roots are replaced; the rest of the startup settings stays as TestStartup made
    // it.
    startup.documentsRoot = home.fileName() + "/Documents/Grinvale";
    startup.appDataRoot = home.fileName() + "/.local/share/Grinvale";
    ScriptedPrompter prompter;
    // Installed before the window is made, so that a message raised during construction is caught
    // as well.
    PrompterGuard guard(&prompter);
    TForm1 form(startup);
    TmenuForm menu(&form);
    // Lets queued events run before counting, so a message posted for later is included and a
    // second one would be noticed.
    QApplication::processEvents();
    // An ASSERT, because the lines below read the first entry and there must be one.
    ASSERT_EQ(prompter.shown.size(), 1);
    const QString told = prompter.shown[0].text;
    EXPECT_TRUE(told.contains("The folder " + startup.documentsRoot + " could not be made")) << told.toStdString();
    EXPECT_TRUE(told.contains("The folder " + startup.appDataRoot + " could not be made")) << told.toStdString();
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Error);
    // The samples are still listed.
    EXPECT_EQ(EntryCaptions(menu.OpenSamples1), (QStringList{"1 Hallowmas", "2 President"}));
}
