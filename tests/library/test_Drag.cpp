// Dragging a thumbnail: arming and starting, the drag object, the drag
// picture, the category drop list and moving a picture into a category.

#include "PanelFixture.h"

#include "documents/Prompt.h"
#include "library/FilesManager.h"
#include "library/MyDragObject.h"

#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

using libtest::PanelTest;

namespace {

// Delivers the event with sendEvent, so the widget's handlers have finished when this returns and
// the test can check their effect on the next line. The position goes in twice, in w's own
// coordinates and mapped to the screen. button is the one that changed and buttons the set still
// held: a move passes NoButton with LeftButton, a release LeftButton with NoButton.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a drag enter to w; true when w accepted it.
bool DragEnter(QWidget* w, const QMimeData* mime)
{
    QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared before sending, so a true afterwards can only come from a handler that
    // took the drag.
    e.setAccepted(false);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// Drags over w (enter) and drops there; true when w took the drop.
bool Drop(QWidget* w, const QMimeData* mime)
{
    // Qt hands a drop to the widget that accepted the last drag enter, so without this enter the
    // drop would reach nobody.
    DragEnter(w, mime);
    QDropEvent e(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    e.setAccepted(false);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

void DragLeave(QWidget* w)
{
    // A leave event carries neither a position nor the dragged data. A handler that cares where
    // the drag went has to ask the cursor, which is why the tests call QCursor::setPos before
    // sending one.
    QDragLeaveEvent e;
    QCoreApplication::sendEvent(w, &e);
}

// The caller owns the object; the tests keep it in a unique_ptr that outlives each event it is
// sent with.
TMyDragObject* DragOf(const QString& path, bool isTemplate)
{
    auto* d = new TMyDragObject;
    d->FileName = path;
    d->IsTemplate = isTemplate;
    return d;
}

} // namespace

// Replaces the static TImageFrame::RunDrag, so a drag runs as a plain function call instead of
// entering the platform's blocking drag loop. The replacement copies what the drag carried into
// the members below, and the tests read them once the mouse move has returned. Tests that need
// other behaviour during the drag put their own function into the same hook after SetUp.
class DragTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        savedRun = TImageFrame::RunDrag;
        TImageFrame::RunDrag = [this](QDrag* drag) -> QObject* {
            ++drags;
            // Taken while the drag runs, because the panel is expected to report false again by
            // the time MoveHeld returns.
            draggingInside = frame->IsDragging();
            auto* object = qobject_cast<TMyDragObject*>(drag->mimeData());
            dragged = object ? object->FileName : QString();
            draggedTemplate = object && object->IsTemplate;
            pixmap = drag->pixmap().toImage();
            hotSpot = drag->hotSpot();
            // A null dropOn leaves the drag without a target, which is how a cancelled drag looks
            // to the panel. Otherwise the drop is delivered before the hook returns, in the order
            // a real drag would have it.
            if (dropOn)
                Drop(dropOn, drag->mimeData());
            return dropOn;
        };
    }
    void TearDown() override
    {
        // The replacement captures this, and the hook is static, so it has to be put back before
        // the test object goes. Otherwise a later panel would call into a destroyed test.
        TImageFrame::RunDrag = savedRun;
        PanelTest::TearDown();
    }

    QWidget* view() const { return grid()->viewport(); }

    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        leftDown = b == Qt::LeftButton;
        SendMouse(view(), QEvent::MouseButtonPress, p, b, b);
    }
    // Reports the left button as held whatever was pressed or released before. That lets a test
    // send the move that follows a lost release and see whether the panel relies on its own record
    // of the press.
    void MoveHeld(QPoint p) { SendMouse(view(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }

    std::function<QObject*(QDrag*)> savedRun;
    int drags = 0;
    bool draggingInside = false;
    QString dragged;
    bool draggedTemplate = false;
    QImage pixmap;
    QPoint hotSpot;
    QWidget* dropOn = nullptr;
};

// The distance has to exceed three pixels. From x 30, a move to 33 is 3 pixels and starts nothing,
// while 34 is 4 and starts one drag. Upwards it is the same: 40 to 37 is 3, 40 to 36 is 4. With
// the buttons disabled even 10 pixels on both axes start none.
TEST_F(DragTest, ADragStartsAfterMoreThanThreePixels)
{
    struct Case {
        bool buttonsEnabled;
        QPoint from, to;
        int drags;
    };
    const Case cases[] = {
        {true, {30, 40}, {33, 40}, 0}, {true, {30, 40}, {34, 40}, 1}, {true, {30, 40}, {30, 37}, 0},
        {true, {30, 40}, {30, 36}, 1}, {false, {30, 40}, {40, 50}, 0}, // photos before a template
        {true, {2, 40}, {20, 60}, 0},                                   // press beside the thumb
    };
    MakeLibrary();
    for (const Case& c : cases) {
        OpenPanel(false, c.buttonsEnabled);
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        drags = 0;
        Press(c.from);
        MoveHeld(c.to);
        EXPECT_EQ(drags, c.drags) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
        // A press on a thumb selects it in every case.
        EXPECT_EQ(grid()->SelectedItem(), c.from.x() > 5 ? 0 : -1);
        // Each case gets a new panel, so no selection or armed press is carried over from the case
        // before.
        frame.reset();
    }
}

TEST_F(DragTest, TheDragCarriesThePictureAndItsGrabPoint)
{
    MakeLibrary();
    for (const bool templateMode : {true, false}) {
        OpenPanel(templateMode, true);
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        // Item 1: cell at (5, 90), its 80 x 60 thumb from y 100.
        Press(QPoint(25, 110));
        MoveHeld(QPoint(35, 120));
        ASSERT_EQ(drags, 1);
        EXPECT_TRUE(draggingInside);
        EXPECT_FALSE(frame->IsDragging());
        EXPECT_EQ(dragged, feature[1]);
        EXPECT_EQ(draggedTemplate, templateMode);
        EXPECT_EQ(pixmap.size(), QSize(80, 60));
        // The hot spot is the press position measured from the thumb's corner. The thumb of item 1
        // starts at (5, 100) and the press is at (25, 110), which gives (20, 10). It comes from
        // the press and not from the move to (35, 120), so the picture stays under the cursor
        // where it was grabbed.
        EXPECT_EQ(hotSpot, QPoint(20, 10));
        // The drag picture is half transparent; the tolerance of 1 allows for rounding when the
        // alpha is applied.
        EXPECT_NEAR(pixmap.pixelColor(40, 30).alpha(), 128, 1);
        drags = 0;
        frame.reset();
    }
}

TEST_F(DragTest, APressStartsOneDragAtMostAndOnlyWhileItIsHeld)
{
    // What happens between the press and the last move. All but Nothing and ADrag should disarm
    // the press, so that the last move starts no drag.
    enum class Between { Nothing, ModalNotice, ReleaseElsewhere, LeaveGrid, ADrag };
    const struct {
        const char* name;
        Between between;
        int drags;
    } cases[] = {
        {"held and moved", Between::Nothing, 1},
        {"a modal notice closed with Escape, then a press elsewhere", Between::ModalNotice, 0},
        {"released over another widget", Between::ReleaseElsewhere, 0},
        {"the mouse left the grid", Between::LeaveGrid, 0},
        {"a drag already ran from the press", Between::ADrag, 1},
    };
    MakeLibrary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel(true, true);
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        auto* elsewhere = new QWidget(frame.get());
        elsewhere->setGeometry(0, 0, 20, 20);
        elsewhere->show();
        drags = 0;
        Press(QPoint(25, 25));
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::ModalNotice: {
            QMessageBox notice(QMessageBox::Question, "Note", "Please Set a Template first.", QMessageBox::Ok,
                               frame.get());
            // exec blocks, so the Escape key has to come from a timer that fires inside the
            // notice's own event loop.
            QTimer::singleShot(0, &notice, [&notice] {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&notice, &escape);
            });
            notice.exec();
            // The click that opens a menu: its release goes to the menu.
            SendMouse(elsewhere, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
            break;
        }
        case Between::ReleaseElsewhere:
            SendMouse(elsewhere, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
            break;
        case Between::LeaveGrid: {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(grid(), &leave);
            break;
        }
        case Between::ADrag:
            // Moves 10 pixels on both axes and so runs the one drag allowed. The move after the
            // switch is a further 10 pixels with the button still reported down, and drags has to
            // stay at 1.
            MoveHeld(QPoint(35, 35));
            break;
        }
        // A move that says the left button is down, as one after a lost
        // release does.
        MoveHeld(QPoint(45, 45));
        EXPECT_EQ(drags, c.drags);
        frame.reset();
    }
}

TEST_F(DragTest, ADragFreedBeforeItReturnsEndsCleanly)
{
    // A running drag belongs to the platform, which may free it (and the
    // object it carries) before the drag returns, for instance while a
    // dialog opened by the drop runs its own event loop.
    enum class Freed { Never, AtOnce, InANestedLoop };
    const struct {
        const char* name;
        Freed freed;
    } cases[] = {{"kept", Freed::Never}, {"freed at once", Freed::AtOnce}, {"freed in a nested loop", Freed::InANestedLoop}};
    MakeLibrary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel(true, true);
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        // A QPointer turns null when its object is destroyed, so the test can ask later whether
        // the drag still exists without touching freed memory.
        QPointer<QDrag> ran;
        bool objectKnewItsDrag = false, listOpen = false;
        TImageFrame::RunDrag = [&](QDrag* drag) -> QObject* {
            ran = drag;
            auto* object = qobject_cast<TMyDragObject*>(drag->mimeData());
            objectKnewItsDrag = object && object->Drag() == drag;
            DragEnter(frame->ComboBox1, drag->mimeData());
            listOpen = !frame->LabelPanel->isHidden();
            if (c.freed == Freed::AtOnce) {
                // Deleting a QDrag also deletes its mime data, so from here on neither the drag
                // nor the object it carried may be used by the panel.
                delete drag;
            } else if (c.freed == Freed::InANestedLoop) {
                drag->deleteLater();
                QEventLoop loop;
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
                loop.exec();
            }
            return nullptr;
        };
        Press(QPoint(25, 25));
        MoveHeld(QPoint(35, 35));
        EXPECT_TRUE(objectKnewItsDrag);
        EXPECT_TRUE(listOpen);
        // The end of the drag ran all the same, and nothing freed the drag
        // that its owner still holds.
        EXPECT_TRUE(frame->LabelPanel->isHidden());
        EXPECT_FALSE(frame->IsDragging());
        // Delivers deletions that are still waiting, so the next check sees the final state. In
        // the kept case it also shows that the panel has not scheduled a deletion of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!ran.isNull(), c.freed == Freed::Never);
        // The panel drags again.
        TImageFrame::RunDrag = [&](QDrag*) -> QObject* { ++drags; return nullptr; };
        drags = 0;
        Press(QPoint(25, 25));
        MoveHeld(QPoint(35, 35));
        EXPECT_EQ(drags, 1);
        frame.reset();
    }
}

