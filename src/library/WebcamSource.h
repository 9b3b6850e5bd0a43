#pragma once
// Where the webcam window's frames come from. The window talks only to this
// interface: the program uses the Qt Multimedia camera (MakeCameraSource),
// tests feed frames of their own.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class WebcamSource : public QObject {
    Q_OBJECT
public:
    // A stream format the device offers ("Setting").
    struct Format {
        QString text; // for the list, e.g. "640 x 480, YUYV, 30 fps"
        int width = 0, height = 0;
    };
    // A device setting the device offers ("Filter"): a whole number in min..max.
    struct Control {
        QString name;
        int minimum = 0, maximum = 0, value = 0;
    };

    using QObject::QObject;
    ~WebcamSource() override = default;

    // The names of the video inputs, in the system's order.
    virtual QStringList InputNames() = 0;
    // True once capture runs (the "graph" is built); a second start does nothing.
    virtual bool IsRunning() const = 0;
    // Opens input index and starts capture, preferring a width x height
    // format when the device offers one (else the device's own default).
    // False when there is no such input or it cannot be opened.
    virtual bool Start(int input, int width, int height) = 0;
    // Stops capture (the next Start may open another input).
    virtual void Stop() = 0;
    // The running input's formats, the one in use, and a change of format.
    virtual QList<Format> Formats() = 0;
    virtual int CurrentFormat() = 0;
    virtual bool SetFormat(int index) = 0;
    // The running input's adjustable settings, and a change of one.
    virtual QList<Control> Controls() = 0;
    virtual bool SetControl(const QString& name, int value) = 0;

signals:
    // A new picture from the device (GUI thread).
    void NewFrame(const QImage& frame);
    // The running device failed (unplugged, busy, refused a format): the
    // system's description. Frames may stop coming.
    void Error(const QString& description);
};

// The system's cameras through Qt Multimedia.
std::unique_ptr<WebcamSource> MakeCameraSource();
