// Draws the two tip pictures the program shows beside the main window:
// translucent speech bubbles with a short hint each.
//
//   cmake --build <build> --target make_tip_art
//   QT_QPA_PLATFORM=offscreen <build>/tools/make_tip_art <repository>/resources/appdata
//
// The output is committed; run this again only to change the art.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor kInk(44, 62, 80);
const QColor kBlue(47, 128, 237);

// A bubble of w x h whose pointer sits on the left or right edge.
QImage Bubble(int w, int h, bool pointLeft, const QString& title, const QString& text)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int pointer = 22;
    const QRectF body = pointLeft ? QRectF(pointer + 4, 4, w - pointer - 10, h - 12)
                                  : QRectF(4, 4, w - pointer - 10, h - 12);
    QPainterPath path;
    path.addRoundedRect(body, 16, 16);
    QPainterPath arrow;
    const double y = body.top() + 38;
    if (pointLeft) {
        arrow.moveTo(body.left() + 1, y - 14);
        arrow.lineTo(4, y);
        arrow.lineTo(body.left() + 1, y + 14);
    } else {
        arrow.moveTo(body.right() - 1, y - 14);
        arrow.lineTo(w - 6, y);
        arrow.lineTo(body.right() - 1, y + 14);
    }
    arrow.closeSubpath();
    path = path.united(arrow);

    // Soft shadow, then the bubble with a light gradient.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawPath(path.translated(i * 0.6, i * 0.8));
    }
    QLinearGradient fill(0, body.top(), 0, body.bottom());
    fill.setColorAt(0, QColor(255, 252, 231, 245));
    fill.setColorAt(1, QColor(255, 240, 190, 235));
    p.setBrush(fill);
    p.setPen(QPen(QColor(214, 170, 60), 2));
    p.drawPath(path);

    // A round badge with a light bulb, then the words.
    const QRectF badge(body.left() + 14, body.top() + 16, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(badge);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QRectF(badge.center().x() - 9, badge.top() + 7, 18, 18));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(badge.center().x() - 5, badge.top() + 25, 10, 6));

    QFont heading("DejaVu Sans", 12, QFont::Bold);
    QFont normal("DejaVu Sans", 10);
    p.setPen(kInk);
    p.setFont(heading);
    const QRectF words(badge.right() + 12, body.top() + 12, body.right() - badge.right() - 26, body.height() - 24);
    p.drawText(words.adjusted(0, 0, 0, -words.height() + 24), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(normal);
    p.drawText(words.adjusted(0, 28, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p.setPen(QColor(120, 110, 90));
    p.drawText(words.adjusted(0, 0, 0, 0), Qt::AlignRight | Qt::AlignBottom, "click to close");
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tip_art <resources/appdata folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/Resource/Tips";
    QDir().mkpath(folder);
    const QImage tips[] = {
        Bubble(330, 150, false, "Choose a template",
               "Drag a template from the library on the right into the middle of the window."),
        Bubble(330, 150, true, "Put a face in the hole",
               "Drag a photo from the library on the left and drop it into the template's hole."),
    };
    for (int i = 0; i < 2; ++i) {
        const QString path = folder + QString("/%1.png").arg(i);
        if (!tips[i].save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