TEST_F(DragTest, OnlyOurOwnDragsOfTheSameKindOpenTheDropList)
{
    MakeLibrary();
    // Has the right MIME type but is not a TMyDragObject. The panel has to refuse it, so the
    // format name alone does not make a drag ours.
    QMimeData foreign;
    foreign.setData(TMyDragObject::MimeType, "x");
    QMimeData text;
    text.setText("hello");
    std::unique_ptr<TMyDragObject> templ(DragOf(feature[0], true)), photo(DragOf(feature[0], false));
    const struct {
        bool templatePanel;
        const QMimeData* mime;
        bool accepted;
    } cases[] = {
        {true, templ.get(), true}, {true, photo.get(), false}, {false, photo.get(), true},
        {false, templ.get(), false}, {true, &foreign, false}, {true, &text, false},
    };
    for (const auto& c : cases) {
        OpenPanel(c.templatePanel, true);
        EXPECT_EQ(DragEnter(frame->ComboBox1, c.mime), c.accepted);
        EXPECT_EQ(!frame->LabelPanel->isHidden(), c.accepted);
        frame.reset();
    }
}

TEST_F(DragTest, TheDropListSitsUnderTheComboWithTheCurrentCategoryInBold)
{
    MakeLibrary();
    OpenPanel(true, true);
    std::unique_ptr<TMyDragObject> d(DragOf(feature[0], true));
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d.get()));
    const QList<QLabel*>& labels = frame->DropLabels();
    ASSERT_EQ(labels.size(), 3);
    const QPoint combo = frame->ComboBox1->mapTo(frame.get(), QPoint(0, 0));
    // The list is as wide as the combo and starts right below it. Its height is three rows of 21
    // plus 2 above and 2 below, 67 in all, so the labels start at 2, 23 and 44.
    EXPECT_EQ(frame->LabelPanel->geometry(),
              QRect(combo.x(), combo.y() + frame->ComboBox1->height(), frame->ComboBox1->width(), 3 * 21 + 4));
    for (int j = 0; j < labels.size(); ++j) {
        EXPECT_EQ(labels[j]->text(), frame->ComboBox1->itemText(j));
        EXPECT_EQ(labels[j]->geometry(), QRect(2, j * 21 + 2, 109, 21));
        EXPECT_EQ(labels[j]->font().bold(), j == 0);
    }

    // Hover colours on the other categories only.
    const struct {
        int label;
        QEvent::Type type;
        QColor text, back;
    } hovers[] = {
        {1, QEvent::Enter, Qt::white, QColor(0, 125, 215)},
        {1, QEvent::Leave, Qt::black, Qt::white},
        {2, QEvent::DragEnter, Qt::white, QColor(0, 125, 215)},
        {0, QEvent::Enter, Qt::black, Qt::white},
    };
    // The order matters: the second row leaves the label that the first one highlighted and checks
    // that its colours go back.
    for (const auto& h : hovers) {
        QLabel* label = labels[h.label];
        if (h.type == QEvent::DragEnter) {
            DragEnter(label, d.get());
        } else {
            QEvent e(h.type);
            QCoreApplication::sendEvent(label, &e);
        }
        EXPECT_EQ(label->palette().color(QPalette::WindowText), h.text) << h.label;
        EXPECT_EQ(label->palette().color(QPalette::Window), h.back) << h.label;
    }

    // Leaving the combo for elsewhere closes the list; a drop on the combo too.
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d.get()));
    // The cursor is put over the list before the leave is sent, as on the way from the combo to a
    // label. The later leave has the cursor at (100, 600) in the frame, outside the list, and
    // closes it.
    QCursor::setPos(frame->LabelPanel->mapToGlobal(QPoint(10, 10)));
    DragLeave(frame->ComboBox1);
    EXPECT_FALSE(frame->LabelPanel->isHidden()); // over the list it stays open
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d.get()));
    QCursor::setPos(frame->mapToGlobal(QPoint(100, 600)));
    DragLeave(frame->ComboBox1);
    EXPECT_TRUE(frame->LabelPanel->isHidden());
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d.get()));
    // The combo takes the drop, but no category was chosen, so the list closes and the picture
    // stays where it is.
    EXPECT_TRUE(Drop(frame->ComboBox1, d.get()));
    EXPECT_TRUE(frame->LabelPanel->isHidden());
    EXPECT_TRUE(QFileInfo::exists(feature[0]));
}

