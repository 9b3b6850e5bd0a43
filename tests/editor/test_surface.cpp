// The main window's own commands: text layers and their dialog, the library
// toggles, moving the window by its bars, the options dialog.
#include "ProjectFixture.h"

#include "documents/OptionsForm.h"
#include "documents/ProjectDir.h"
#include "editor/TextUnit.h"
#include "library/ImageFrameUnit.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

int Opaque(const imaging::Layer& l)
{
    int n = 0;
    for (int y = 0; y < l.alpha.height(); ++y)
        for (int x = 0; x < l.alpha.width(); ++x)
            n += l.alpha.row(y)[x] != 0;
    return n;
}

} // namespace

// A new text layer takes its box from the last photo's default box, sits
// centred on the cascade point and opens the text dialog.
TEST(TextLayers, AddTextMakesALayerInTheDefaultBox)
{
    struct Case {
        const char* what;
        QSize templ;
        bool photoFirst;
        int box;    // the default box's width (its height is half of it)
        bool grows; // true: too small for the default text, which the box then holds
    };
    const Case cases[] = {
        {"before any photo", {400, 300}, false, 150, false},
        {"after a photo on 1000 x 800", {1000, 800}, true, 200, false},
        {"after a photo on 300 x 200", {300, 200}, true, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Projects e;
        TForm1& f = *e.form;
        e.Load(c.templ.width(), c.templ.height(), QRect(100, 50, 60, 80));
        if (c.photoFirst)
            f.AddPhotoAtPoint(e.Photo("photo.png", 600, 400), 300, 300, 0, 0);
        f.Modified = false;
        const QPoint p = f.NextCascadePoint();
        const int count = e.Count();

        TForm1::ClickButton(f.Button4);

        ASSERT_EQ(e.Count(), count + 1);
        e.ExpectStacksInStep();
        const PhotoData& r = f.Layers.back();
        EXPECT_TRUE(r.IsText);
        EXPECT_EQ(r.TextInfo, DefaultTextData());
        EXPECT_EQ(f.DefaultBoxWidth, c.box);
        // A box that holds the text is kept (give or take the pixel a
        // glyph's edge may need); one that does not grows to hold it.
        const QSize box(r.Width, r.Height);
        if (c.grows) {
            EXPECT_GT(box.width(), c.box);
            EXPECT_GT(box.height(), box.width() / 2);
        } else {
            EXPECT_NEAR(box.width(), c.box, 2);
            EXPECT_NEAR(box.height(), c.box / 2, 2);
        }
        EXPECT_DOUBLE_EQ(r.Aspect, double(box.width()) / box.height());
        const imaging::Layer& l = e.display()[count];
        EXPECT_EQ(QSize(l.displayWidth, l.displayHeight), box);
        // The default text is drawn whole: no ink on the box's edge.
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x)
                if (x == 0 || y == 0 || x == l.width() - 1 || y == l.height() - 1)
                    ASSERT_EQ(l.alpha.row(y)[x], 0) << x << "," << y;
        EXPECT_FALSE(l.locked);
        // Centred on the point, to the pixel an odd side leaves.
        EXPECT_NEAR(l.posX + l.displayWidth / 2.0, f.ImagePan->xScr2Bmp(p.x()), 1.0);
        EXPECT_NEAR(l.posY + l.displayHeight / 2.0, f.ImagePan->yScr2Bmp(p.y()), 1.0);
        EXPECT_GT(Opaque(l), 0);
        EXPECT_EQ(f.GetCurrentLayerIndex(), count);
        EXPECT_EQ(e.modalRuns, 1);
        EXPECT_TRUE(f.Modified);
        EXPECT_FALSE(f.sBitBtn1->isEnabled()); // no colour for text
        EXPECT_TRUE(f.Button11->isEnabled());
    }
}

