// The webcam window with a frame source of our own: the numbered strip,
// taking, removing and selecting pictures, the save name and the save, and
// the window without any camera.

#include "LibraryFixture.h"

#include "documents/Prompt.h"
#include "imaging/PictureIO.h"
#include "library/WebcamFormUnit.h"
#include "library/WebcamSource.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class FakeSource : public WebcamSource {
public:
    QStringList inputs{"Camera A", "Camera B"};
    QStringList refused; // inputs that cannot be opened
    bool running = false;
    int starts = 0;
    int startedInput = -1;

    QStringList InputNames() override { return inputs; }
    bool IsRunning() const override { return running; }
    bool Start(int input, int, int) override
    {
        ++starts;
        if (input < 0 || input >= inputs.size() || refused.contains(inputs[input]))
            return false;
        running = true;
        startedInput = input;
        return true;
    }
    void Stop() override { running = false; }
    QList<Format> formats;
    int format = -1;
    QList<Control> controls;
    QList<QPair<QString, int>> controlChanges;

    QList<Format> Formats() override { return running ? formats : QList<Format>(); }
    int CurrentFormat() override { return format; }
    bool SetFormat(int index) override
    {
        format = index;
        return true;
    }
    QList<Control> Controls() override { return running ? controls : QList<Control>(); }
    bool SetControl(const QString& name, int value) override
    {
        controlChanges.append({name, value});
        return true;
    }

    void Fail(const QString& description) { emit Error(description); }
    // A frame from the running device (none when nothing runs).
    void Feed(QColor colour, QSize size = QSize(64, 48))
    {
        if (!running)
            return;
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colour);
        emit NewFrame(frame);
    }
};

struct Window {
    explicit Window(QStringList inputs = {"Camera A", "Camera B"})
    {
        auto fake = std::make_unique<FakeSource>();
        fake->inputs = inputs;
        source = fake.get();
        form = std::make_unique<TWebcamForm>(nullptr, std::move(fake));
        form->PlayShutter = [this] { ++shutters; };
        form->FormActivate();
        source->Feed(Qt::gray);
    }
    FakeSource* source;
    std::unique_ptr<TWebcamForm> form;
    int shutters = 0;
};

QRgb Centre(const QImage& img)
{
    return img.pixel(img.width() / 2, img.height() / 2);
}

} // namespace

