#pragma once
// TWebcamForm ("Capture Picture from Webcam"): the live picture of a video
// capture device, "Take Picture" into a numbered strip, pick one, and save
// the picked snapshot as "Webcam<N>.bmp" into a photo category.
//
// The library panel makes the window with itself as owner, calls
// SetSaveFolder with the current photo category, shows it with exec() and,
// after OK (Select), calls SaveCapturedPicture and adds the returned file.
//
// Frames come from a WebcamSource (the system's camera unless MakeSource is
// replaced), so tests feed their own. With no camera (or one that fails) the
// window opens, the live view says so, and "Take Picture" stays disabled
// until a frame arrives.

#include "library/WebcamSource.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSoundEffect;
class QToolButton;
class WebcamView;

class TWebcamForm : public QDialog {
    Q_OBJECT
public:
    // source null: one from MakeSource.
    explicit TWebcamForm(QWidget* owner = nullptr, std::unique_ptr<WebcamSource> source = nullptr);
    ~TWebcamForm() override;

    void SetSaveFolder(const QString& folder);
    QString SaveFolder() const { return saveFolder_; }
    // Saves the captured view's picture (the last one taken, or the strip
    // picture last selected) as SaveFolder/"Webcam" N ".bmp" with the first
    // free N and returns that path. A failed save is reported and gives an
    // empty path.
    QString SaveCapturedPicture();
    // The first free "Webcam<N>.bmp" in folder, N = 0, 1, ...: free as the
    // library's file operations count it (FreeLibraryName): no picture of
    // that base name, of any type and in any letter case, and no side file.
    static QString FreeSaveName(const QString& folder);

    // The frame source of new windows (default: the system's cameras).
    static std::function<std::unique_ptr<WebcamSource>()> MakeSource;
    // Plays the shutter sound; replaceable (default: the shipped sound).
    std::function<void()> PlayShutter;

    // --- handlers (reachable so tests can drive the window) ---
    // Every activation as the program's active form: the input list is
    // filled again, "Refresh" clicked and PictureCount set back to 0.
    void FormActivate();
    void sSpeedButton2Click(); // "Refresh": starts capture unless it runs
    void sSpeedButton1Click(); // "Take Picture"
    void sSpeedButton5Click(); // "Remove"
    void sSpeedButton3Click(); // "Filter": the device's settings
    void sSpeedButton4Click(); // "Setting": the device's stream formats
    void ImageGroupDblClick();

    int PictureCount() const { return pictureCount_; }
    QImage LivePicture() const;
    QImage CapturedPicture() const;
    // True when no capture device could be started.
    bool NoCamera() const { return noCamera_; }
    // The strip's captions, left to right.
    QStringList StripCaptions() const;

    // --- controls (object names as the form names them) ---
    WebcamView* ImageEn1 = nullptr; // live view
    WebcamView* ImageEn2 = nullptr; // captured view
    QToolButton* sSpeedButton1 = nullptr;
    QComboBox* sComboBox1 = nullptr;
    QToolButton* sSpeedButton2 = nullptr;
    QToolButton* sSpeedButton3 = nullptr;
    QToolButton* sSpeedButton4 = nullptr;
    QLabel* sLabel3 = nullptr;
    QListWidget* ImageGroup = nullptr;
    QToolButton* sSpeedButton5 = nullptr;
    QPushButton* sButton1 = nullptr; // "Select"
    QPushButton* sButton2 = nullptr; // "Close"

protected:
    bool event(QEvent* e) override;

private:
    void ImageEn1DShowNewFrame(const QImage& frame);
    // Starts input index (the live view blank until its first frame); the
    // live view says so when it cannot.
    void StartInput(int index);
    void CameraError(const QString& description);
    void ImageGroupImageSelect();
    void UpdateSelectButton();
    void PlayDefaultShutter();

    std::unique_ptr<WebcamSource> source_;
    QString saveFolder_;
    int pictureCount_ = 0;
    bool noCamera_ = false;
    QString runningInput_; // the name of the device capture runs on
    bool activatedBefore_ = false;
    bool otherFormActive_ = false;
    QSoundEffect* sound_ = nullptr;
};

// A fitted picture over a chessboard; with no picture, a message (the live
// view without camera) or a wallpaper (the captured view).
class WebcamView : public QWidget {
    Q_OBJECT
public:
    explicit WebcamView(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    QImage Picture() const { return picture_; }
    // Shown, instead of the wallpaper, while there is no picture.
    void SetMessage(const QString& message);
    QString Message() const { return message_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
    QString message_;
};
