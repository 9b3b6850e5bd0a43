// The colour form (one notification per operation), its pop-up under the
// Color button, and the main window's recolouring of a layer.

#include "ProjectFixture.h"

#include "editor/AutoCloseFormUnit.h"
#include "editor/ColorFormUnit.h"

#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace editortest;

namespace {

// The defaulted comparison goes member by member, so one EXPECT_EQ covers a whole set of colours.
// The order b, c, s, h is also the row order of the form's sliders, 0 to 3; the brace lists in the
// tests depend on it.
struct Values {
    int b, c, s, h;
    bool operator==(const Values&) const = default;
};

Values Of(const PhotoData& r) { return {r.Brightness, r.Contrast, r.Saturation, r.Hue}; }

// Binds itself to the form's OnChange and keeps the four values of each report as they were at
// that moment, so a later change to the reported record can't alter what was logged. The callback
// holds this, so a Recorder has to stay where it was constructed.
struct Recorder {
    TColorForm form;
    std::vector<Values> told;
    Recorder()
    {
        form.OnChange = [this](PhotoData* r) { told.push_back(Of(*r)); };
    }
    Values Sliders() const
    {
        return {form.ColorBar[0]->value(), form.ColorBar[1]->value(), form.ColorBar[2]->value(),
                form.ColorBar[3]->value()};
    }
};

// Starts from the default record and sets just the four colours. Passed to ApplyColorToLayer, such
// a record also carries a default size and crop, which lets a test notice if more than the colours
// were taken over.
PhotoData Colours(int b, int c, int s, int h)
{
    PhotoData r = DefaultPhotoData();
    r.Brightness = b;
    r.Contrast = c;
    r.Saturation = s;
    r.Hue = h;
    return r;
}

} // namespace

TEST(ColorForm, RowsHaveTheirRangesTagsAndHints)
{
    TColorForm form;
    EXPECT_EQ(form.windowTitle(), "ColorForm");
    EXPECT_EQ(form.PanelColor->size(), QSize(230, 149));
    const struct {
        const char* hint;
        const char* reset;
        int min, max;
    } rows[] = {{"Brightness", "Reset Brightness", -100, 100},
                {"Contrast", "Reset Contrast", -100, 100},
                {"Saturation", "Reset Saturation", -100, 100},
                {"Hue", "Reset Hue", -180, 180}};
    // The arrays count rows from 0 but the object names count from 1: ColorBar[0] is named
    // "ColorBar1". The slider, reset button and both step buttons of a row share the 0-based row
    // as their tag.
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(rows[r].hint);
        const QString n = QString::number(r + 1);
        EXPECT_EQ(form.ColorBar[r]->objectName(), "ColorBar" + n);
        EXPECT_EQ(form.ColorBar[r]->toolTip(), rows[r].hint);
        EXPECT_EQ(form.ColorBar[r]->minimum(), rows[r].min);
        EXPECT_EQ(form.ColorBar[r]->maximum(), rows[r].max);
        EXPECT_EQ(form.ColorBar[r]->value(), 0);
        EXPECT_EQ(form.Color[r]->toolTip(), rows[r].reset);
        EXPECT_EQ(form.L[r]->text(), "<");
        EXPECT_EQ(form.R[r]->text(), ">");
        for (QObject* control : {static_cast<QObject*>(form.ColorBar[r]), static_cast<QObject*>(form.Color[r]),
                                 static_cast<QObject*>(form.L[r]), static_cast<QObject*>(form.R[r])})
            EXPECT_EQ(TColorForm::Tag(control), r);
    }
    EXPECT_EQ(form.sSpeedButton4->toolTip(), "Reset");
}

