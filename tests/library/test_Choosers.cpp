// The template and face choosers: their categories, counts and grids, the
// selection with its badge, the preview dialog's OK, Close and double click,
// and the library panel's own thumbs when a chooser borrowed its reader.

#include "PanelFixture.h"

#include "documents/Prompt.h"
#include "library/LibraryPictures.h"
#include "library/SelectTemplateFormUnit.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using libtest::ComboItems;
using libtest::GridPaths;
using libtest::Library;
using libtest::PanelTest;

class ChooserTest : public PanelTest {
protected:
    // A chooser in mode (1 templates, 0 faces) embedded in host, which is
    // resized when size is given, shown, and the chooser's list filled.
    std::unique_ptr<TSelectTemplateForm> EmbeddedChooser(QWidget& host, int mode, QSize size = QSize())
    {
        auto chooser = std::make_unique<TSelectTemplateForm>(nullptr, frame.get(), photos.get());
        if (size.isValid())
            host.resize(size);
        chooser->SetTemplateMode(mode);
        chooser->EmbedIn(&host);
        host.show();
        chooser->FillList();
        return chooser;
    }
    // Both panels on their own libraries: templates feature (3), Animals (2),
    // Trash (1); photos Zoo (2) and feature (1).
    void OpenBoth()
    {
        MakeLibrary();
        trashed = lib.addPicture("Trash", "t1.png", 1);
        OpenPanel(true, true);
        photoPics = {photoLib.addPicture("Zoo", "z1.png", 9), photoLib.addPicture("Zoo", "z2.png", 8)};
        face = photoLib.addPicture("feature", "face.png", 3);
        photos = std::make_unique<TImageFrame>();
        photos->OpenRoot(photoLib.root());
        photos->SetTemplateMode(false);
    }
    void TearDown() override
    {
        photos.reset();
        PanelTest::TearDown();
    }

    Library photoLib;
    QStringList photoPics;
    QString face, trashed;
    std::unique_ptr<TImageFrame> photos;
};

