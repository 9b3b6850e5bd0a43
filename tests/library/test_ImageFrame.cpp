// The library panel: categories, the grid, the selection with its edit panel
// and Set button, the events, the scroll bar and the Set flash.

#include "PanelFixture.h"

#include "documents/Prompt.h"
#include "library/FilesManager.h"
#include "library/SelectTemplateFormUnit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsColorizeEffect>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/fsuid.h>
#include <unistd.h>

using libtest::GridPaths;
using libtest::PanelTest;

// Later tests pass bare indexes, so the order pinned here matters to them: 0 is feature with three
// pictures, 1 is Animals with two. Opening shows category 0 but selects no picture, which the grid
// reports as -1.
TEST_F(PanelTest, OpenRootListsCategoriesWithCountsAndShowsTheFirst)
{
    MakeLibrary();
    OpenPanel(true, true);
    QComboBox* combo = frame->ComboBox1;
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "feature (3)");
    EXPECT_EQ(combo->itemText(1), "Animals (2)");
    EXPECT_EQ(combo->itemText(2), "Trash (0)");
    EXPECT_EQ(frame->CategoryName(1), "Animals");
    EXPECT_EQ(frame->CategoryCount(0), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(GridPaths(grid()), feature);
    EXPECT_EQ(grid()->SelectedItem(), -1);
    EXPECT_TRUE(libtest::WaitForThumbs(grid()));
}

// The label is the name plus a bracketed count, so this one reads "Kids (old) (1)". The name must
// be cut at the last bracket; cutting at the first would give "Kids".
TEST_F(PanelTest, CategoryNamesWithBracketsKeepTheirNameAndCount)
{
    lib.addPicture("Kids (old)", "k.png");
    OpenPanel(true, true);
    // findText matches the whole label and returns -1 when there is none, so the assertion stops
    // the test before -1 is used as a category index.
    const int i = frame->ComboBox1->findText("Kids (old) (1)");
    ASSERT_GE(i, 0);
    EXPECT_EQ(frame->CategoryName(i), "Kids (old)");
    EXPECT_EQ(frame->CategoryCount(i), 1);
}

TEST_F(PanelTest, EmptyOrMissingLibraryLeavesEverythingOff)
{
    OpenPanel(true, true);
    EXPECT_EQ(frame->ComboBox1->count(), 1); // the trash made on opening
    EXPECT_EQ(grid()->Count(), 0);
    EXPECT_FALSE(frame->SetButton->isEnabled());
    // isHidden reads the widget's own hidden state, so the result does not depend on whether the
    // window around the panel is on screen.
    EXPECT_TRUE(frame->EditPanel1->isHidden());
}

TEST_F(PanelTest, SelectionStateByModeAndButtons)
{
    struct Case {
        bool templateMode, buttonsEnabled, select;
        bool setEnabled, editVisible;
    };
    // All eight input combinations are listed. Set is enabled when the buttons are on and
    // something is selected. The edit panel needs a selection too, but with the buttons off it
    // still shows for photos and not for templates.
    const Case cases[] = {
        {true, true, true, true, true},
        {true, true, false, false, false},
        {true, false, true, false, false},
        {true, false, false, false, false},
        {false, true, true, true, true},
        {false, true, false, false, false},
        {false, false, true, false, true}, // photos before a template: crop and remove only
        {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.templateMode << " buttons " << c.buttonsEnabled
                                        << " select " << c.select);
        MakeLibrary();
        OpenPanel(c.templateMode, c.buttonsEnabled);
        // Opening the panel may send events of its own, so the list is emptied to leave just those
        // caused by the selection below.
        events.clear();
        grid()->SetSelectedItem(c.select ? 1 : -1);
        if (!c.select) {
            // A selection and its removal, so the state is a result of the panel's rules.
            grid()->SetSelectedItem(0);
            grid()->SetSelectedItem(-1);
        }
        EXPECT_EQ(frame->SetButton->isEnabled(), c.setEnabled);
        EXPECT_EQ(!frame->EditPanel1->isHidden(), c.editVisible);
        EXPECT_EQ(frame->Button9->isEnabled(), c.buttonsEnabled);
        EXPECT_EQ(frame->SelectedIndex(), c.select ? 1 : -1);
        // The index size() - 2 below needs two entries. The order is part of the check: the Set
        // event comes first and the edit event last.
        ASSERT_GE(events.size(), 2);
        EXPECT_EQ(events[events.size() - 2], QString("set:%1").arg(c.setEnabled));
        EXPECT_EQ(events.last(), QString("edit:%1").arg(c.editVisible));
        if (c.editVisible) {
            // The edit panel sits level with the top of the selected cell. Item 1 is selected in
            // these cases, so its y must equal that of cell 1.
            EXPECT_EQ(frame->EditPanel1->y(), ThumbGrid::CellTopLeft(1).y());
        }
        frame.reset();
    }
}