TEST(ColorForm, EveryOperationTellsOnceWithAllFourValues)
{
    struct Case {
        const char* what;
        std::function<void(TColorForm&)> operation;
        Values after;
        // How many reports the operation may cause from the common start of 10, -20, 30, 170.
        // Loading values through SetValues counts 0, because filling the form is not an edit by
        // the user.
        std::size_t notifications;
    } cases[] = {
        {"SetValues", [](TColorForm& f) { f.SetValues(Colours(1, 2, 3, 4)); }, {1, 2, 3, 4}, 0},
        {"slider moved by the user", [](TColorForm& f) { f.ColorBar[2]->setValue(-40); }, {10, -20, -40, 170}, 1},
        {"reset of one row", [](TColorForm& f) { f.Color[1]->click(); }, {10, 0, 30, 170}, 1},
        {"step right", [](TColorForm& f) { f.R[3]->click(); }, {10, -20, 30, 171}, 1},
        {"step left", [](TColorForm& f) { f.L[0]->click(); }, {9, -20, 30, 170}, 1},
        {"step right at the limit", [](TColorForm& f) {
             // SetValues is silent, so the one report expected here comes from the click. The
             // slider stays at 100, yet the press is still reported; a report that relied on the
             // slider's value changing would be missing.
             f.SetValues(Colours(100, 0, 0, 0));
             f.R[0]->click();
         }, {100, 0, 0, 0}, 1},
        {"step left at the limit", [](TColorForm& f) {
             // Hue stops at its lower limit like the other rows: a step left from -180 stays at
             // -180 and does not wrap round to 180.
             f.SetValues(Colours(0, 0, 0, -180));
             f.L[3]->click();
         }, {0, 0, 0, -180}, 1},
        {"Reset all", [](TColorForm& f) { f.sSpeedButton4->click(); }, {0, 0, 0, 0}, 1},
        {"keyboard on a slider", [](TColorForm& f) {
             // The slider needs a shown window before it can take the focus and the key. One press
             // of Right then moves brightness by a single step, from 10 to 11.
             f.show();
             f.ColorBar[0]->setFocus();
             QTest::keyClick(f.ColorBar[0], Qt::Key_Right);
         }, {11, -20, 30, 170}, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each case keeps the count of reports from adding up over the table.
        Recorder r;
        r.form.SetValues(Colours(10, -20, 30, 170));
        c.operation(r.form);
        EXPECT_EQ(r.told.size(), c.notifications);
        EXPECT_EQ(r.Sliders(), c.after);
        // The form holds the values twice, in its sliders and in Data, and both must agree after
        // each operation, including the silent SetValues.
        EXPECT_EQ(Of(r.form.Data), c.after);
        // The SetValues case leaves the list empty, and back() on an empty vector is undefined.
        if (!r.told.empty()) {
            EXPECT_EQ(r.told.back(), c.after);
        }
    }

    // Without a listener nothing is told, and deactivation unbinds it.
    Recorder r;
    r.form.FormDeactivate();
    r.form.R[0]->click();
    EXPECT_TRUE(r.told.empty());
    // The form was never loaded, so brightness goes from 0 to 1: unbinding stops the report while
    // the controls keep working.
    EXPECT_EQ(r.form.ColorBar[0]->value(), 1);
}

// The panel becomes a child of the host widget, yet it still belongs to the form: deleting the
// form has to delete the panel too, which also takes it out of the host's layout. The layout is
// installed before EmbedIn, since the panel is expected as its first item.
TEST(ColorForm, EmbedsItsPanelAndGoesWithIt)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* form = new TColorForm;
    form->EmbedIn(&host);
    EXPECT_EQ(form->PanelColor->parentWidget(), &host);
    EXPECT_EQ(layout->indexOf(form->PanelColor), 0);
    delete form;
    EXPECT_EQ(layout->count(), 0) << "the panel went with its form";
}

// ---------------------------------------------------------------- the main window

