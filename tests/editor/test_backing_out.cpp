// Backing out of a dialog that edits the project while it is open: Escape,
// the window's close box and Cancel all put back what the dialog opened on,
// the record and the drawn layer alike; OK keeps the edit.

#include "ProjectFixture.h"

#include "editor/MaskEditorUnit.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/ResizeFormUnit.h"
#include "editor/TextUnit.h"
#include "editor/ColorFormUnit.h"
#include "editor/SelectionView.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>

using namespace editortest;

namespace {

// What a dialog may change: the layer's record, its drawn picture and
// stored mask, and the project's output size.
struct Shot {
    PhotoData record;
    imaging::Bitmap bitmap;
    imaging::Plane alpha, mask;
    int posX = 0, posY = 0, shownWidth = 0, shownHeight = 0;
    std::int32_t outputWidth = 0, outputHeight = 0;

    bool operator==(const Shot& o) const
    {
        return record == o.record && bitmap == o.bitmap && alpha == o.alpha && mask == o.mask && posX == o.posX &&
               posY == o.posY && shownWidth == o.shownWidth && shownHeight == o.shownHeight &&
               outputWidth == o.outputWidth && outputHeight == o.outputHeight;
    }
};

Shot Take(const Projects& e, int layer)
{
    const TForm1& f = *e.form;
    const imaging::Layer& shown = e.display()[layer];
    return Shot{f.Layers[std::size_t(layer)], shown.bitmap, shown.alpha, f.ViewMasks->at(layer).alpha,
                shown.posX, shown.posY, shown.displayWidth, shown.displayHeight,
                f.Header.OutputWidth, f.Header.OutputHeight};
}

enum class Way { Escape, CloseBox, Cancel, Ok };

const char* WayName(Way w)
{
    switch (w) {
    case Way::Escape: return "Escape";
    case Way::CloseBox: return "close box";
    case Way::Cancel: return "Cancel";
    case Way::Ok: return "OK";
    }
    return "";
}

// Ends the shown dialog d the way a user would.
void Leave(QDialog& d, Way way, const char* okName, const char* cancelName)
{
    switch (way) {
    case Way::Escape: {
        // To the control that has the keyboard, as a key press comes.
        QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    }
    case Way::CloseBox:
        d.close();
        break;
    case Way::Cancel:
        d.findChild<QPushButton*>(QLatin1String(cancelName))->click();
        break;
    case Way::Ok:
        d.findChild<QPushButton*>(QLatin1String(okName))->click();
        break;
    }
}

struct DialogCase {
    const char* what;
    // Prepares the project; returns the layer the dialog edits.
    std::function<int(Projects&)> prepare;
    std::function<void(Projects&)> open;
    // Edits through the dialog's own controls.
    std::function<void(QDialog&)> edit;
    const char* okButton;
    const char* cancelButton;
    // The edit reaches the project while the dialog is open.
    bool live;
};

} // namespace

TEST(BackingOut, EscapeCloseBoxAndCancelPutBackWhatTheDialogOpenedOn)
{
    const auto textLayer = [](Projects& e) {
        e.Compose();
        e.form->AddTextLayer(200, 150);
        return e.Count() - 1;
    };
    const auto typeXyz = [](QDialog& d) { d.findChild<QPlainTextEdit*>("Memo1")->setPlainText("XYZ"); };
    const DialogCase dialogs[] = {
        {"text dialog on a text layer", textLayer, [](Projects& e) { TForm1::ClickButton(e.form->Button19); },
         typeXyz, "Button1", "Button2", true},
        {"text dialog on a new text layer",
         [](Projects& e) {
             e.Compose();
             return e.Count(); // the layer the Text command adds
         },
         [](Projects& e) { TForm1::ClickButton(e.form->Button4); }, typeXyz, "Button1", "Button2", true},
        {"crop editor",
         [](Projects& e) {
             e.Compose();
             return 3;
         },
         [](Projects& e) { TForm1::ClickButton(e.form->Button5); },
         [](QDialog& d) {
             auto& c = dynamic_cast<TPhotoEditor&>(d);
             c.ImageEn1->select(10, 10, 40, 30);
             c.ImageEn1SelectionChange();
             c.ColorForm->R[0]->click();
         },
         "Button1", "Button2", false},
        {"mask editor",
         [](Projects& e) {
             e.Compose();
             return 2;
         },
         [](Projects& e) { TForm1::ClickButton(e.form->Button19); },
         [](QDialog& d) { dynamic_cast<TMaskEditor&>(d).SpeedButton11Click(); }, "Button1", "Button2",
         false},
        {"output size",
         [](Projects& e) {
             e.Compose();
             return 2;
         },
         [](Projects& e) { e.form->ResizeButton->click(); },
         [](QDialog& d) { dynamic_cast<TResizeForm&>(d).EditWidth->setValue(150); }, "sBitBtn1", "sBitBtn2", false},
    };
    for (const DialogCase& c : dialogs) {
        for (Way way : {Way::Escape, Way::CloseBox, Way::Cancel, Way::Ok}) {
            SCOPED_TRACE(std::string(c.what) + ", " + WayName(way));
            Projects e;
            TForm1& f = *e.form;
            const int layer = c.prepare(e);
            if (layer < e.Count())
                f.SelectLayer(layer);
            std::optional<Shot> opened, edited;
            bool closed = false;
            e.onModal = [&](QDialog& d) {
                d.show();
                QApplication::processEvents();
                opened = Take(e, layer);
                c.edit(d);
                edited = Take(e, layer);
                Leave(d, way, c.okButton, c.cancelButton);
                closed = !d.isVisible();
                return d.result();
            };
            c.open(e);
            ASSERT_EQ(e.modalRuns, 1);
            ASSERT_TRUE(opened);
            EXPECT_TRUE(closed);
            EXPECT_EQ(!(*edited == *opened), c.live);
            const Shot after = Take(e, layer);
            if (way == Way::Ok)
                EXPECT_FALSE(after == *opened) << "OK keeps the edit";
            else
                EXPECT_TRUE(after == *opened) << "backing out puts back the record and the drawn layer";
        }
    }
}