// The dialog changes the layer as the user types; Cancel brings back the
// record and the picture it opened with.
TEST(TextLayers, DialogUpdatesTheLayerLiveAndCancelRestores)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Projects e;
        TForm1& f = *e.form;
        e.Load(400, 300, QRect(100, 50, 60, 80));
        f.AddTextLayer(200, 150);
        const int n = f.GetCurrentLayerIndex();
        const PhotoData opened = f.Layers[std::size_t(n)];
        const int opaqueBefore = Opaque(e.display()[n]);
        int opaqueWhileOpen = 0;
        e.onModal = [&](QDialog& d) {
            auto& t = dynamic_cast<TTextForm&>(d);
            t.findChild<QPlainTextEdit*>("Memo1")->setPlainText("A much longer line of text, WIDE");
            opaqueWhileOpen = Opaque(e.display()[n]);
            EXPECT_EQ(f.Layers[std::size_t(n)].TextInfo.text(), "A much longer line of text, WIDE");
            if (ok) {
                t.Button1Click();
                return int(TTextForm::ResultOk);
            }
            t.Button2Click();
            return int(TTextForm::ResultCancel);
        };
        // The wizard edits texts through this too: only a change marks the project.
        f.Modified = false;
        f.EditTextLayer();
        EXPECT_EQ(e.modalRuns, 1);
        EXPECT_EQ(f.Modified, ok);
        EXPECT_NE(opaqueWhileOpen, opaqueBefore);
        if (ok) {
            EXPECT_EQ(f.Layers[std::size_t(n)].TextInfo.text(), "A much longer line of text, WIDE");
            EXPECT_EQ(Opaque(e.display()[n]), opaqueWhileOpen);
        } else {
            EXPECT_TRUE(f.Layers[std::size_t(n)] == opened);
            EXPECT_EQ(Opaque(e.display()[n]), opaqueBefore);
        }
    }
}

// A double click on the view acts as Edit Mask: the text dialog for a text
// layer, the crop button for a photo.
TEST(TextLayers, DoubleClickOnTheViewActsAsEditMask)
{
    enum class Current { Text, Photo, Overlay, EmptySlot, Nothing };
    struct Case {
        const char* what;
        Current current;
        int dialogs;
        int cropPresses;
        bool modified;
    };
    const Case cases[] = {
        {"text layer", Current::Text, 1, 0, true},
        {"photo: the crop editor, cancelled", Current::Photo, 1, 1, true},
        {"overlay (mask editor, modified even when cancelled)", Current::Overlay, 1, 0, true},
        {"empty face slot", Current::EmptySlot, 0, 0, false},
        {"no template", Current::Nothing, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Projects e;
        TForm1& f = *e.form;
        if (c.current != Current::Nothing) {
            e.Compose();
            f.AddTextLayer(200, 150);
            f.SelectLayer(c.current == Current::Text        ? e.Count() - 1
                          : c.current == Current::Photo     ? 3
                          : c.current == Current::EmptySlot ? 1
                                                            : 2);
        }
        f.Modified = false;
        QSignalSpy crop(f.Button5, &QToolButton::clicked);
        emit f.ImagePan->doubleClicked(QPoint(5, 5));
        EXPECT_EQ(e.modalRuns, c.dialogs);
        EXPECT_EQ(crop.count(), c.cropPresses);
        EXPECT_EQ(f.Modified, c.modified);
    }
}

TEST(Surface, LibraryTogglesSwapArrowAndKeepHandlesOnTheLayer)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.SelectLayer(3);
    auto handleOnLayer = [&] {
        const imaging::Layer& l = e.display()[3];
        return f.DotImage[1]->pos() == QPoint(f.ImagePan->xBmp2Scr(l.posX), f.ImagePan->yBmp2Scr(l.posY));
    };
    ASSERT_TRUE(handleOnLayer());
    for (int round = 0; round < 2; ++round) {
        TForm1::ClickButton(f.sBitBtn2);
        EXPECT_TRUE(f.PanelLeft->isHidden());
        EXPECT_EQ(f.sBitBtn2->layoutDirection(), Qt::RightToLeft);
        EXPECT_TRUE(handleOnLayer());
        TForm1::ClickButton(f.sBitBtn2);
        EXPECT_FALSE(f.PanelLeft->isHidden());
        EXPECT_EQ(f.sBitBtn2->layoutDirection(), Qt::LeftToRight);
        EXPECT_TRUE(handleOnLayer());

        TForm1::ClickButton(f.sBitBtn3);
        EXPECT_TRUE(f.PanelRight->isHidden());
        EXPECT_EQ(f.sBitBtn3->layoutDirection(), Qt::LeftToRight);
        TForm1::ClickButton(f.sBitBtn3);
        EXPECT_FALSE(f.PanelRight->isHidden());
        EXPECT_EQ(f.sBitBtn3->layoutDirection(), Qt::RightToLeft);
    }
}

