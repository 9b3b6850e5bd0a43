#include "output/PngFormUnit.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

TPngForm::TPngForm(QWidget* owner, const QString& path)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("PngForm");
    setWindowTitle("PngForm");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TPngForm::Timer1Timer);
    picture_ = QImage(path);
    if (!picture_.isNull()) {
        picture_ = picture_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The window takes the picture's shape, so where no compositing
        // manager blends it nothing but the picture is drawn (a translucent
        // window there would show black where the picture is transparent).
        setMask(ShapeOf(picture_));
    }
    UpdateLayered(0);
}

TPngForm::~TPngForm() = default;

int TPngForm::ConstantAlpha(int percent)
{
    if (percent < 0 || percent > 100)
        percent = 100;
    // Formed in extended precision, where 2.55 lies just below its decimal
    // value: 20 % gives 50 and 100 % gives 254.
    const long double factor = 2.55;
    return int(percent * factor);
}

QRegion TPngForm::ShapeOf(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return QRegion(picture.rect());
    // Pixels of alpha 128 and more belong to the shape.
    return QRegion(QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither)));
}

bool TPngForm::UpdateLayered(int percent)
{
    setFixedSize(picture_.size());
    alpha_ = ConstantAlpha(percent);
    // The fade is the window's opacity: a compositing manager fades it, and
    // without one the tip simply shows (painting it fainter would darken it).
    setWindowOpacity(alpha_ / 255.0);
    update();
    return !picture_.isNull();
}

void TPngForm::SetOffset(int x, int y)
{
    OffsetX = x;
    OffsetY = y;
}

void TPngForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Timer1->start();
}

void TPngForm::Timer1Timer()
{
    Tag += 20;
    if (Tag >= 100) {
        Tag = 100;
        Timer1->stop();
    }
    UpdateLayered(Tag);
}

void TPngForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, picture_);
}

void TPngForm::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    hide();
}
