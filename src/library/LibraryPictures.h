#pragma once
// The pictures of the library panels, drawn by our own code: the grid's
// "ThumbLoading" placeholder and "ThumbBack1" (the selected cell's
// background), both 80 x 80, and the button pictures.

#include <QIcon>
#include <QImage>

// "ThumbLoading": shown until the reader delivers a thumb. Safe from any thread.
QImage ThumbLoadingPicture();
// "ThumbBack1": the background of the selected thumbnail's cell.
QImage ThumbBack1Picture();
// "Selected" with its alpha "SelectAlpha" (one ARGB picture): the badge in
// the bottom right corner of the selected thumbnail of the choosers and the
// webcam strip.
QImage SelectedBadgePicture();
// Draws the badge over cell's bottom right corner, 2 px in from both edges.
void DrawSelectedBadge(class QPainter& painter, const QRect& cell);

enum class LibraryIcon {
    AddPicture,   // AddButton
    WebCam,       // WebCam
    SetFace,      // SetButton, photo panel
    SetTemplate,  // SetButton, template panel
    EditMask,     // Button2
    Crop,         // Button7
    Remove,       // Button6
    AddToTemplate // Button9
};

// A button picture (GUI thread).
QIcon LibraryButtonIcon(LibraryIcon which);