TEST_F(ChooserTest, CategoriesCountsAndWhatEachEntryLists)
{
    OpenBoth();
    TSelectTemplateForm chooser(nullptr, frame.get(), photos.get());
    chooser.SetTemplateMode(1);
    EXPECT_EQ(ComboItems(chooser.ComboBox1), QStringList({"All", "feature (3)", "Animals (2)", "Trash (1)"}));
    EXPECT_TRUE(chooser.sPanel4->isHidden());

    struct Case {
        int entry;
        QStringList paths;
        QString label;
    };
    const Case cases[] = {
        {0, feature + animals + QStringList{trashed}, "6 Templates"},
        {1, feature, "3 Templates"},
        {2, animals, "2 Templates"},
        {3, {trashed}, "1 Templates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        chooser.ComboBox1->setCurrentIndex(c.entry);
        emit chooser.ComboBox1->activated(c.entry); // refills at once
        EXPECT_EQ(GridPaths(chooser.ImageGroup), c.paths);
        EXPECT_EQ(chooser.sLabel2->text(), c.label);
        EXPECT_EQ(chooser.GetImageCount(), c.paths.size());
    }

    // Faces: the first photo category only ("feature" comes first).
    TSelectTemplateForm faces(nullptr, frame.get(), photos.get());
    faces.SetTemplateMode(0);
    EXPECT_TRUE(faces.sPanel2->isHidden());
    faces.FillList();
    EXPECT_EQ(GridPaths(faces.ImageGroup), QStringList({face}));
    EXPECT_EQ(faces.sLabel3->text(), "1 Faces");
}

TEST_F(ChooserTest, RefreshReadsTheFoldersAgainAndThePanelFollows)
{
    OpenBoth();
    TSelectTemplateForm chooser(nullptr, frame.get(), photos.get());
    chooser.SetTemplateMode(1);
    chooser.ComboBox1->setCurrentIndex(2);
    emit chooser.ComboBox1->activated(2); // Animals
    ASSERT_EQ(GridPaths(chooser.ImageGroup), animals);

    // Another program adds a template to Animals and takes one from feature,
    // which the panel shows.
    const QString added = lib.addPicture("Animals", "a3.png", 50);
    ASSERT_TRUE(QFile::remove(feature[2]));
    chooser.sBitBtn4->click();
    EXPECT_EQ(GridPaths(chooser.ImageGroup), QStringList({added}) + animals);
    EXPECT_EQ(chooser.sLabel2->text(), "3 Templates");
    EXPECT_EQ(ComboItems(chooser.ComboBox1), QStringList({"All", "feature (2)", "Animals (3)", "Trash (1)"}));
    EXPECT_EQ(ComboItems(frame->ComboBox1), QStringList({"feature (2)", "Animals (3)", "Trash (1)"}));
    EXPECT_EQ(frame->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(GridPaths(grid()), feature.mid(0, 2));

    // Faces: the first photo category, read again.
    TSelectTemplateForm faces(nullptr, frame.get(), photos.get());
    faces.SetTemplateMode(0);
    faces.FillList();
    const QString newFace = photoLib.addPicture("feature", "face2.png", 40);
    faces.sBitBtn5->click();
    EXPECT_EQ(GridPaths(faces.ImageGroup), QStringList({newFace, face}));
    EXPECT_EQ(faces.sLabel3->text(), "2 Faces");
    EXPECT_EQ(ComboItems(photos->ComboBox1).first(), "feature (2)");
}

TEST_F(ChooserTest, AnEmptyLibraryGivesZeroAndAnEmptyGrid)
{
    OpenPanel(true, true);
    for (int mode : {0, 1}) {
        TSelectTemplateForm chooser(nullptr, frame.get(), frame.get());
        chooser.SetTemplateMode(mode);
        chooser.FillList();
        EXPECT_EQ(chooser.GetImageCount(), 0);
        EXPECT_EQ((mode ? chooser.sLabel2 : chooser.sLabel3)->text(), mode ? "0 Templates" : "0 Faces");
    }
}

TEST_F(ChooserTest, ARefillClearsTheSelectionAndTheBadgeMarksTheSelectedCell)
{
    OpenBoth();
    QWidget host;
    const auto shown = EmbeddedChooser(host, 1, QSize(569, 569));
    TSelectTemplateForm& chooser = *shown;
    ASSERT_TRUE(libtest::WaitForThumbs(chooser.ImageGroup));
    EXPECT_GE(chooser.ImageGroup->Columns(), 6);
    EXPECT_FALSE(chooser.IsSelected());

    chooser.ImageGroup->SetSelectedItem(1);
    EXPECT_TRUE(chooser.IsSelected());
    EXPECT_EQ(chooser.GetSelectedPath(), feature[1]);

    // Badge in the selected cell's bottom right corner, not in the others.
    const QImage shot = chooser.ImageGroup->viewport()->grab().toImage();
    const QImage badge = SelectedBadgePicture();
    auto badgeCentre = [&](int i) {
        const QRect cell = chooser.ImageGroup->visualRect(chooser.ImageGroup->Model()->index(i));
        const int right = cell.left() + ThumbGrid::kBorder + ThumbGrid::kCell - 2;
        const int bottom = cell.top() + ThumbGrid::kBorder + ThumbGrid::kCell - 2;
        return shot.pixelColor(right - badge.width() / 2, bottom - badge.height() / 2);
    };
    EXPECT_EQ(badgeCentre(1).rgb(), badge.pixelColor(badge.width() / 2, badge.height() / 2).rgb());
    EXPECT_NE(badgeCentre(0).rgb(), badgeCentre(1).rgb());

    chooser.sBitBtn4->click();
    EXPECT_FALSE(chooser.IsSelected());
    EXPECT_EQ(chooser.ImageGroup->SelectedItem(), -1);
    EXPECT_TRUE(chooser.GetSelectedPath().isEmpty());
}

TEST_F(ChooserTest, PreviewDialogOkCloseAndDoubleClick)
{
    OpenBoth();
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);

    TSelectTemplatePreviewForm faces(nullptr, 0, frame.get(), photos.get());
    EXPECT_EQ(faces.windowTitle(), "Please select a face picture");
    EXPECT_EQ(GridPaths(faces.Chooser()->ImageGroup), QStringList({face}));

    TSelectTemplatePreviewForm dialog(nullptr, 1, frame.get(), photos.get());
    EXPECT_EQ(dialog.windowTitle(), "Please select a template");
    EXPECT_EQ(dialog.Chooser()->GetImageCount(), 6);

    // OK without a selection keeps the dialog open.
    dialog.show();
    dialog.sBitBtn1->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Please select a Template.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    // A double click on empty space does nothing.
    emit dialog.Chooser()->ImageGroup->DoubleClicked();
    EXPECT_TRUE(dialog.isVisible());

    // A click draws the preview; a double click takes the picture.
    const QImage before = dialog.Image1->pixmap().toImage();
    dialog.Chooser()->ImageGroup->SetSelectedItem(2);
    emit dialog.Chooser()->ImageGroup->Clicked();
    EXPECT_NE(dialog.Image1->pixmap().toImage(), before);
    emit dialog.Chooser()->ImageGroup->DoubleClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedPath(), feature[2]);
    EXPECT_EQ(prompter.shown.size(), 1);

    TSelectTemplatePreviewForm closed(nullptr, 1, frame.get(), photos.get());
    closed.show();
    closed.Chooser()->ImageGroup->SetSelectedItem(0);
    closed.sBitBtn2->click();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
}

