// The advanced export dialog: defaults, the size fields and their coupling,
// the inset controls, dragging, zoom, sizes that cannot be made, and the
// Save and Mail outputs.
#include "output/ExportFormUnit.h"

#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "imaging/PictureIO.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

imaging::Layer Solid(int w, int h, std::uint32_t colour)
{
    imaging::Layer l;
    l.reset(w, h, colour, 255);
    return l;
}

struct ExportDialog : ::testing::Test {
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    TExportForm form;

    // A 1000 x 800 picture and a 400 x 300 face, shown as the main window does.
    void Open(const imaging::Layer& face = Solid(400, 300, imaging::MakePixel(30, 190, 60)))
    {
        form.SetPicture(Solid(1000, 800, imaging::MakePixel(200, 40, 40)));
        form.SetFace(face);
        form.show();
        QApplication::processEvents();
    }
    imaging::LayerStack& preview() { return form.ImageEn1->layers(); }
    QString W() const { return form.sDecimalSpinEdit1->text(); }
    QString H() const { return form.sDecimalSpinEdit2->text(); }
    QString X() const { return form.sDecimalSpinEdit3->text(); }
    QString Y() const { return form.sDecimalSpinEdit4->text(); }
};

TEST_F(ExportDialog, DefaultsPutTheBorderedInsetBottomLeft)
{
    Open();
    EXPECT_EQ(W(), "1000");
    EXPECT_EQ(H(), "800");
    EXPECT_EQ(form.sDecimalSpinEdit5->text(), "15");
    EXPECT_TRUE(form.sSpeedButton1->isChecked());
    EXPECT_EQ(form.CurrentAnchor(), 6);
    EXPECT_EQ(X(), "25");
    EXPECT_EQ(Y(), "600");
    ASSERT_EQ(preview().count(), 2);
    EXPECT_EQ(preview()[0].width(), 1000);
    EXPECT_EQ(preview()[0].height(), 800);
    EXPECT_EQ(preview()[1].width(), 230);
    EXPECT_EQ(preview()[1].height(), 180);
    EXPECT_EQ(preview()[1].posX, 25);
    EXPECT_EQ(preview()[1].posY, 600);
    EXPECT_EQ(preview()[1].transparency, 255);
    EXPECT_FALSE(preview()[1].locked);
    EXPECT_TRUE(form.FirstShow == false);
}

TEST_F(ExportDialog, SizeFieldsFollowConstrainAndResetKeepsTheCoupling)
{
    Open();
    form.sDecimalSpinEdit1->setText("9"); // below 10: nothing, not even H
    EXPECT_EQ(H(), "800");
    EXPECT_EQ(preview()[0].width(), 1000);

    form.sDecimalSpinEdit1->setText("500");
    EXPECT_EQ(H(), "400");
    EXPECT_EQ(preview()[0].width(), 500);
    EXPECT_EQ(preview()[0].height(), 400);

    form.sDecimalSpinEdit2->setText("200"); // typing H sets W
    EXPECT_EQ(W(), "250");

    form.sSpeedButton2Click(); // Reset
    EXPECT_EQ(W(), "1000");
    EXPECT_EQ(H(), "800");
    EXPECT_EQ(preview()[0].width(), 1000);
    form.sDecimalSpinEdit1->setText("250");
    EXPECT_EQ(H(), "200");

    form.sSpeedButton1->setChecked(false); // unconstrained
    form.sDecimalSpinEdit1->setText("300");
    EXPECT_EQ(H(), "200");
    EXPECT_EQ(preview()[0].width(), 300);
    EXPECT_EQ(preview()[0].height(), 200);

    form.sDecimalSpinEdit3->clear(); // an empty field stops the rebuild
    form.sDecimalSpinEdit1->setText("400");
    EXPECT_EQ(preview()[0].width(), 300);
}

