#pragma once
// What the art generators share: the house colours, writing a picture under
// the resources folder, an empty canvas and a round pen.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPen>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace art {

inline const QColor kInk(44, 62, 80);
inline const QColor kBlue(47, 128, 237);
inline const QColor kOrange(242, 153, 74);
inline const QColor kGreen(39, 174, 96);
inline const QColor kRed(235, 87, 87);
inline const QColor kPaper(250, 250, 252);

// The resources folder given on the command line.
inline QString& Root()
{
    static QString root;
    return root;
}

// Writes image as PNG at relative (below Root()); ends the program on failure.
inline void Save(const QImage& image, const QString& relative)
{
    const QString path = Root() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

inline QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

inline QPen Pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

} // namespace art
