// The hover preview: its size, when it loads, where the panels show it and
// what closes it.

#include "PanelFixture.h"

#include "documents/Prompt.h"

#include <QLabel>
#include <QMouseEvent>

using libtest::PanelTest;

namespace {

void Press(QWidget* w, QPoint p, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(w->mapToGlobal(p)), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

bool PreviewShown()
{
    return HoverPreviewForm && HoverPreviewForm->isVisible();
}

} // namespace

TEST(ImgPreview, ViewIs300OnTheLongerSide)
{
    const struct {
        int w, h;
        QSize view;
    } cases[] = {
        {1000, 500, {300, 150}}, {500, 1000, {150, 300}}, {300, 300, {300, 300}}, {40, 30, {300, 225}},
        {301, 300, {300, 299}},  {0, 10, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewViewSize(c.w, c.h), c.view) << c.w << "x" << c.h;
}

TEST(ImgPreview, LoadFileSizesTheWindowAndRefusesDamagedSideFiles)
{
    libtest::Library lib;
    const QString wide = lib.folder("a") + "/wide.png";
    lib.addCategory("a");
    libtest::WritePicture(wide, 1000, 500, Qt::yellow);
    const QString damaged = lib.addPicture("a", "damaged.png");
    libtest::WriteDamagedSideFile(damaged);

    TImgPreviewForm& form = EnsureHoverPreview();
    form.LoadFile(wide);
    ASSERT_FALSE(form.LoadFailed());
    EXPECT_EQ(form.size(), QSize(310, 160));
    EXPECT_EQ(form.ImageEn1->geometry(), QRect(5, 5, 300, 150));
    form.ShowAt(20, 30);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), QPoint(20, 30));

    // The same path again changes nothing, not even the place.
    form.LoadFile(wide);
    EXPECT_TRUE(form.SamePath());
    form.ShowAt(200, 300);
    EXPECT_EQ(form.pos(), QPoint(20, 30));

    // A damaged side file: no preview, and the one shown goes.
    form.LoadFile(damaged);
    EXPECT_TRUE(form.LoadFailed());
    form.ShowAt(0, 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FilePath(), wide);

    // A click on the picture hides the window but keeps the instance.
    form.LoadFile(lib.addPicture("a", "ok.png"));
    form.ShowAt(0, 0);
    ASSERT_TRUE(form.isVisible());
    Press(form.ImageEn1, QPoint(3, 3), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(HoverPreviewForm, &form);
    CloseHoverPreview();
    EXPECT_EQ(HoverPreviewForm, nullptr);
}

TEST_F(PanelTest, PanelsShowThePreviewInTheirCornerOfTheEditingView)
{
    MakeLibrary();
    ProjectDir().ShowPreviewOnHover = true;
    const QRect view(100, 50, 566, 534);
    for (const bool templateMode : {true, false}) {
        OpenPanel(templateMode, true);
        frame->EditingViewArea = [view] { return view; };
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        // A right click selects and shows the preview (40 x 30 -> 310 x 235).
        leftDown = false;
        Press(grid()->viewport(), QPoint(40, 40), Qt::RightButton);
        ASSERT_TRUE(PreviewShown());
        EXPECT_EQ(HoverPreviewForm->FilePath(), feature[0]);
        const int x = templateMode ? 100 + 566 - 310 - 10 : 100 + 10;
        EXPECT_EQ(HoverPreviewForm->pos(), QPoint(x, 50 + 534 - 235 - 10));

        // A left press closes it and selects without a new one.
        leftDown = true;
        Press(grid()->viewport(), QPoint(40, 120), Qt::LeftButton);
        EXPECT_EQ(grid()->SelectedItem(), 1);
        EXPECT_EQ(HoverPreviewForm, nullptr);

        // The keyboard (left button up) shows it; leaving the grid closes it.
        leftDown = false;
        grid()->SetSelectedItem(2);
        EXPECT_TRUE(PreviewShown());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(grid(), &leave);
        EXPECT_EQ(HoverPreviewForm, nullptr);
        frame.reset();
    }
}

TEST_F(PanelTest, WithTheOptionOffNoPreviewShows)
{
    MakeLibrary();
    OpenPanel(true, true);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    Press(grid()->viewport(), QPoint(40, 40), Qt::RightButton);
    grid()->SetSelectedItem(2);
    EXPECT_EQ(HoverPreviewForm, nullptr);
}

TEST(ImgPreview, AFailingPreviewShowsNoMessage)
{
    libtest::Library lib;
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    // A template whose side file names a picture that is nowhere: the side
    // file loads, but building its thumb cannot read the picture.
    const QString orphan = lib.addPicture("a", "orphan.png");
    {
        imaging::Plane mask(40, 30, 255);
        PhotoData rec = TemplateDefaultPhotoData();
        rec.setFileName("/elsewhere/gone.gif");
        TFileGRVT side;
        ASSERT_TRUE(side.SaveToFile(SideFilePath(orphan), mask, rec));
        QCoreApplication::processEvents(); // its own notice, if any, is not the preview's
        prompts.shown.clear();
    }
    const QString broken = lib.folder("a") + "/broken.png";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString damaged = lib.addPicture("a", "damaged.png");
    libtest::WriteDamagedSideFile(damaged);

    for (const QString& path : {orphan, broken, damaged, lib.folder("a") + "/missing.png"}) {
        TImgPreviewForm& form = EnsureHoverPreview();
        form.LoadFile(path);
        form.ShowAt(0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.shown.isEmpty()) << path.toStdString();
        prompts.shown.clear();
        CloseHoverPreview();
    }
    // Prompts outside the preview are shown as before.
    PostNotice("after", "Note");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST(ImgPreview, APreviewGoesWithTheWidgetItBelongsTo)
{
    libtest::Library lib;
    const QString picture = lib.addPicture("a", "p.png");
    // What happens to the owner: its page is switched away, its window is
    // hidden or closed, or it is destroyed.
    const struct {
        const char* name;
        std::function<void(QWidget& window, QWidget*& page)> gone;
    } cases[] = {
        {"page hidden", [](QWidget&, QWidget*& page) { page->hide(); }},
        {"window hidden", [](QWidget& window, QWidget*&) { window.hide(); }},
        {"window closed", [](QWidget& window, QWidget*&) { window.close(); }},
        {"destroyed", [](QWidget&, QWidget*& page) { delete page; page = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QWidget* page = new QWidget(&window);
        auto* owner = new QWidget(page);
        window.show();
        TImgPreviewForm& preview = EnsureHoverPreview();
        preview.LoadFile(picture);
        preview.ShowAt(0, 0, owner);
        ASSERT_TRUE(PreviewShown());
        c.gone(window, page);
        EXPECT_FALSE(PreviewShown());
        QCoreApplication::processEvents();
        EXPECT_EQ(HoverPreviewForm, nullptr);
    }
    // Shown again for a new owner, the old one no longer counts.
    QWidget first, second;
    first.show();
    second.show();
    EnsureHoverPreview().LoadFile(picture);
    HoverPreviewForm->ShowAt(0, 0, &first);
    HoverPreviewForm->LoadFile(lib.addPicture("a", "q.png"));
    HoverPreviewForm->ShowAt(0, 0, &second);
    first.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(PreviewShown());
    second.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(HoverPreviewForm, nullptr);
}