TEST_F(ExportDialog, InsetControls)
{
    Open();
    form.sTrackBar1->setValue(50);
    EXPECT_EQ(preview()[1].transparency, 127);
    form.sTrackBar1->setValue(0);
    ASSERT_EQ(preview().count(), 2); // invisible but present
    EXPECT_EQ(preview()[1].transparency, 0);
    form.sTrackBar1->setValue(100);

    form.sCheckBox2->setChecked(false);
    form.sCheckBox2Click();
    EXPECT_EQ(preview()[1].width(), 200);
    EXPECT_EQ(preview()[1].height(), 150);
    EXPECT_FALSE(form.sDecimalSpinEdit5->isEnabled());

    // Anchors move the inset; the scale re-places it at the same anchor.
    form.AnchorButtons[8]->click();
    EXPECT_EQ(X(), "750");
    EXPECT_EQ(Y(), "600");
    form.sSpeedButton14->click(); // "2 x"
    EXPECT_EQ(preview()[1].width(), 400);
    EXPECT_EQ(X(), "550");
    EXPECT_EQ(preview()[1].posX, 550);

    form.sCheckBox1->setChecked(false);
    form.sCheckBox1Click();
    EXPECT_EQ(preview().count(), 1);
    EXPECT_FALSE(form.AnchorButtons[0]->isEnabled());
    imaging::LayerStack out;
    form.ComposePicture(out);
    EXPECT_EQ(out.at(0).bitmap.row(700)[600] & 0xFFFFFFu, imaging::MakePixel(200, 40, 40) & 0xFFFFFFu);
}

TEST_F(ExportDialog, ScaleOnAnOddWidthTruncates)
{
    Open();
    form.sSpeedButton1->setChecked(false);
    form.sDecimalSpinEdit1->setText("1003");
    form.sCheckBox2->setChecked(false);
    form.sCheckBox2Click();
    form.sSpeedButton13->click(); // "1.5 x"
    EXPECT_EQ(preview()[1].width(), 300);
}

TEST_F(ExportDialog, NoFaceMeansNoInset)
{
    Open(imaging::Layer());
    EXPECT_EQ(preview().count(), 1);
    EXPECT_EQ(preview()[0].width(), 1000);
    form.AnchorButtons[4]->click();
    form.sSpeedButton14->click();
    EXPECT_EQ(preview().count(), 1);
}