TEST(Surface, LeftPressOnABarMovesTheWindow)
{
    Projects e;
    TForm1& f = *e.form;
    int moves = 0;
    f.StartWindowMove = [&] { ++moves; };
    for (QWidget* bar : {static_cast<QWidget*>(f.sPanel1), static_cast<QWidget*>(f.sPanel3),
                         static_cast<QWidget*>(f.sPanel7), static_cast<QWidget*>(f.sStatusBar1),
                         static_cast<QWidget*>(f.sPanel2)}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        moves = 0;
        QTest::mousePress(bar, Qt::RightButton, {}, QPoint(1, 1));
        QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(1, 1));
        EXPECT_EQ(moves, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(moves, 1);
    }
    // A press on a button is the button's.
    moves = 0;
    QTest::mousePress(f.sBitBtn2, Qt::LeftButton);
    QTest::mouseRelease(f.sBitBtn2, Qt::LeftButton);
    EXPECT_EQ(moves, 0);
}

TEST(Surface, OptionsOkWithTipsOffClosesTheTip)
{
    struct Case {
        const char* what;
        bool ok;
        bool tips;
        bool tipStays;
    };
    const Case cases[] = {
        {"OK, tips off", true, false, false},
        {"OK, tips on", true, true, true},
        {"Cancel, tips off", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Projects e;
        TForm1& f = *e.form;
        TheProjectDir->ShowTips = true;
        f.TipForm = new QWidget;
        e.onModal = [&](QDialog& d) {
            auto& options = dynamic_cast<TOptionsForm&>(d);
            options.sCheckBox2->setChecked(c.tips);
            if (!c.ok) {
                options.reject();
                return options.result();
            }
            options.sBitBtn1Click();
            return options.result();
        };
        emit e.menu->TitleButton0->pressed();
        EXPECT_EQ(e.modalRuns, 1);
        EXPECT_EQ(!f.TipForm.isNull(), c.tipStays);
        delete f.TipForm.data();
    }
}

TEST(Surface, SecondTitleButtonPressesTheUpdateCheck)
{
    Projects e;
    TForm1& f = *e.form;
    QSignalSpy checks(f.sBitBtn9, &QToolButton::clicked);
    emit e.menu->TitleButton1->pressed();
    EXPECT_EQ(checks.count(), 1);
    EXPECT_FALSE(e.menu->TitleButton1->isDown());
}

TEST(Surface, SkinFramesTheZoomBarButNotTheLibraryMargins)
{
    Projects e;
    TForm1& f = *e.form;
    QFile sheet(":/skin/grinvale.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    f.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QApplication::processEvents();

    // Pixels of w that are neither white nor its plain window colour.
    auto marks = [](QWidget* w) {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) != QColor(Qt::white);
        return n;
    };
    for (TImageFrame* panel : {f.PhotoFrame, f.TemplateFrame}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        for (const char* margin : {"sPanel2", "sPanel3"}) {
            auto* m = panel->findChild<QWidget*>(margin);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(marks(m), 0) << margin;
        }
    }
    // The zoom bar keeps its frame.
    const QImage bar = f.sPanel3->grab().toImage();
    EXPECT_NE(QColor(bar.pixel(bar.width() / 2, 0)), QColor(Qt::white));
}