TEST(ColorPopup, OpensUnderTheButtonRecoloursAndClosesOnXOrDeactivation)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    // Compose leaves four layers: 0 the background, 1 the empty face slot, 2 the template overlay
    // and 3 the photo.
    f.SelectLayer(3);
    // Written straight into the record, so the pop-up can show 25 only by reading the layer's
    // record when it opens.
    f.Layers[3].Hue = 25;
    f.Modified = false;
    const imaging::Bitmap before = e.display()[3].bitmap;

    f.sBitBtn1->click();
    QApplication::processEvents();
    TAutoCloseForm* popup = f.ColorPopup;
    TColorForm* form = f.ColorPopupForm;
    ASSERT_TRUE(popup && form);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), form->size());
    EXPECT_EQ(form->PanelColor->parentWidget(), popup);
    EXPECT_EQ(form->ColorBar[3]->value(), 25) << "the current layer's values";
    // The pop-up's left edge lines up with the button and its top with the lower edge of the bar,
    // in screen coordinates. With a bar at (100, 50) that is 30 high and a button at x = 40 inside
    // it, the pop-up belongs at (140, 80).
    const QWidget* bar = f.sBitBtn1->parentWidget();
    EXPECT_EQ(popup->pos(), QPoint(bar->mapToGlobal(QPoint(0, 0)).x() + f.sBitBtn1->x(),
                                   bar->mapToGlobal(QPoint(0, bar->height())).y()));
    EXPECT_TRUE(popup->sSpeedButton1->isVisible());
    // QRect::right() is the last pixel inside the rectangle, so width - 11 leaves 10 free pixels:
    // at a width of 250 the panel ends at 239 and 240 to 249 stay free. That matches the 10 pixels
    // above it.
    EXPECT_EQ(popup->sPanel1->geometry().right(), popup->width() - 11);
    EXPECT_EQ(popup->sPanel1->y(), 10);

    QTest::mouseClick(form->R[0], Qt::LeftButton);
    EXPECT_EQ(f.Layers[3].Brightness, 1);
    // The step reports all four values together, so the hue loaded on opening has to come back
    // unchanged with the new brightness.
    EXPECT_EQ(f.Layers[3].Hue, 25);
    EXPECT_NE(e.display()[3].bitmap, before);
    EXPECT_TRUE(f.Modified);
    EXPECT_TRUE(f.windowTitle().endsWith(" *"));

    QTest::mouseClick(popup->sSpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());

    // A new pop-up each time; it hides when another window becomes active.
    f.sBitBtn1->click();
    QApplication::processEvents();
    TAutoCloseForm* second = f.ColorPopup;
    ASSERT_TRUE(second);
    EXPECT_NE(second->sPanel1, nullptr);
    // The pop-up is made active first so that handing activation to the main window really
    // deactivates it. The events are processed after each switch so that its handlers run before
    // the check.
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    EXPECT_FALSE(second->isVisible());
}

TEST(ColorPopup, TheOverlayRecoloursTheBackgroundToo)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    const imaging::Bitmap background = e.display()[0].bitmap;
    // One call for the overlay has to write the colours into records 2 and 0 and redraw both
    // layers, as the two show the same picture.
    f.ApplyColorToLayer(2, Colours(20, 10, -30, 45));
    EXPECT_EQ(Of(f.Layers[2]), (Values{20, 10, -30, 45}));
    EXPECT_EQ(Of(f.Layers[0]), (Values{20, 10, -30, 45}));
    EXPECT_NE(e.display()[0].bitmap, background);
    EXPECT_EQ(e.display()[0].bitmap, e.display()[2].bitmap) << "same picture, same colours";
    // Crop boxes include their last pixel, so 299 and 199 stand for the full 300 x 200 template.
    EXPECT_EQ(f.Layers[2].CropRect, (PixelBox{0, 0, 299, 199})) << "only the colours change";
}

