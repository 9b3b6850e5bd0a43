// Draws the pictures of the export dialog, the save notice, the upload
// dialog and the order form: the nine anchor pictures, the constrain and
// restart pictures, the file picture, the T-shirt and mug pictures and the
// payment button.
//
//   cmake --build <build> --target make_output_art
//   QT_QPA_PLATFORM=offscreen <build>/tools/make_output_art <repository>/resources
//
// The output is committed; run this again only to change the art.
#include "ArtCommon.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace art;

namespace {

// The pale floor behind the T-shirt and the mug.
void Floor(QPainter& p, const QRect& rect)
{
    QLinearGradient floor(0, 0, 0, 400);
    floor.setColorAt(0, QColor(236, 240, 246));
    floor.setColorAt(1, QColor(214, 221, 232));
    p.fillRect(rect, floor);
}

// A picture frame with a small face square at one of nine places.
void Anchor(int index)
{
    QImage img = Canvas(28, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(1.5, 1.5, 25, 19), 2, 2);
    const int column = index % 3, row = index / 3;
    const double x = 4 + column * 7.0, y = 4 + row * 5.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(x, y, 6, 4.5), 1, 1);
    Save(img, QStringLiteral("pictures/output/anchor%1.png").arg(index));
}

void Constrain()
{
    QImage img = Canvas(24, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2.2));
    p.setBrush(Qt::NoBrush);
    // Two chain links.
    p.drawRoundedRect(QRectF(3, 8, 10, 8), 4, 4);
    p.drawRoundedRect(QRectF(11, 8, 10, 8), 4, 4);
    Save(img, "pictures/output/constrain.png");
}

void Restart()
{
    QImage img = Canvas(24, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(20.5, 2.5);
    head.lineTo(20.5, 10);
    head.lineTo(13.5, 8);
    head.closeSubpath();
    p.fillPath(head, kBlue);
    Save(img, "pictures/output/restart.png");
}

void File()
{
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(27, 9);
    page.lineTo(27, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // A small landscape: this is a picture file.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 210, 250));
    p.drawRect(QRectF(9, 13, 15, 13));
    QPainterPath hill;
    hill.moveTo(9, 26);
    hill.lineTo(15, 18);
    hill.lineTo(19, 23);
    hill.lineTo(21, 21);
    hill.lineTo(24, 26);
    hill.closeSubpath();
    p.setBrush(QColor(39, 174, 96));
    p.drawPath(hill);
    p.setBrush(kOrange);
    p.drawEllipse(QRectF(19, 14.5, 3.5, 3.5));
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(QColor(230, 234, 240));
    QPainterPath fold;
    fold.moveTo(20, 2);
    fold.lineTo(20, 9);
    fold.lineTo(27, 9);
    p.drawPath(fold);
    Save(img, "pictures/output/file.png");
}

// A white T-shirt with a framed picture printed on its chest.
void Tee()
{
    QImage img = Canvas(400, 400);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Floor(p, img.rect());
    QPainterPath shirt;
    shirt.moveTo(150, 60);
    shirt.cubicTo(170, 85, 230, 85, 250, 60);
    shirt.lineTo(330, 95);
    shirt.lineTo(365, 175);
    shirt.lineTo(310, 195);
    shirt.lineTo(295, 165);
    shirt.lineTo(295, 350);
    shirt.lineTo(105, 350);
    shirt.lineTo(105, 165);
    shirt.lineTo(90, 195);
    shirt.lineTo(35, 175);
    shirt.lineTo(70, 95);
    shirt.closeSubpath();
    p.setPen(QPen(QColor(150, 160, 175), 2));
    p.setBrush(Qt::white);
    p.drawPath(shirt);
    // Collar.
    p.setPen(QPen(QColor(190, 198, 210), 6));
    p.drawArc(QRectF(160, 40, 80, 50), 200 * 16, 140 * 16);
    // The print.
    const QRectF print(150, 150, 100, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 210, 250));
    p.drawRoundedRect(print, 6, 6);
    p.setBrush(QColor(250, 210, 170));
    p.drawEllipse(QRectF(178, 168, 44, 52));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(165, 222, 70, 38), 14, 14);
    Save(img, "pictures/output/tee.png");
}

// A white mug with a picture on its side.
void Mug()
{
    QImage img = Canvas(400, 400);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Floor(p, img.rect());
    // Shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(80, 320, 240, 36));
    // Handle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 168, 180), 30));
    p.drawEllipse(QRectF(255, 150, 95, 120));
    p.setPen(QPen(QColor(232, 235, 241), 26));
    p.drawEllipse(QRectF(255, 150, 95, 120));
    // Body.
    QLinearGradient body(90, 0, 290, 0);
    body.setColorAt(0, QColor(220, 224, 232));
    body.setColorAt(0.35, Qt::white);
    body.setColorAt(1, QColor(205, 210, 220));
    p.setPen(QPen(QColor(160, 168, 180), 2));
    p.setBrush(body);
    QPainterPath cup;
    cup.moveTo(90, 100);
    cup.lineTo(90, 320);
    cup.quadTo(190, 350, 290, 320);
    cup.lineTo(290, 100);
    cup.closeSubpath();
    p.drawPath(cup);
    p.setBrush(QColor(235, 238, 244));
    p.drawEllipse(QRectF(90, 85, 200, 30));
    // The print.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 210, 250));
    p.drawRoundedRect(QRectF(135, 160, 110, 110), 8, 8);
    p.setBrush(QColor(250, 210, 170));
    p.drawEllipse(QRectF(167, 175, 46, 54));
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(150, 232, 80, 38), 14, 14);
    Save(img, "pictures/output/mug.png");
}

// The payment button: a rounded "Pay Now" button with a card.
void Pay()
{
    QImage img = Canvas(170, 52);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, 52);
    face.setColorAt(0, QColor(255, 205, 90));
    face.setColorAt(1, QColor(242, 160, 40));
    p.setPen(QPen(QColor(190, 120, 20), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1, 1, 168, 50), 24, 24);
    // Card.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(18, 15, 32, 22), 3, 3);
    p.setBrush(kOrange.lighter(120));
    p.drawRect(QRectF(18, 20, 32, 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(22, 29, 12, 3));
    QFont font("DejaVu Sans");
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(58, 0, 106, 52), Qt::AlignCenter, "Pay Now");
    Save(img, "pictures/output/pay.png");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_output_art <resources folder>\n");
        return 2;
    }
    Root() = QString::fromLocal8Bit(argv[1]);
    for (int i = 0; i < 9; ++i)
        Anchor(i);
    Constrain();
    Restart();
    File();
    Tee();
    Mug();
    Pay();
    return 0;
}
