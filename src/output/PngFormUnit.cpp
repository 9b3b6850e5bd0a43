#include "output/PngFormUnit.h"

#include <QMouseEvent>
#include <QPainter>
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
    if (!picture_.isNull())
        picture_ = picture_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

bool TPngForm::UpdateLayered(int percent)
{
    setFixedSize(picture_.size());
    alpha_ = ConstantAlpha(percent);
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
    p.setOpacity(alpha_ / 255.0);
    p.drawImage(0, 0, picture_);
}

void TPngForm::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    hide();
}