TEST(ColorPopup, NothingForAnIndexOutsideTheStackOrAnEmptyFaceSlot)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    const std::vector<PhotoData> records = f.Layers;
    const imaging::Layer placeholder = e.display()[1];
    // One index below the stack, the empty face slot, the first index past the four layers, and
    // one far beyond.
    for (int i : {-1, 1, 4, 99}) {
        SCOPED_TRACE(i);
        f.ApplyColorToLayer(i, Colours(50, 0, 0, 0));
    }
    EXPECT_EQ(f.Layers, records);
    EXPECT_EQ(e.display()[1].bitmap, placeholder.bitmap);
    EXPECT_EQ(e.display()[1].displayWidth, placeholder.displayWidth);

    // Without a template the Color button does nothing at all.
    Projects empty;
    empty.form->sBitBtn1Click();
    EXPECT_TRUE(empty.form->ColorPopup.isNull());
}

TEST(ColorPopup, AnEmptyFaceSlotOffersNoColoursAndNoCrop)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.SelectLayer(1);
    EXPECT_FALSE(f.sBitBtn1->isEnabled());
    EXPECT_FALSE(f.Button5->isEnabled());
    f.Modified = false;
    // Calls the handler directly, because click() on a disabled button does nothing and would
    // leave the handler's own check untested.
    f.sBitBtn1Click();
    EXPECT_TRUE(f.ColorPopup.isNull());
    // The wizard's face colours change nothing while the slot is empty.
    f.FaceColorChanged(&f.Layers[1]);
    f.LayerColorChanged(&f.Layers[1]);
    EXPECT_FALSE(f.Modified);

    f.SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
    ASSERT_EQ(f.GetCurrentLayerIndex(), 1);
    EXPECT_TRUE(f.sBitBtn1->isEnabled());
    EXPECT_TRUE(f.Button5->isEnabled());
}