// The two button events carry the buttons' state after every change,
// whatever made it: the menu bar shows only what they last said, so an event
// left out leaves a menu item greyed beside an enabled button (or the reverse).
TEST_F(PanelTest, ButtonEventsFollowEveryChangeOfTheButtons)
{
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    MakeLibrary();
    OpenPanel(false, false); // the photo panel before a template is loaded
    // These are ints starting at -1, so "never told" differs from both off and on. The first step
    // leaves Set disabled as it was before, yet saidSet must become 0, so sending events only when
    // a state changes would fail.
    int saidSet = -1, saidEdit = -1; // as the menu bar last heard
    frame->OnSetButtonEnabled = [&](bool on) { saidSet = on; };
    frame->OnEditPanelVisible = [&](bool on) { saidEdit = on; };
    // The steps run in order on one panel and each starts from the state the last one left, so
    // moving or removing one changes what the later ones should show.
    const struct Step {
        const char* name;
        std::function<void()> act;
        bool setEnabled; // what the panel shows after the step
    } steps[] = {
        {"a photo selected", [&] { grid()->SetSelectedItem(1); }, false},
        // What the end of the wizard (or any template or project load) does.
        {"a template loaded", [&] { frame->SetButtonsEnabled(true); }, true},
        {"another selection", [&] { grid()->SetSelectedItem(0); }, true},
        {"removed: its neighbour is selected", [&] { frame->ClickRemove(); }, true},
        {"no selection", [&] { grid()->SetSelectedItem(-1); }, false},
        {"a selection again", [&] { grid()->SetSelectedItem(0); }, true},
        {"refreshed with a new picture",
         [&] {
             // The new picture makes the refresh find a changed folder. Rereading drops the
             // selection, which is why Set is expected to be off although the buttons are still
             // enabled.
             lib.addPicture("feature", "f4.png", 40);
             frame->RereadFolders();
         },
         false},
        {"a selection after the refresh", [&] { grid()->SetSelectedItem(1); }, true},
        {"buttons off with a selection", [&] { frame->SetButtonsEnabled(false); }, false},
        {"buttons on again", [&] { frame->SetButtonsEnabled(true); }, true},
        {"another category",
         [&] {
             // Setting the index from code does not emit activated, which Qt sends for a user's
             // choice, so the test emits it itself to make the panel switch.
             frame->ComboBox1->setCurrentIndex(1);
             emit frame->ComboBox1->activated(1);
         },
         false},
        {"a selection there", [&] { grid()->SetSelectedItem(1); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Work that a step has queued gets its turn here, before the buttons are compared with
        // what the handlers last heard.
        QApplication::processEvents();
        EXPECT_EQ(frame->SetButton->isEnabled(), step.setEnabled);
        EXPECT_EQ(saidSet, int(frame->SetButton->isEnabled()));
        EXPECT_EQ(saidEdit, int(!frame->EditPanel1->isHidden()));
    }
    // The removal step went through without a prompt; one that appeared would have been recorded
    // in this list.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(PanelTest, ModeLayout)
{
    MakeLibrary();
    OpenPanel(true, true);
    EXPECT_TRUE(frame->Button9->isHidden());
    EXPECT_TRUE(frame->WebCam->isHidden());
    // Set spans x 15 to 90 and Add starts at 98, which leaves a gap of 8 pixels between two
    // buttons of equal size.
    EXPECT_EQ(frame->SetButton->geometry(), QRect(15, 10, 75, 42));
    EXPECT_EQ(frame->AddButton->geometry(), QRect(98, 10, 75, 42));
    EXPECT_EQ(frame->SetButton->toolTip(), "Set Template to Editor");
    EXPECT_EQ(frame->Button2->toolTip(), "Edit Mask");

    // Photo mode swaps the buttons: Button2 goes, while Button9 and WebCam, both hidden for
    // templates, appear.
    OpenPanel(false, true);
    EXPECT_TRUE(frame->Button2->isHidden());
    EXPECT_FALSE(frame->Button9->isHidden());
    EXPECT_EQ(frame->Button9->pos(), QPoint(1, 1));
    EXPECT_EQ(frame->Button9->toolTip(), "Add to Tempate");
    EXPECT_EQ(frame->SetButton->toolTip(), "Set Face In Template Hole");
    EXPECT_FALSE(frame->WebCam->isHidden());
}

TEST_F(PanelTest, CommandsFireTheirEventsWithTheSelectedPath)
{
    struct Case {
        bool templateMode;
        std::function<void(TImageFrame&)> act;
        QString expected; // prefix of the event, empty for none
    };
    // A double click in the photo grid is expected to raise the same "use:" event as the template
    // command, not the "face:" event of the Set command.
    const Case cases[] = {
        {true, [](TImageFrame& f) { f.ClickUseTemplate(); }, "use:"},
        {false, [](TImageFrame& f) { f.ClickSetFace(); }, "face:"},
        {false, [](TImageFrame& f) { f.ClickAddToTemplate(); }, "add:"},
        {false, [](TImageFrame& f) { emit f.ImageGroup->DoubleClicked(); }, "use:"},
    };
    for (const Case& c : cases) {
        MakeLibrary();
        OpenPanel(c.templateMode, true);
        // Nothing selected: no event.
        events.clear();
        // The first call runs without a selection and must stay silent; the second, after item 2
        // is selected, must report that item's path.
        c.act(*frame);
        EXPECT_FALSE(events.join(',').contains(c.expected));
        grid()->SetSelectedItem(2);
        // The menu's commands work whatever the buttons' state.
        frame->SetButton->setEnabled(false);
        frame->Button9->setEnabled(false);
        events.clear();
        c.act(*frame);
        // Other events may stand in the list, so those with the expected prefix are picked out.
        // Comparing with a list of one also proves that the command fired once, not twice.
        QStringList fired;
        for (const QString& e : events)
            if (e.startsWith(c.expected))
                fired << e;
        EXPECT_EQ(fired, QStringList{c.expected + feature[2]});
        frame.reset();
    }
}

TEST_F(PanelTest, SwitchingCategoriesClearsTheSelection)
{
    MakeLibrary();
    OpenPanel(true, true);
    grid()->SetSelectedItem(0);
    // Without this check the test could pass with nothing to clear, since Set is also disabled
    // when no picture was ever selected.
    ASSERT_TRUE(frame->SetButton->isEnabled());
    events.clear();
    frame->ComboBox1->setCurrentIndex(1);
    emit frame->ComboBox1->activated(1);
    EXPECT_EQ(GridPaths(grid()), animals);
    EXPECT_EQ(frame->SelectedIndex(), -1);
    EXPECT_FALSE(frame->SetButton->isEnabled());
    EXPECT_TRUE(frame->EditPanel1->isHidden());
    // Only the last two events count, because they are what a listener is left with; anything sent
    // earlier during the switch is ignored.
    EXPECT_EQ(events.mid(events.size() - 2), (QStringList{"set:0", "edit:0"}));
}

TEST_F(PanelTest, ScrollBarShownOnlyWhenThumbsDoNotFit)
{
    // 3 thumbnails need 3 x 85 + 5 = 260 pixels.
    struct Case {
        int client;
        bool shown;
    };
    // The edge lies one pixel below the full height: at 259 a single missing pixel is tolerated
    // and no bar shows, while at 258 two are missing and it does.
    const Case cases[] = {{400, false}, {260, false}, {259, false}, {258, true}, {100, true}};
    for (const bool templateMode : {true, false}) {
        for (const Case& c : cases) {
            MakeLibrary();
            // The panel uses 51 + 59 = 110 pixels of its height outside the grid's client area, so
            // a client of 100 needs a panel 210 high. The assertion below confirms the sum before
            // the bar is judged.
            OpenPanel(templateMode, true, 51 + 59 + c.client);
            ASSERT_EQ(grid()->ClientHeight(), c.client);
            EXPECT_EQ(!frame->ScrollBar2->isHidden(), c.shown) << c.client;
            if (c.shown) {
                EXPECT_EQ(frame->ScrollBar2->pageStep(), c.client);
                // The range is the content height less what is visible: a client of 258 leaves 2
                // pixels to scroll, and one of 100 leaves 160.
                EXPECT_EQ(frame->ScrollBar2->maximum(), 260 - c.client);
                // Photos: the bar on the grid's left; templates: on its right.
                EXPECT_EQ(frame->ScrollBar2->x() < grid()->x(), !templateMode);
            }
            frame.reset();
        }
    }
}

TEST_F(PanelTest, ScrollBarStepsOneRowForSmallAndLargeSteps)
{
    // Twelve rows need 12 x 85 + 5 = 1025 pixels, enough to overflow the panel and leave room for
    // the three downward steps below.
    for (int i = 0; i < 12; ++i)
        lib.addPicture("feature", QString("p%1.png").arg(i), i);
    OpenPanel(true, true);
    ASSERT_FALSE(frame->ScrollBar2->isHidden());
    // Although pageStep holds the client height, a page action must move just one row of 85
    // pixels, the same as a single step. From 0 the values run 85, 170, 255 and then back to 170
    // and 85.
    const struct {
        QAbstractSlider::SliderAction action;
        int value;
    } steps[] = {{QAbstractSlider::SliderPageStepAdd, 85}, {QAbstractSlider::SliderSingleStepAdd, 170},
                 {QAbstractSlider::SliderPageStepAdd, 255}, {QAbstractSlider::SliderPageStepSub, 170},
                 {QAbstractSlider::SliderSingleStepSub, 85}};
    for (const auto& s : steps) {
        frame->ScrollBar2->triggerAction(s.action);
        EXPECT_EQ(frame->ScrollBar2->value(), s.value) << int(s.action);
        // The grid's offset must equal the bar's value after each action, which shows that the bar
        // really moves the thumbnails.
        EXPECT_EQ(grid()->ScrollOffsetY(), s.value);
    }
}

TEST_F(PanelTest, TheGridTakesNoKeys)
{
    MakeLibrary();
    OpenPanel(true, true);
    // Choosing a category gives the grid the focus, but keys move nothing.
    frame->ComboBox1->setCurrentIndex(0);
    emit frame->ComboBox1->activated(0);
    // The middle one of three items is selected, so a move in either direction would show: Up or
    // Home would give 0, Down or End 2.
    grid()->SetSelectedItem(1);
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_F}) {
        // The F key carries the text "f" because item views search by typed letters, and that
        // search would change the selection just as an arrow key does. An event left unaccepted is
        // one the grid did not use.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_F ? "f" : "");
        QCoreApplication::sendEvent(grid(), &press);
        EXPECT_FALSE(press.isAccepted()) << key;
        EXPECT_EQ(grid()->SelectedItem(), 1) << key;
    }
}

TEST_F(PanelTest, EditPanelFollowsItsThumbnailWhileScrolling)
{
    MakeLibrary();
    // A client height of 120 against 260 pixels of content gives the bar a range of 0 to 140, so
    // both offsets used below can be reached.
    OpenPanel(true, true, 51 + 59 + 120);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    grid()->SetSelectedItem(1);
    ASSERT_FALSE(frame->EditPanel1->isHidden());
    // Cell 1 starts at 5 + 85 = 90. Scrolling by 60 then has to carry the panel up to 90 - 60 =
    // 30.
    EXPECT_EQ(frame->EditPanel1->y(), 90);

    frame->ScrollBar2->setValue(60);
    EXPECT_EQ(grid()->ScrollOffsetY(), 60);
    EXPECT_EQ(frame->EditPanel1->y(), 30);
    EXPECT_FALSE(frame->EditPanel1->isHidden());

    // Item 0's thumb (80 x 60 from y 15) has left the view at offset 140.
    frame->ScrollBar2->setValue(0);
    grid()->SetSelectedItem(0);
    // The thumb of item 0 ends at y 75, so at offset 140 its lower edge lies at -65, above the
    // view. The edit panel hides even though the item stays selected.
    frame->ScrollBar2->setValue(140);
    EXPECT_TRUE(frame->EditPanel1->isHidden());
}

TEST_F(PanelTest, ItemAtIsStrictlyInsideTheCentredThumb)
{
    MakeLibrary();
    OpenPanel(true, true);
    // The hit area follows the size of the thumb, so the real thumbs must have replaced the
    // loading picture before any point is tested.
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    // 40 x 30 pictures are stored as 80 x 60 thumbs: cell 0 at (5, 5), thumb from y 15 to 75.
    ASSERT_EQ(grid()->Model()->ThumbAt(0).size(), QSize(80, 60));
    // The thumb's outline does not count as inside: x 5 and 85 miss while 6 and 84 hit, and y 15
    // and 75 miss while 16 and 74 hit. Item 1's thumb starts 85 pixels lower, at y 100, so 101
    // hits it.
    const struct {
        int x, y, item;
    } cases[] = {
        {6, 16, 0}, {5, 16, -1}, {84, 16, 0}, {85, 16, -1}, {45, 15, -1}, {45, 74, 0}, {45, 75, -1},
        {45, 101, 1}, {45, 200, 2}, {45, 300, -1}, {120, 40, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid()->ItemAt(c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST_F(PanelTest, SetButtonFlashes)
{
    struct Case {
        bool templateMode;
        int category;
        bool flashes;
    };
    // Templates flash in both categories. Photos flash in category 0 but not in category 1, where
    // the timer must not even start.
    const Case cases[] = {{true, 0, true}, {true, 1, true}, {false, 0, true}, {false, 1, false}};
    for (const Case& c : cases) {
        MakeLibrary();
        OpenPanel(c.templateMode, true);
        frame->ComboBox1->setCurrentIndex(c.category);
        emit frame->ComboBox1->activated(c.category);
        // A one millisecond interval keeps the run short. The expected strengths are counted in
        // ticks, not in time, so the speed does not alter them.
        frame->Timer2->setInterval(1);
        QList<int> blends;
        // Slots run in the order they were connected, so this one reads the strength after any
        // slot the panel connected earlier has handled the same tick.
        QObject::connect(frame->Timer2, &QTimer::timeout, frame.get(), [&] {
            auto* effect = qobject_cast<QGraphicsColorizeEffect*>(frame->SetButton->graphicsEffect());
            blends << qRound(effect->strength() * 100);
        });
        // Two runs show that the flash can start again. The round number doubles as the item
        // index, so the second round selects a different picture and counts as a new selection.
        for (int round = 0; round < 2; ++round) {
            grid()->SetSelectedItem(round);
            EXPECT_EQ(frame->Timer2->isActive(), c.flashes);
            // The limit of 200 waits ends the loop if the timer never stops, so the test fails on
            // its values instead of hanging.
            for (int i = 0; i < 200 && frame->Timer2->isActive(); ++i)
                QTest::qWait(2);
        }
        // The strength grows by 30 a tick and wraps past 100, so 90 is followed by 20 and 80 by
        // 10, where a run ends. The first run has seven values; the second has eight because it
        // begins with a 0.
        if (c.flashes)
            EXPECT_EQ(blends, (QList<int>{30, 60, 90, 20, 50, 80, 10, 0, 30, 60, 90, 20, 50, 80, 10}));
        else
            EXPECT_TRUE(blends.isEmpty());
        frame.reset();
    }
}

TEST_F(PanelTest, AddAndRemoveThumbsRewriteEverySideFile)
{
    MakeLibrary();
    libtest::WriteSideFile(feature[0]);
    libtest::WriteSideFile(animals[1]);
    libtest::WriteDamagedSideFile(feature[1]);
    // cat.png and cat.bmp share cat.grvt, whose record names cat.jpg, which
    // is gone: it belongs to neither.
    const QString catPng = lib.addPicture("Animals", "cat.png");
    const QString catBmp = lib.addPicture("Animals", "cat.bmp");
    libtest::WriteSideFileNaming(lib.folder("Animals") + "/cat.grvt", "C:\\Old\\cat.jpg");
    // dog.png stands alone beside a side file naming a dog.jpg that is gone:
    // the side file is its own.
    const QString dogPng = lib.addPicture("Animals", "dog.png");
    libtest::WriteSideFileNaming(lib.folder("Animals") + "/dog.grvt", "dog.jpg");
    OpenPanel(true, true);
    // The size is taken while the side file has no thumb yet, so that it can show at the end that
    // removing the thumb restores the same length.
    const qint64 plain = QFileInfo(SideFilePath(feature[0])).size();

    // A side file whose picture does not read.
    libtest::WriteSideFile(animals[0]);
    {
        // The picture is overwritten after its side file was written, so the side file itself
        // still loads and the failure has to come from decoding the picture.
        QFile broken(animals[0]);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a picture");
    }
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);

    // Nothing is shown on the way; each failure is listed once.
    const QStringList failed = frame->AddThumbs();
    // A notice that was posted rather than shown directly would appear now, before the check that
    // nothing was shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.shown.isEmpty());
    ASSERT_EQ(failed.size(), 3) << failed.join(" | ").toStdString();
    // The failures are joined into one text so that the checks do not depend on the order in which
    // the folders were visited.
    const QString all = failed.join('\n');
    EXPECT_TRUE(all.contains(SideFilePath(feature[1]) + ": the side file cannot be read."));
    EXPECT_TRUE(all.contains(SideFilePath(animals[0]) + ": its picture " + animals[0] + " cannot be read."));
    // The picture that failed is named, not the healthy one listed beside it.
    const QString gone = lib.folder("Animals") + "/cat.jpg";
    // The record holds a Windows path, yet the message names cat.jpg in the library folder: just
    // the file name is kept and looked for beside the side file.
    EXPECT_TRUE(all.contains(SideFilePath(catPng) + ": its picture " + gone + " does not exist.")) << all.toStdString();
    EXPECT_FALSE(all.contains(catPng));
    EXPECT_FALSE(all.contains(catBmp));
    for (const QString& p : {feature[0], animals[1], dogPng}) {
        TFileGRVT grvt;
        ASSERT_TRUE(grvt.LoadFromFile(SideFilePath(p)));
        EXPECT_TRUE(grvt.HasThumb) << p.toStdString();
    }
    EXPECT_EQ(QFileInfo(SideFilePath(feature[1])).size(), 100); // the damaged one is skipped

    // Of the three side files that failed before, two no longer count as failures. Their pictures
    // are unreadable or gone, but taking a thumb out does not depend on the picture.
    EXPECT_EQ(frame->RemoveThumbs().size(), 1); // the damaged side file
    EXPECT_EQ(QFileInfo(SideFilePath(feature[0])).size(), plain);
    TFileGRVT grvt;
    ASSERT_TRUE(grvt.LoadFromFile(SideFilePath(animals[1])));
    EXPECT_FALSE(grvt.HasThumb);
}

namespace {

// While alive, this thread's file access is checked as an ordinary user's:
// root reads every folder whatever its mode. Threads started meanwhile keep
// that user for their lifetime.
class OrdinaryFileUser {
public:
    // setfsuid changes the identity used for file checks and leaves the effective user as root, so
    // the destructor's test still holds and it can switch back. For anyone but root neither
    // function does anything.
    OrdinaryFileUser()
    {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    // The identity belongs to the calling thread, so the object must be destroyed on the thread
    // that created it.
    ~OrdinaryFileUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
};

} // namespace

TEST_F(PanelTest, ACategoryThatCannotBeReadSaysSoInsteadOfAnEmptyCount)
{
    // Under /dev/shm every folder above the library can be entered by anyone.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        GTEST_SKIP() << "no /dev/shm";
    libtest::Library shared(QStringLiteral("/dev/shm/grinvale-test-XXXXXX"));
    const QString cat = shared.addPicture("Cats", "c.png");
    shared.addPicture("Dogs", "d1.png");
    shared.addPicture("Dogs", "d2.png");
    shared.addCategory("Empty");
    shared.addCategory("Trash");
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(shared.root(), open));
    // With execute permission alone the folder can be entered but not listed, so the panel knows
    // that it exists and still cannot count its pictures.
    ASSERT_TRUE(QFile::setPermissions(shared.folder("Dogs"), QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    {
        // The block limits the ordinary user to the opening of the panel, which is when the
        // folders are read and counted.
        OrdinaryFileUser user;
        frame = std::make_unique<TImageFrame>();
        frame->OpenRoot(shared.root());
        frame->SetTemplateMode(true);
    }
    // The folder can be read again from here on, so an "(unreadable)" seen below is what the panel
    // kept from opening, not the result of a new read.
    QFile::setPermissions(shared.folder("Dogs"), open);

    QStringList texts = libtest::ComboItems(frame->ComboBox1);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Cats (1)", "Dogs (unreadable)", "Empty (0)", "Trash (0)"}));
    const int dogs = frame->ComboBox1->findText("Dogs (unreadable)");
    // The name must come out clean when the brackets hold a word instead of a number.
    EXPECT_EQ(frame->CategoryName(dogs), "Dogs");
    EXPECT_EQ(frame->ComboBox1->itemData(dogs, Qt::ToolTipRole).toString(),
              "The folder " + shared.folder("Dogs") + " cannot be read (Permission denied).");
    EXPECT_TRUE(frame->ComboBox1->itemData(frame->ComboBox1->findText("Empty (0)"), Qt::ToolTipRole).isNull());
    {
        // The template chooser lists the categories as the panel shows them.
        TSelectTemplateForm chooser(nullptr, frame.get(), nullptr);
        const int i = chooser.ComboBox1->findText("Dogs (unreadable)");
        ASSERT_GE(i, 1);
        EXPECT_EQ(chooser.ComboBox1->itemData(i, Qt::ToolTipRole), frame->ComboBox1->itemData(dogs, Qt::ToolTipRole));
    }
    EXPECT_EQ(frame->FilesManager().Files, QStringList{cat});
    // A picture moved in changes no count that was never known.
    EXPECT_FALSE(frame->MoveToCategory(cat, dogs).isEmpty());
    EXPECT_EQ(frame->ComboBox1->itemText(dogs), "Dogs (unreadable)");
    // The label is found by its start because its count has changed: the only picture has moved
    // out, so "Cats (1)" has become "Cats (0)".
    EXPECT_EQ(frame->ComboBox1->itemText(frame->ComboBox1->findText("Cats", Qt::MatchStartsWith)), "Cats (0)");
    // The panel belongs to the fixture and would outlive the local library, so it is destroyed
    // first, while its folders still exist.
    frame.reset();
}
