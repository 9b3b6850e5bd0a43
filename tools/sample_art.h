#pragma once
// The drawings behind the shipped samples: two templates (an opaque picture
// and its mask, 255 everywhere but the face hole) and two faces. Everything is
// drawn with QPainter from shapes; no outside artwork is used.

#include <QImage>
#include <QRectF>

struct TemplateArt {
    QImage picture;   // opaque, Format_RGB32
    QImage mask;      // Format_Grayscale8, 255 = shown, the hole below 255
};

// Size of both template pictures.
inline constexpr int kTemplateWidth = 640;
inline constexpr int kTemplateHeight = 480;
// Size of both face pictures.
inline constexpr int kFaceWidth = 280;
inline constexpr int kFaceHeight = 360;

// A figure in a dark suit at a podium, flag and seal behind him.
TemplateArt DrawPresidentTemplate();
// A witch's hat and cape under a moonlit sky with bats and lanterns.
TemplateArt DrawHallowmasTemplate();

// Friendly cartoon faces filling their picture (hair at the top).
QImage DrawGentlemanFace();
QImage DrawLadyFace();