// The pop-up belongs to the project it was opened on: whatever ends that
// project closes it, unbound, and lets go of the pictures it rendered from.
TEST(ColorPopup, GoesWithItsProject)
{
    QTemporaryDir dir;
    const QString saved = dir.path() + "/Other.grvp";
    {
        Projects other;
        other.Compose();
        ASSERT_TRUE(other.form->SaveProjectToFile(saved));
    }
    const struct {
        const char* what;
        std::function<void(TForm1&)> end;
    } ways[] = {
        {"Close Project", [](TForm1& f) { f.CloseProject(); }},
        {"New Project", [](TForm1& f) { f.NewProject(); }},
        {"another project opened", [&](TForm1& f) { f.LoadProjectFromFile(saved); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Projects e;
        TForm1& f = *e.form;
        e.Compose();
        f.SelectLayer(3);
        f.sBitBtn1->click();
        QApplication::processEvents();
        // QPointers turn null when their object is deleted, so the test can still ask about the
        // pop-up and its form after the project has gone.
        QPointer<TAutoCloseForm> popup = f.ColorPopup;
        QPointer<TColorForm> form = f.ColorPopupForm;
        ASSERT_TRUE(popup && form && popup->isVisible());
        form->R[0]->click();
        ASSERT_TRUE(f.ColorCache);
        // The step above marked the project as changed, so ending it asks whether to save. The
        // answer is queued beforehand; No discards the change.
        e.prompter.answers.push_back(PromptAnswer::No);

        way.end(f);
        EXPECT_FALSE(f.Modified);
        EXPECT_FALSE(f.ColorCache) << "no pictures of the project that went";
        // The form may outlive the call that ended the project, as its deletion can wait for the
        // event loop. A click in that interval must not reach the project that is now open.
        if (form)
            form->R[0]->click(); // still on screen for this event only
        EXPECT_FALSE(f.Modified) << "a slider of the closed project changes nothing";
        EXPECT_TRUE(f.ColorPopup.isNull());
        QApplication::processEvents();
        // processEvents() alone does not carry out deleteLater() requests made at this loop level,
        // so they are sent explicitly before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull());
        EXPECT_TRUE(form.isNull());
    }
}

TEST(ColorPopup, RepeatedStepsMatchAFreshRendering)
{
    // The steps of one pop-up reuse the layer's masked copy; the result must
    // be what rendering from scratch gives, also after the crop changed.
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.SelectLayer(3);
    f.Layers[3].Angle = 17;
    // Renders layer 3 from its original picture and feathered mask in two stages, mask and crop
    // first and the adjustments after, then compares colour and alpha with what the window shows.
    auto expectFresh = [&] {
        imaging::Layer expected;
        imaging::Layer work;
        ApplyLayerMaskCrop(f.ViewOriginals->at(3), f.ViewFeathered->at(3), f.Layers[3], work);
        ApplyLayerAdjustments(work, f.Layers[3], expected);
        EXPECT_EQ(e.display()[3].bitmap, expected.bitmap);
        EXPECT_EQ(e.display()[3].alpha, expected.alpha);
    };
    // Brightness runs through 10, 20 and 30 while the geometry stays put, so the later steps can
    // start from the masked copy of the first.
    for (int k = 1; k <= 3; ++k)
        f.ApplyColorToLayer(3, Colours(10 * k, 5, -20, 30));
    expectFresh();
    const struct {
        const char* what;
        std::function<void(PhotoData&)> change;
    } changes[] = {
        {"crop", [](PhotoData& r) { r.CropRect = PixelBox{5, 5, 40, 30}; }},
        {"flip", [](PhotoData& r) { r.FlipH = true; }},
        {"size", [](PhotoData& r) { r.Width += 7; }},
        {"angle", [](PhotoData& r) { r.Angle = -40; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // The record is changed behind the window's back, and the changes pile up from one pass to
        // the next. The colours stay the same in each pass, so a stale masked copy would show up
        // as a difference from the fresh rendering.
        c.change(f.Layers[3]);
        f.ApplyColorToLayer(3, Colours(35, -5, 10, -60));
        expectFresh();
    }
    // A mask changed in place by another editor (same buffer): the next
    // pop-up starts afresh.
    f.ViewFeathered->at(3).alpha.fill(0);
    // Layer 3 is still the current one, so this opens the pop-up on the layer whose mask was just
    // cleared.
    f.sBitBtn1Click();
    f.ApplyColorToLayer(3, Colours(36, -5, 10, -60));
    expectFresh();
}

TEST(FaceColorForm, OneFormBoundToTheFaceSlot)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
    f.Layers[1].Saturation = -15;
    QWidget host;
    new QVBoxLayout(&host);
    f.EmbedFaceColorForm(&host);
    TColorForm* form = f.FaceColorForm;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ColorBar[2]->value(), -15);
    EXPECT_EQ(form->PanelColor->parentWidget(), &host);
    // Makes the photo current, so that the step below can tell a form bound to slot 1 from one
    // that follows the selection.
    f.SelectLayer(3);
    f.Modified = false;
    form->R[1]->click();
    EXPECT_EQ(f.Layers[1].Contrast, 1) << "the face, whatever layer is current";
    EXPECT_EQ(f.Layers[3].Contrast, 0);
    EXPECT_TRUE(f.Modified);

    f.EmbedFaceColorForm(&host);
    EXPECT_EQ(f.FaceColorForm, form) << "the same form again";
    EXPECT_EQ(host.layout()->count(), 1);
    EXPECT_EQ(form->ColorBar[1]->value(), 1);

    // A wizard page that goes takes the panel with it; the next page gets a
    // working form.
    {
        QWidget page;
        // This moves the panel out of host and into page, which destroys it as a child widget at
        // the end of the block.
        f.EmbedFaceColorForm(&page);
    }
    QWidget next;
    f.EmbedFaceColorForm(&next);
    ASSERT_TRUE(f.FaceColorForm && f.FaceColorForm->PanelColor);
    EXPECT_EQ(f.FaceColorForm->PanelColor->parentWidget(), &next);
    // The value 1 has to come from the face's record, as the panel that showed it before is gone.
    // The next step then takes it to 2, which proves the new panel is bound to the slot again.
    EXPECT_EQ(f.FaceColorForm->ColorBar[1]->value(), 1);
    f.FaceColorForm->R[1]->click();
    EXPECT_EQ(f.Layers[1].Contrast, 2);
}