TEST_F(ChooserTest, ThePanelsOwnGridGetsItsThumbsAfterAChooserUsedTheReader)
{
    // Pictures large enough that the panel's own load is still running when
    // the chooser takes the reader.
    QStringList big;
    for (int i = 0; i < 16; ++i) {
        const QString path = lib.folder("feature") + QString("/big%1.png").arg(i);
        lib.addCategory("feature");
        libtest::WritePicture(path, 2000, 1200, QColor::fromHsv(i * 20, 200, 200));
        big << path;
    }
    // What the chooser's side does while the panel's grid still waits.
    enum Then { ChooserFinishes, ChooserCloses, BorrowedReaderStopped, StoppedAgainAfterCatchingUp };
    for (Then then : {ChooserFinishes, ChooserCloses, BorrowedReaderStopped, StoppedAgainAfterCatchingUp}) {
        SCOPED_TRACE(int(then));
        OpenPanel(true, true); // the panel starts loading its own grid ...
        {
            TSelectTemplateForm chooser(nullptr, frame.get(), frame.get());
            chooser.SetTemplateMode(1);
            chooser.FillList(); // ... and the chooser takes the reader at once
            QApplication::processEvents();
            int unfinished = 0;
            for (int i = 0; i < grid()->Count(); ++i)
                unfinished += !grid()->Model()->index(i).data(ThumbModel::LoadedRole).toBool();
            ASSERT_GT(unfinished, 0);
            if (then == ChooserFinishes) {
                EXPECT_TRUE(libtest::WaitForThumbs(chooser.ImageGroup));
            } else if (then == BorrowedReaderStopped) {
                frame->StopReader(); // as the wizard does when it leaves the chooser's page
            } else if (then == StoppedAgainAfterCatchingUp) {
                EXPECT_TRUE(libtest::WaitForThumbs(chooser.ImageGroup));
                QApplication::processEvents(); // the panel catches up ...
                frame->StopReader();           // ... and is stopped again
            }
        }
        EXPECT_TRUE(libtest::WaitForThumbs(grid()));
        frame.reset();
    }
}