TEST(Webcam, StripNumberingTakeRemoveAndActivate)
{
    // T: take a picture; Rn: select strip picture n (0-based) and remove it;
    // R: remove with nothing selected; A: the window is activated again.
    const struct {
        const char* steps;
        QStringList captions;
        bool selectEnabled;
    } cases[] = {
        {"", {}, false},
        {"T", {"1"}, true},
        {"T T T", {"1", "2", "3"}, true},
        {"T T T R1", {"1", "3"}, true},
        {"T R0", {}, false},
        {"T T R", {"1", "2"}, true},
        {"T T A T", {"1", "2", "1"}, true},
        {"T T R1 T", {"1", "3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        Window w;
        int takes = 0;
        for (const QString& step : QString(c.steps).split(' ', Qt::SkipEmptyParts)) {
            if (step == "T") {
                w.form->sSpeedButton1Click();
                ++takes;
            } else if (step == "A") {
                w.form->FormActivate();
            } else if (step == "R") {
                w.form->ImageGroup->clearSelection();
                w.form->sSpeedButton5Click();
            } else {
                w.form->ImageGroup->setCurrentRow(step.mid(1).toInt());
                w.form->sSpeedButton5Click();
            }
        }
        EXPECT_EQ(w.form->StripCaptions(), c.captions);
        EXPECT_EQ(w.form->sButton1->isEnabled(), c.selectEnabled);
        EXPECT_EQ(w.shutters, takes);
    }
}

TEST(Webcam, TakingCopiesTheLiveFrameAndSelectingShowsAStripPicture)
{
    Window w;
    EXPECT_EQ(w.form->sComboBox1->count(), 2);
    EXPECT_EQ(w.form->sComboBox1->currentText(), "Camera A");
    EXPECT_TRUE(w.source->running);
    EXPECT_EQ(w.source->startedInput, 0);

    w.source->Feed(Qt::red);
    EXPECT_EQ(Centre(w.form->LivePicture()), QColor(Qt::red).rgb());
    w.form->sSpeedButton1Click();
    w.source->Feed(Qt::green);
    w.form->sSpeedButton1Click();
    w.source->Feed(Qt::blue);
    // The captured view keeps the last picture taken, whatever comes live.
    EXPECT_EQ(Centre(w.form->CapturedPicture()), QColor(Qt::green).rgb());
    w.form->ImageGroup->setCurrentRow(0);
    EXPECT_EQ(Centre(w.form->CapturedPicture()), QColor(Qt::red).rgb());
    // Removing the selected one shows the one that took its place.
    w.form->sSpeedButton5Click();
    EXPECT_EQ(Centre(w.form->CapturedPicture()), QColor(Qt::green).rgb());
    w.form->sSpeedButton5Click();
    EXPECT_TRUE(w.form->CapturedPicture().isNull());

    // A second activation refills the list but starts nothing new.
    w.form->FormActivate();
    EXPECT_EQ(w.source->starts, 1);
    // Another input switches the device.
    w.form->sComboBox1->setCurrentIndex(1);
    emit w.form->sComboBox1->activated(1);
    EXPECT_EQ(w.source->startedInput, 1);
}

TEST(Webcam, DoubleClickSelectsOnlyWithPicturesAndEscapeCloses)
{
    Window w;
    w.form->ImageGroupDblClick();
    EXPECT_EQ(w.form->result(), QDialog::Rejected);
    EXPECT_FALSE(w.form->isVisible());
    w.form->sSpeedButton1Click();
    w.form->ImageGroupDblClick();
    EXPECT_EQ(w.form->result(), QDialog::Accepted);

    Window escape;
    escape.form->show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(escape.form.get(), &key);
    EXPECT_FALSE(escape.form->isVisible());
    EXPECT_EQ(escape.form->result(), QDialog::Rejected);
}

TEST(Webcam, SaveNameIsTheFirstFreeNumber)
{
    const struct {
        QStringList existing;
        QString expected;
    } cases[] = {
        {{}, "Webcam0.bmp"},
        {{"Webcam0.bmp", "Webcam1.bmp"}, "Webcam2.bmp"},
        {{"Webcam1.bmp"}, "Webcam0.bmp"},
        {{"Webcam0.grvt"}, "Webcam1.bmp"}, // a side file alone takes the name
        // A picture of another type or letter case would share the side file.
        {{"Webcam0.jpg"}, "Webcam1.bmp"},
        {{"Webcam0.BMP", "webcam1.PNG", "WEBCAM2.grvt"}, "Webcam3.bmp"},
        {{"Webcam0.bmp", "Webcam1.grvt", "Webcam2.bmp"}, "Webcam3.bmp"},
        {{"Webcam0.txt", "Webcam0.bmp.new"}, "Webcam0.bmp"}, // no picture, no side file
    };
    for (const auto& c : cases) {
        libtest::Library lib;
        lib.addCategory("Faces");
        for (const QString& name : c.existing) {
            QFile f(lib.folder("Faces") + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(TWebcamForm::FreeSaveName(lib.folder("Faces")), lib.folder("Faces") + "/" + c.expected)
            << c.existing.join(",").toStdString();
    }
}

TEST(Webcam, SavesTheCapturedPictureAsBmpAndReportsAFailure)
{
    libtest::Library lib;
    lib.addCategory("Faces");
    libtest::WritePicture(lib.folder("Faces") + "/Webcam0.bmp");
    Window w;
    w.form->SetSaveFolder(lib.folder("Faces"));
    w.source->Feed(QColor(10, 200, 30), QSize(64, 48));
    w.form->sSpeedButton1Click();
    w.source->Feed(Qt::blue);
    w.form->sSpeedButton1Click();
    w.form->ImageGroup->setCurrentRow(0); // the strip picture last selected is saved

    const QString path = w.form->SaveCapturedPicture();
    ASSERT_EQ(path, lib.folder("Faces") + "/Webcam1.bmp");
    imaging::Layer saved;
    ASSERT_TRUE(imaging::LoadPicture(path.toStdString(), saved));
    EXPECT_EQ(saved.width(), 64);
    EXPECT_EQ(saved.height(), 48);
    const std::uint32_t px = saved.bitmap.row(20)[30];
    EXPECT_EQ(QColor::fromRgb(px).rgb() & 0xFFFFFF, QColor(10, 200, 30).rgb() & 0xFFFFFF);
    QFile head(path);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    EXPECT_EQ(head.read(2), QByteArray("BM"));

    // A folder that is not there: reported with the path, nothing returned.
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    w.form->SetSaveFolder(lib.root() + "/gone");
    EXPECT_TRUE(w.form->SaveCapturedPicture().isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(lib.root() + "/gone/Webcam0.bmp"));
}

TEST(Webcam, WithoutACameraTheWindowSaysSoAndStillWorks)
{
    Window w(QStringList{});
    EXPECT_TRUE(w.form->NoCamera());
    EXPECT_EQ(w.form->windowTitle(), "Capture Picture from Webcam");
    EXPECT_EQ(w.form->sLabel3->text(), "Please make sure that your camera is connected");
    EXPECT_FALSE(w.form->ImageEn1->Message().isEmpty());
    EXPECT_EQ(w.form->sComboBox1->count(), 0);
    // Without frames there is nothing to take: the button is off, and a
    // click from elsewhere takes nothing.
    EXPECT_FALSE(w.form->sSpeedButton1->isEnabled());
    w.form->sSpeedButton1Click();
    EXPECT_TRUE(w.form->StripCaptions().isEmpty());
    EXPECT_TRUE(w.form->CapturedPicture().isNull());
    EXPECT_EQ(w.shutters, 0);
    EXPECT_FALSE(w.form->sButton1->isEnabled());

    // The system's own cameras (none on the test machines): the window opens
    // and nothing fails.
    TWebcamForm real;
    real.PlayShutter = [] {};
    real.show();
    QApplication::processEvents();
    real.FormActivate();
    real.sSpeedButton1Click();
    EXPECT_TRUE(real.StripCaptions().isEmpty());
    EXPECT_FALSE(real.sSpeedButton1->isEnabled());
    EXPECT_TRUE(QFile::exists(":/sounds/Camera.wav"));
}

TEST(Webcam, SettingChoosesAFormatAndFilterSetsDeviceControls)
{
    Window w;
    w.source->formats = {{"640 x 480, YUYV, 30 fps", 640, 480}, {"1280 x 720, MJPEG, 30 fps", 1280, 720}};
    w.source->format = 0;
    w.source->controls = {{"Zoom", 10, 40, 10}};

    // Setting: the device's formats, the one in use current; OK applies the choice.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        dialog->accept();
    });
    w.form->sSpeedButton4Click();
    EXPECT_EQ(listed, (QStringList{"640 x 480, YUYV, 30 fps", "1280 x 720, MJPEG, 30 fps"}));
    EXPECT_EQ(w.source->format, 1);

    // Filter: one slider per control; moving it sets the device at once.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QList<QSlider*> sliders = dialog->findChildren<QSlider*>();
        ASSERT_EQ(sliders.size(), 1);
        EXPECT_EQ(sliders[0]->maximum(), 40);
        sliders[0]->setValue(25);
        dialog->reject();
    });
    w.form->sSpeedButton3Click();
    ASSERT_EQ(w.source->controlChanges.size(), 1);
    EXPECT_EQ(w.source->controlChanges[0], qMakePair(QString("Zoom"), 25));
}