TEST_F(ExportDialog, SizeThatCannotBeMadeKeepsTheLastPreviewAndSaysSo)
{
    const struct Case {
        const char* h; // typed first, with Constrain up; null: left as it is
        const char* w; // typed last, with Constrain down when h is null
        const char* told;
    } cases[] = {
        {"60000", "60000", "60000 x 60000"},
        {nullptr, "20000", "20000 x 16000"}, // sides allowed, too many pixels
        {"20", "65536", "65536 x 20"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        form.sSpeedButton2->click(); // Reset
        form.sSpeedButton1->setChecked(c.h == nullptr);
        if (c.h)
            form.sDecimalSpinEdit2->setText(c.h);
        const int lastW = preview()[0].width(), lastH = preview()[0].height();
        prompter.shown.clear();
        form.sDecimalSpinEdit1->setText(c.w);
        ASSERT_FALSE(prompter.shown.isEmpty());
        EXPECT_TRUE(prompter.shown.last().text.contains(c.told)) << prompter.shown.last().text.toStdString();
        EXPECT_EQ(preview()[0].width(), lastW);
        EXPECT_EQ(preview()[0].height(), lastH);
        EXPECT_EQ(preview().count(), 2);
    }
}

// Every output carries the picture the fields describe, or nothing: while a
// typed value cannot be made (or is no number) the preview keeps the last
// picture made, and each output says so instead of passing that one on.
TEST_F(ExportDialog, OutputsCarryOnlyThePictureTheFieldsDescribe)
{
    QTemporaryDir dir;
    Open();
    const QString savePath = dir.path() + "/out.png";
    const QString mailPath = dir.path() + "/mail.jpg";
    form.AppDataDir = dir.path();
    int saveDialogs = 0;
    form.RunSaveDialog = [&] {
        ++saveDialogs;
        return savePath;
    };
    form.ShowOpenFileForm = [](const QString&) {};
    form.SendMail = [](const std::function<QStringList()>& makeMail) { makeMail(); };
    QSize handedOn;
    form.ShowPreview = [&](QWidget*, const imaging::Layer& p) { handedOn = QSize(p.width(), p.height()); };
    form.PrintPicture = [&](QWidget*, const imaging::Layer& p) { handedOn = QSize(p.width(), p.height()); };
    auto fileSize = [](const QString& path) {
        int w = 0, h = 0;
        return imaging::PictureSize(path.toStdString(), w, h) ? QSize(w, h) : QSize();
    };

    // Each output run once: the size of the picture it carried, invalid when none.
    const struct Output {
        const char* name;
        std::function<QSize()> run;
    } outputs[] = {
        {"Preview", [&] { form.sSpeedButton19Click(); return handedOn; }},
        {"Save", [&] { form.sBitBtn4Click(); return fileSize(savePath); }},
        {"Mail", [&] { form.sBitBtn6Click(); return fileSize(mailPath); }},
        {"Print", [&] { form.sBitBtn5Click(); return handedOn; }},
    };
    // Typed key by key, as a user does, over the whole field.
    const struct Typed {
        const char* name;
        QLineEdit* field;
        const char* text;
        QSize made;       // the picture the outputs carry; invalid: none
        const char* told; // part of the message when they refuse
    } typed[] = {
        {"fits", form.sDecimalSpinEdit1, "500", QSize(500, 400), nullptr},
        {"too wide", form.sDecimalSpinEdit1, "20000", QSize(), "20000 x 16000"},
        // "6553" on the way is made; the last key is not.
        {"the largest side", form.sDecimalSpinEdit1, "65535", QSize(), "65535 x 52428"},
        {"too small", form.sDecimalSpinEdit1, "5", QSize(), "5 x 800"},
        {"no width", form.sDecimalSpinEdit1, "", QSize(), "width field"},
        {"no X", form.sDecimalSpinEdit3, "", QSize(), "X field"},
    };
    for (const Typed& t : typed) {
        for (const Output& o : outputs) {
            SCOPED_TRACE(std::string(t.name) + ", " + o.name);
            form.sSpeedButton2Click(); // Reset, and the inset back at its anchor
            form.sSpeedButton3Click();
            ASSERT_EQ(preview()[0].width(), 1000);
            t.field->clear();
            for (int n = 1; n <= int(qstrlen(t.text)); ++n)
                t.field->setText(QString::fromLatin1(t.text, n));
            QFile::remove(savePath);
            QFile::remove(mailPath);
            handedOn = QSize();
            saveDialogs = 0;
            prompter.shown.clear();

            EXPECT_EQ(o.run(), t.made);
            if (t.told) {
                ASSERT_EQ(prompter.shown.size(), 1);
                EXPECT_TRUE(prompter.shown[0].text.contains(t.told)) << prompter.shown[0].text.toStdString();
                EXPECT_EQ(saveDialogs, 0); // refused before a path is asked for
            } else {
                EXPECT_TRUE(prompter.shown.isEmpty());
            }
        }
    }

    // A border too wide to make keeps the last inset: the same refusal.
    form.sSpeedButton2Click();
    form.sSpeedButton3Click();
    form.sDecimalSpinEdit5->setText("999999");
    ASSERT_FALSE(prompter.shown.isEmpty());
    prompter.shown.clear();
    form.sBitBtn4Click();
    EXPECT_FALSE(QFile::exists(savePath));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("too large")) << prompter.shown[0].text.toStdString();
}

