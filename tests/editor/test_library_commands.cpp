// The library commands as the main window reaches them: the menu items of
// the Photo and Template menus and the two "Select" buttons with their
// chooser dialog.
#include "ProjectFixture.h"

#include "library/ImageFrameUnit.h"
#include "library/SelectTemplateFormUnit.h"

#include <QAction>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

// Both panels get their three hooks replaced by lambdas that write to one shared log, so
// triggering a menu item shows which panel ran, which command it ran and with what arguments,
// without a real dialog opening.
TEST(LibraryCommands, MenuItemsRunTheirPanelsCommands)
{
    Projects e;
    TmenuForm& m = *e.menu;
    TForm1& f = *e.form;
    QStringList log;
    const std::pair<TImageFrame*, QString> panels[] = {{f.PhotoFrame, "photo"}, {f.TemplateFrame, "template"}};
    for (const auto& [frame, name] : panels) {
        // The init capture copies the name, so the hook does not depend on the loop's own binding
        // when it is called later.
        frame->RunOpenDialog = [&log, name = name](const QString&) {
            log << "open:" + name;
            return QString();
        };
        frame->RunCropEditor = [&log, name = name](const QString& path, bool hint) {
            log << QString("crop:%1:%2:%3").arg(name, QFileInfo(path).fileName()).arg(hint);
            return 2;
        };
        frame->RunMaskEditor = [&log, name = name](const QString& path) {
            log << QString("mask:%1:%2").arg(name, QFileInfo(path).fileName());
            return 2;
        };
        // A picture shown and selected in the panel's grid.
        const QString picture = e.Path(name + ".png");
        WritePicture(picture, 40, 30, kPhotoColour);
        frame->InsertThumb(picture, frame->ImageGroup);
    }
    // The last field of a crop entry is the bool hint, which arg() writes as a digit: the photo
    // panel must pass true (1), the template panel false (0).
    const std::pair<QAction*, QString> items[] = {
        {m.AddPicture1, "open:photo"},
        {m.AddPicture2, "open:template"},
        {m.Crop1, "crop:photo:photo.png:1"},
        {m.Crop2, "crop:template:template.png:0"},
        {m.EditMask1, "mask:template:template.png"},
    };
    for (const auto& [item, expected] : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        log.clear();
        // QAction::trigger() does nothing on a disabled action, so the item is enabled whatever
        // state the menu gave it.
        item->setEnabled(true);
        item->trigger();
        EXPECT_EQ(log, QStringList{expected});
    }
}

TEST(LibraryCommands, SelectButtonsUseTheChosenTemplateAndFace)
{
    MainRoad e;
    TForm1& f = *e.form;
    const QString templatePath = WriteTemplate(e.Path("t.png"), 200, 150, QRect(50, 40, 60, 50));
    const QString facePath = e.Photo("face.png", 60, 80, kFaceColour);
    QStringList titles;
    QString pick;
    bool accept = true;
    // Takes the place of the modal loop. It reads pick and accept by reference, so the assignments
    // below steer the next click; a dialog of another type is rejected and adds no title.
    f.ExecModal = [&](QDialog& d) {
        auto* dialog = qobject_cast<TSelectTemplatePreviewForm*>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        titles << d.windowTitle();
        ThumbGrid* grid = dialog->Chooser()->ImageGroup;
        grid->Model()->Insert(0, pick, QImage(8, 8, QImage::Format_RGB32));
        grid->SetSelectedItem(0);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };

    // Closed: nothing is loaded.
    pick = templatePath;
    // The cancelled choice comes first, while no template is loaded, so a load that ignored the
    // dialog's result would show.
    accept = false;
    TForm1::ClickButton(f.sSpeedButton1);
    EXPECT_FALSE(f.IsTemplateLoaded());

    accept = true;
    TForm1::ClickButton(f.sSpeedButton1);
    EXPECT_TRUE(f.IsTemplateLoaded());
    EXPECT_TRUE(f.HasHole);

    pick = facePath;
    TForm1::ClickButton(f.sSpeedButton2);
    EXPECT_EQ(f.Header.FaceLayerIndex, 1);
    EXPECT_EQ(titles, QStringList({"Please select a template", "Please select a template",
                                   "Please select a face picture"}));
}