TEST(Webcam, ActivationAfterAnotherWindowOfTheProgramRestartsTheNumbers)
{
    auto fake = std::make_unique<FakeSource>();
    FakeSource* source = fake.get();
    TWebcamForm form(nullptr, std::move(fake));
    form.PlayShutter = [] {};
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(source->starts, 1); // the first activation started capture
    source->Feed(Qt::gray);
    form.sSpeedButton1Click();
    form.sSpeedButton1Click();

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.sSpeedButton1Click();
    EXPECT_EQ(form.StripCaptions(), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(source->starts, 1); // capture kept running
}

TEST(Webcam, SwitchingDevicesAndCameraErrorsShowWhatHappened)
{
    // What happens after Camera A ran and delivered a red frame.
    const struct {
        const char* name;
        std::function<void(Window&)> act;
        QString message;  // the live view's, empty when it shows frames
        QString listed;   // the input list's current entry
    } cases[] = {
        {"switched to B",
         [](Window& w) {
             w.form->sComboBox1->setCurrentIndex(1);
             emit w.form->sComboBox1->activated(1);
         },
         "", "Camera B"},
        {"B refuses",
         [](Window& w) {
             w.source->refused = {"Camera B"};
             w.form->sComboBox1->setCurrentIndex(1);
             emit w.form->sComboBox1->activated(1);
         },
         "Camera B could not be started.", "Camera B"},
        {"A fails", [](Window& w) { w.source->Fail("The camera was unplugged."); }, "The camera was unplugged.",
         "Camera A"},
        {"list refilled while B runs",
         [](Window& w) {
             w.form->sComboBox1->setCurrentIndex(1);
             emit w.form->sComboBox1->activated(1);
             w.form->FormActivate();
         },
         "", "Camera B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.source->Feed(Qt::red);
        ASSERT_TRUE(w.form->sSpeedButton1->isEnabled());
        c.act(w);
        // Never the last device's frame, nothing to take until a new one.
        EXPECT_TRUE(w.form->LivePicture().isNull());
        EXPECT_FALSE(w.form->sSpeedButton1->isEnabled());
        EXPECT_EQ(w.form->ImageEn1->Message(), c.message);
        EXPECT_EQ(w.form->sComboBox1->currentText(), c.listed);
        // The next frame of a running device makes taking possible again.
        w.source->Feed(Qt::green);
        EXPECT_EQ(w.form->sSpeedButton1->isEnabled(), w.source->running);
    }
}