TEST_F(ExportDialog, DraggingTheInsetWritesItsPlaceWithoutRebuilding)
{
    Open();
    LayerView* view = form.ImageEn1;
    view->setZoom(50); // the whole picture in sight
    view->setScroll(0, 0);
    QApplication::processEvents();
    const QRect box = view->layerViewRect(1);
    const QPoint from = box.center();
    const QPoint to = from + QPoint(-60, -20);
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(view->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // 60 and 20 screen pixels at 50 % are 120 and 40 picture pixels.
    EXPECT_EQ(X(), "-95");
    EXPECT_EQ(Y(), "560");
    EXPECT_EQ(preview()[1].posX, -95);

    // The final picture keeps the output size with the inset cut at the edge.
    imaging::LayerStack out;
    form.ComposePicture(out);
    EXPECT_EQ(out.at(0).width(), 1000);
    EXPECT_EQ(out.at(0).height(), 800);
}

// A new picture size never leaves the inset off the picture (and so silently
// missing from the output): at its anchor it goes to the anchor's place on
// the new size, moved by the user it comes in only as far as needed.
TEST_F(ExportDialog, NewPictureSizeKeepsTheInsetOnThePicture)
{
    struct Case {
        const char* name;
        QString x, y;           // typed by the user; empty: left at the anchor
        QString w;              // the new width (Constrain keeps 5 : 4)
        int wantX, wantY;
    };
    const Case cases[] = {
        // iw = 100, ih = 75, m = 25: bottom left is (12, 400 - 75 - 25).
        {"at its anchor", "", "", "500", 12, 300},
        // 130 x 105 with its border: right and bottom edges at 500 x 400.
        {"typed near the far corner", "800", "650", "500", 370, 295},
        {"typed where it still fits", "100", "50", "500", 100, 50},
        // Larger than the picture: at its top left.
        {"on a tiny picture", "40", "30", "20", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (!c.x.isEmpty()) {
            form.sDecimalSpinEdit3->setText(c.x);
            emit form.sDecimalSpinEdit3->textEdited(c.x);
            form.sDecimalSpinEdit4->setText(c.y);
            emit form.sDecimalSpinEdit4->textEdited(c.y);
        }
        form.sDecimalSpinEdit1->setText(c.w);
        EXPECT_EQ(X(), QString::number(c.wantX));
        EXPECT_EQ(Y(), QString::number(c.wantY));
        ASSERT_EQ(preview().count(), 2);
        EXPECT_EQ(preview()[1].posX, c.wantX);
        EXPECT_EQ(preview()[1].posY, c.wantY);
        form.sSpeedButton2Click(); // Reset: back to 1000 x 800
    }

    // A width typed key by key passes through small sizes ("5" is refused,
    // 50 x 40 would move the inset in): where it ends up depends only on the
    // size typed and on where the user put it.
    Open();
    form.sDecimalSpinEdit3->setText("100");
    emit form.sDecimalSpinEdit3->textEdited("100");
    form.sDecimalSpinEdit4->setText("50");
    emit form.sDecimalSpinEdit4->textEdited("50");
    for (const char* typed : {"5", "50", "500"})
        form.sDecimalSpinEdit1->setText(typed);
    EXPECT_EQ(X(), "100");
    EXPECT_EQ(Y(), "50");
    EXPECT_EQ(preview()[1].posX, 100);
    EXPECT_EQ(preview()[1].posY, 50);

        // Dragged past the edge, then a smaller size: the inset is in the output.
    Open();
    preview()[1].posX = 700;
    preview()[1].posY = 600;
    form.ImageEn1LayerNotify(1);
    form.sDecimalSpinEdit1->setText("400"); // 400 x 320, inset 80 x 60 + border
    EXPECT_EQ(preview()[1].posX, 400 - 110);
    EXPECT_EQ(preview()[1].posY, 320 - 90);
    imaging::LayerStack out;
    form.ComposePicture(out);
    EXPECT_EQ(out.at(0).bitmap.row(275)[340] & 0xFFFFFFu, imaging::MakePixel(30, 190, 60) & 0xFFFFFFu);
}

TEST_F(ExportDialog, ZoomButtonsAndKeys)
{
    Open();
    form.ZoomNormalClick();
    EXPECT_FALSE(form.ZoomNormal->isEnabled());
    form.ZoomBigButtonClick();
    form.ZoomSmallButtonClick();
    EXPECT_DOUBLE_EQ(form.ImageEn1->zoom(), 105.0);
    EXPECT_TRUE(form.ZoomNormal->isEnabled());
    EXPECT_TRUE(form.FormKeyUp(Qt::Key_0, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(form.ImageEn1->zoom(), form.ImageEn1->fitZoom());
    EXPECT_FALSE(form.ZoomFit->isEnabled());
    EXPECT_FALSE(form.FormKeyUp(Qt::Key_0, Qt::NoModifier));
}

// A typed size changes the picture and with it the fit zoom: Fit to Screen
// is enabled exactly when that zoom differs from the current one, at once.
TEST_F(ExportDialog, FitFollowsATypedSize)
{
    Open();
    const struct {
        const char* step;
        std::function<void()> act;
        int w;
        bool fitEnabled;
    } steps[] = {
        {"shown: fitted", [] {}, 1000, false},
        {"a smaller size typed", [&] { form.sDecimalSpinEdit1->setText("500"); }, 500, true},
        {"Fit", [&] { form.ZoomFitClick(); }, 500, false},
        {"a larger size typed", [&] { form.sDecimalSpinEdit1->setText("2000"); }, 2000, true},
        {"Ctrl+0", [&] { form.FormKeyUp(Qt::Key_0, Qt::ControlModifier); }, 2000, false},
        {"Reset", [&] { form.sSpeedButton2Click(); }, 1000, true},
        {"a size below 10 changes nothing", [&] { form.sDecimalSpinEdit1->setText("9"); }, 1000, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(form.ImageEn1->pictureWidth(), s.w);
        EXPECT_EQ(form.ZoomFit->isEnabled(), s.fitEnabled);
        EXPECT_EQ(form.ZoomFit->isEnabled(), form.ImageEn1->fitZoom() != form.ImageEn1->zoom());
        EXPECT_EQ(form.ZoomNormal->isEnabled(), form.ImageEn1->zoom() != 100.0);
    }
}

TEST_F(ExportDialog, SaveWritesThePreviewAndShowsTheNoticeOnlyAfterAWrite)
{
    QTemporaryDir dir;
    Open();
    QStringList notices;
    QString answer = dir.path() + "/out.png";
    form.RunSaveDialog = [&] { return answer; };
    form.ShowOpenFileForm = [&](const QString& p) { notices << p; };
    form.sBitBtn4Click();
    ASSERT_EQ(notices, QStringList{answer});
    imaging::Layer saved;
    ASSERT_TRUE(imaging::LoadPicture(answer.toStdString(), saved));
    EXPECT_EQ(saved.width(), 1000);
    EXPECT_EQ(saved.height(), 800);
    // The inset is in the file at (25, 600) .. (254, 779).
    EXPECT_EQ(saved.bitmap.row(690)[140] & 0xFFFFFFu, imaging::MakePixel(30, 190, 60) & 0xFFFFFFu);

    answer.clear(); // cancelled
    form.sBitBtn4Click();
    answer = dir.path() + "/missing/folder/out.jpg"; // cannot be written
    form.sBitBtn4Click();
    EXPECT_EQ(notices.size(), 1);
    ASSERT_FALSE(prompter.shown.isEmpty());
}

TEST_F(ExportDialog, MailRewritesMailJpgEachTime)
{
    QTemporaryDir dir;
    Open();
    form.AppDataDir = dir.path();
    form.MailSubject = [] { return QString("www.example.org"); };
    QList<QStringList> sent;
    form.SendMail = [&](const std::function<QStringList()>& makeMail) { sent << makeMail(); };
    form.sBitBtn6Click();
    form.sDecimalSpinEdit1->setText("500");
    form.sBitBtn6Click();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[1].contains("Subject=www.example.org"));
    EXPECT_TRUE(sent[1].contains("Attachment0=" + dir.path() + "/mail.jpg"));
    int w = 0, h = 0;
    ASSERT_TRUE(imaging::PictureSize((dir.path() + "/mail.jpg").toStdString(), w, h));
    EXPECT_EQ(w, 500); // the newer picture
}

} // namespace