TEST_F(DragTest, TheDropListNeverOutlivesTheDrag)
{
    MakeLibrary();
    const struct {
        const char* name;
        bool dropOnGrid;     // else the drag is cancelled (Escape): no target
        bool leaveViaLabel;  // the drag leaves a label straight out of the list
    } cases[] = {{"cancelled", false, false}, {"dropped on the grid", true, false},
                 {"out through a label", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel(true, true);
        // Both flags start with the value that fails, so a hook that never ran cannot pass the
        // checks after the drag.
        bool openDuringDrag = false, openAfterLabel = true;
        TImageFrame::RunDrag = [&](QDrag* drag) -> QObject* {
            DragEnter(frame->ComboBox1, drag->mimeData());
            QCursor::setPos(frame->LabelPanel->mapToGlobal(QPoint(10, 10)));
            DragLeave(frame->ComboBox1);
            openDuringDrag = !frame->LabelPanel->isHidden();
            if (c.leaveViaLabel) {
                QLabel* label = frame->DropLabels()[1];
                DragEnter(label, drag->mimeData());
                QCursor::setPos(frame->mapToGlobal(QPoint(100, 600)));
                DragLeave(label);
                openAfterLabel = !frame->LabelPanel->isHidden();
            }
            if (c.dropOnGrid)
                Drop(view(), drag->mimeData());
            return c.dropOnGrid ? view() : nullptr;
        };
        Press(QPoint(25, 25));
        MoveHeld(QPoint(35, 35));
        EXPECT_TRUE(openDuringDrag);
        if (c.leaveViaLabel) {
            EXPECT_FALSE(openAfterLabel);
        }
        EXPECT_TRUE(frame->LabelPanel->isHidden());
        EXPECT_TRUE(QFileInfo::exists(feature[0]));
        frame.reset();
    }
}

TEST_F(DragTest, DroppingOnACategoryMovesThePictureWithItsSideFile)
{
    MakeLibrary();
    libtest::WriteSideFile(feature[1]);
    libtest::SetFileSecond(SideFilePath(feature[1]), 20);
    lib.addPicture("Animals", "f2.png", 1);              // a picture of that name is there
    libtest::WritePicture(lib.folder("Animals") + "/f2 copy of 1.png"); // and its first copy name
    libtest::WriteSideFile(lib.folder("Animals") + "/f2 copy of 2.png"); // a side file alone takes a name too
    OpenPanel(true, true);
    // Two pictures from MakeLibrary plus f2.png and f2 copy of 1.png make four. The side file
    // without a picture is not counted.
    ASSERT_EQ(frame->ComboBox1->itemText(1), "Animals (4)");
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));

    // Drag item 1 and drop it on the Animals label.
    std::unique_ptr<TMyDragObject> d(DragOf(feature[1], true));
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d.get()));
    // The labels are read after the enter on the combo has opened the list. dropOn then makes the
    // replaced RunDrag drop on the Animals label during the drag.
    dropOn = frame->DropLabels()[1];
    Press(QPoint(25, 110));
    MoveHeld(QPoint(35, 120));
    ASSERT_EQ(drags, 1);

    // f2 is taken, copy 1 is taken by a picture and copy 2 by a side file, so 3 is the first free
    // number.
    const QString target = lib.folder("Animals") + "/f2 copy of 3.png";
    EXPECT_FALSE(QFileInfo::exists(feature[1]));
    EXPECT_FALSE(QFileInfo::exists(SideFilePath(feature[1])));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(SideFilePath(target)));
    EXPECT_EQ(frame->ComboBox1->itemText(0), "feature (2)");
    EXPECT_EQ(frame->ComboBox1->itemText(1), "Animals (5)");
    EXPECT_EQ(grid()->Count(), 2);
    EXPECT_EQ(grid()->Model()->RowOfPath(feature[1]), -1);
    // Listed by its kept date (its side file's second 20) among the others.
    QStringList listed;
    frame->FilesManager().GetCategoryFiles(listed, 1);
    // Newest first: copy 1 was written just now, the moved picture keeps second 20, and f2.png
    // with second 1 comes last. Had the move given the side file a new date, the target would not
    // be in second place.
    EXPECT_EQ(listed, (QStringList{lib.folder("Animals") + "/f2 copy of 1.png", target, animals[0], animals[1],
                                   lib.folder("Animals") + "/f2.png"}));
    EXPECT_TRUE(frame->LabelPanel->isHidden());

    // The current category's own label moves nothing.
    std::unique_ptr<TMyDragObject> d0(DragOf(feature[0], true));
    ASSERT_TRUE(DragEnter(frame->ComboBox1, d0.get()));
    EXPECT_TRUE(Drop(frame->DropLabels()[0], d0.get()));
    EXPECT_TRUE(frame->LabelPanel->isHidden());
    EXPECT_TRUE(QFileInfo::exists(feature[0]));
    EXPECT_EQ(frame->ComboBox1->itemText(0), "feature (2)");
}

