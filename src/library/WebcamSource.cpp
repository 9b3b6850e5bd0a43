/*
 * Delivers camera pictures through the WebcamSource interface with Qt Multimedia. Start opens a
 * device and joins it to a capture session, whose video sink turns incoming frames into QImages
 * for NewFrame; Stop takes that apart again. A non-null camera_ is the running state that Start,
 * Stop and the setting methods check, while device_ keeps the last device opened. Trouble after a
 * successful Start arrives through the Error signal, not a return value.
 */
#include "library/WebcamSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cmath>

namespace {

class CameraSource : public WebcamSource {
public:
    CameraSource()
    {
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            const QImage image = frame.toImage();
            // A frame that cannot be converted gives a null image; it is dropped so that receivers
            // get only real pictures.
            if (!image.isNull())
                emit NewFrame(image);
        });
    }
    ~CameraSource() override { Stop(); }

    QStringList InputNames() override
    {
        QStringList names;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            names << d.description();
        return names;
    }

    bool IsRunning() const override { return camera_ != nullptr; }

    bool Start(int input, int width, int height) override
    {
        // A running camera is kept whatever input is asked for, so changing devices takes a Stop
        // first.
        if (camera_)
            return true;
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (input < 0 || input >= devices.size())
            return false;
        device_ = devices[input];
        auto camera = std::make_unique<QCamera>(device_);
        if (camera->error() != QCamera::NoError)
            return false;
        // The first format of the wanted size wins, whatever its pixel format or frame rate; with
        // no match the camera keeps its default.
        for (const QCameraFormat& f : device_.videoFormats()) {
            if (f.resolution() == QSize(width, height)) {
                camera->setCameraFormat(f);
                break;
            }
        }
        // Connected before start() so that errors raised while the device opens are forwarded too.
        connect(camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
            if (error != QCamera::NoError)
                emit Error(text.isEmpty() ? QStringLiteral("The camera reported an error.") : text);
        });
        camera_ = std::move(camera);
        session_.setCamera(camera_.get());
        camera_->start();
        return true;
    }

    void Stop() override
    {
        if (!camera_)
            return;
        camera_->stop();
        // The session holds a plain pointer to the camera, so it is detached before the camera is
        // destroyed.
        session_.setCamera(nullptr);
        camera_.reset();
    }

    // Reads device_, not camera_: the list is empty before the first Start and still describes the
    // last device after Stop. Its order is that of videoFormats(), which CurrentFormat and
    // SetFormat index.
    QList<Format> Formats() override
    {
        QList<Format> list;
        for (const QCameraFormat& f : device_.videoFormats()) {
            const QSize r = f.resolution();
            // Rates less than 0.5 apart show as one number: 29.97 to 30 gives "30", 15 to 30 gives
            // "15-30".
            const QString fps = std::abs(f.maxFrameRate() - f.minFrameRate()) < 0.5
                                    ? QString::number(qRound(f.maxFrameRate()))
                                    : QStringLiteral("%1-%2").arg(qRound(f.minFrameRate())).arg(qRound(f.maxFrameRate()));
            list.append({QStringLiteral("%1 x %2, %3, %4 fps")
                             .arg(r.width())
                             .arg(r.height())
                             .arg(PixelFormatName(f.pixelFormat()), fps),
                         r.width(), r.height()});
        }
        return list;
    }

    int CurrentFormat() override
    {
        if (!camera_)
            return -1;
        // Also -1 when the camera's format is not in the device's list.
        return int(device_.videoFormats().indexOf(camera_->cameraFormat()));
    }

    bool SetFormat(int index) override
    {
        const QList<QCameraFormat> formats = device_.videoFormats();
        if (!camera_ || index < 0 || index >= formats.size())
            return false;
        camera_->setCameraFormat(formats[index]);
        // Reads the format back, so a change the camera did not take up returns false.
        return camera_->cameraFormat() == formats[index];
    }

    QList<Control> Controls() override
    {
        QList<Control> list;
        if (!camera_)
            return list;
        const QCamera::Features features = camera_->supportedFeatures();
        // Controls carry whole numbers, so zoom travels in tenths: a maximum factor of 4.0 becomes
        // 40, and the minimum 10 stands for 1.0.
        if (camera_->maximumZoomFactor() > 1.0f)
            list.append({QStringLiteral("Zoom"), 10, int(camera_->maximumZoomFactor() * 10),
                         int(camera_->zoomFactor() * 10)});
        if (features.testFlag(QCamera::Feature::ExposureCompensation))
            list.append({QStringLiteral("Exposure compensation"), -20, 20,
                         int(std::lround(camera_->exposureCompensation() * 10))});
        if (features.testFlag(QCamera::Feature::ColorTemperature))
            list.append({QStringLiteral("Colour temperature"), 2000, 10000,
                         camera_->colorTemperature() > 0 ? camera_->colorTemperature() : 6500});
        return list;
    }

    // Matches the names Controls hands out, so both must change together. Zoom and exposure are
    // divided by 10 again: 25 sets a factor of 2.5. The value is not checked against the range
    // here.
    bool SetControl(const QString& name, int value) override
    {
        if (!camera_)
            return false;
        if (name == QLatin1String("Zoom"))
            camera_->setZoomFactor(float(value) / 10.0f);
        else if (name == QLatin1String("Exposure compensation"))
            camera_->setExposureCompensation(float(value) / 10.0f);
        else if (name == QLatin1String("Colour temperature"))
            camera_->setColorTemperature(value);
        else
            return false;
        return true;
    }

private:
    static QString PixelFormatName(QVideoFrameFormat::PixelFormat f)
    {
        switch (f) {
        case QVideoFrameFormat::Format_Jpeg: return QStringLiteral("MJPEG");
        case QVideoFrameFormat::Format_YUYV: return QStringLiteral("YUYV");
        case QVideoFrameFormat::Format_UYVY: return QStringLiteral("UYVY");
        case QVideoFrameFormat::Format_NV12: return QStringLiteral("NV12");
        case QVideoFrameFormat::Format_YUV420P: return QStringLiteral("I420");
        default: return QStringLiteral("format %1").arg(int(f));
        }
    }

    QMediaCaptureSession session_;
    QVideoSink sink_;
    QCameraDevice device_;
    std::unique_ptr<QCamera> camera_;
};

} // namespace

std::unique_ptr<WebcamSource> MakeCameraSource()
{
    return std::make_unique<CameraSource>();
}
