#pragma once
// Picture helpers that fill a widget.

#include <QString>

class QLabel;

// Draws the template in the preview look into the picture box (its whole
// size): the box's parent background, a white card fitted to the box, the
// picture inside the card 5 pixels in. A template that does not load leaves
// the box as it was (the user has been told why).
void DrawTemplatePreview(const QString& path, QLabel* box);