TEST_F(DragTest, AFailedMoveIsReportedAndChangesNothing)
{
    MakeLibrary();
    OpenPanel(true, true);
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    const QString missing = lib.folder("feature") + "/gone.png";
    // An empty result is how MoveToCategory reports failure. The combo counts and the grid have to
    // stay at 3 and 2 pictures, since nothing moved.
    EXPECT_TRUE(frame->MoveToCategory(missing, 1).isEmpty());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("gone.png"));
    EXPECT_EQ(frame->ComboBox1->itemText(0), "feature (3)");
    EXPECT_EQ(frame->ComboBox1->itemText(1), "Animals (2)");
    EXPECT_EQ(grid()->Count(), 3);
}

TEST(MyDragObject, OnlyOurOwnObjectIsTaken)
{
    TMyDragObject ours;
    QMimeData other;
    // Same format as ours with an empty payload, and still refused: From goes by the object's
    // class. Null is allowed as input and gives null back.
    other.setData(TMyDragObject::MimeType, QByteArray());
    EXPECT_EQ(TMyDragObject::From(&ours), &ours);
    EXPECT_EQ(TMyDragObject::From(&other), nullptr);
    EXPECT_EQ(TMyDragObject::From(nullptr), nullptr);
    EXPECT_TRUE(ours.hasFormat(TMyDragObject::MimeType));
}