TEST_F(ChooserTest, TheFaceChoosersAddsLandInItsListWithTheCountAndNoPreview)
{
    OpenBoth();
    ProjectDir().ShowPreviewOnHover = true;
    leftDown = false;
    // The photo panel shows another category than the chooser's.
    photos->ComboBox1->setCurrentIndex(1);
    emit photos->ComboBox1->activated(1);
    const QStringList zoo = GridPaths(photos->ImageGroup);

    Library outside;
    const QString mine = outside.addPicture("x", "mine.png");
    QString webcamFolder;
    photos->RunOpenDialog = [&](const QString&) { return mine; };
    photos->RunWebcam = [&](const QString& folder) {
        webcamFolder = folder;
        const QString path = photoLib.folder("feature") + "/Webcam0.bmp";
        libtest::WritePicture(path);
        return path;
    };
    QWidget host;
    const auto shown = EmbeddedChooser(host, 0);
    TSelectTemplateForm& chooser = *shown;
    ASSERT_EQ(chooser.sLabel3->text(), "1 Faces");

    const struct {
        const char* name;
        QPushButton* button;
        QString added;
        QString count;
    } cases[] = {
        {"Add Your Own Picture", chooser.sBitBtn7, photoLib.folder("feature") + "/mine.png", "2 Faces"},
        {"Add Picture from Webcam", chooser.sBitBtn12, photoLib.folder("feature") + "/Webcam0.bmp", "3 Faces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.button->click();
        EXPECT_TRUE(QFileInfo::exists(c.added));
        EXPECT_EQ(GridPaths(chooser.ImageGroup).last(), c.added);
        EXPECT_EQ(chooser.sLabel3->text(), c.count);
        // The panel's grid shows another category: it is left alone, and no
        // preview opens over the chooser.
        EXPECT_EQ(GridPaths(photos->ImageGroup), zoo);
        EXPECT_EQ(HoverPreviewForm, nullptr);
    }
    EXPECT_TRUE(webcamFolder.endsWith("/feature"));
    EXPECT_EQ(photos->ComboBox1->itemText(0), "feature (3)");
    // What was added is still listed after a refresh.
    chooser.sBitBtn5->click();
    EXPECT_EQ(chooser.sLabel3->text(), "3 Faces");
    EXPECT_TRUE(GridPaths(chooser.ImageGroup).contains(cases[0].added));
    EXPECT_TRUE(GridPaths(chooser.ImageGroup).contains(cases[1].added));

    // With the panel on the chooser's category, its grid gets the new picture
    // at the top, selected, still without a preview.
    photos->ComboBox1->setCurrentIndex(0);
    emit photos->ComboBox1->activated(0);
    QFile::remove(cases[1].added);
    chooser.sBitBtn12->click();
    EXPECT_EQ(GridPaths(photos->ImageGroup).first(), cases[1].added);
    EXPECT_EQ(photos->ImageGroup->SelectedItem(), 0);
    EXPECT_EQ(HoverPreviewForm, nullptr);
}

TEST_F(ChooserTest, AClickIsSentWhenTheButtonIsReleased)
{
    OpenBoth();
    QWidget host;
    const auto shown = EmbeddedChooser(host, 1, QSize(569, 400));
    TSelectTemplateForm& chooser = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QList<bool> leftHeld; // the left button's state at each click
    QObject::connect(chooser.ImageGroup, &ChooserGrid::Clicked, [&] {
        leftHeld << bool(QGuiApplication::mouseButtons() & Qt::LeftButton);
    });
    QWidget* viewport = chooser.ImageGroup->viewport();
    const QPoint second = chooser.ImageGroup->visualRect(chooser.ImageGroup->Model()->index(1)).center();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(int(button));
        leftHeld.clear();
        chooser.ImageGroup->SetSelectedItem(0);
        QTest::mousePress(viewport, button, {}, second);
        EXPECT_EQ(chooser.ImageGroup->SelectedItem(), 1); // the press selects
        EXPECT_TRUE(leftHeld.isEmpty());
        QTest::mouseRelease(viewport, button, {}, second);
        EXPECT_EQ(leftHeld, QList<bool>{false});
    }
    // A release without a press on the grid is no click.
    leftHeld.clear();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second);
    EXPECT_TRUE(leftHeld.isEmpty());
}
