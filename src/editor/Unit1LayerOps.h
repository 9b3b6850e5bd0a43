#pragma once
// Steps on the main window's parallel layer stacks that the template loader,
// the photo loader and the layer commands share. Every step changes the four
// stacks and the record vector together and keeps FaceLayerIndex on the face.

#include <QString>

#include <array>

class TForm1;
namespace imaging {
class LayerStack;
}

// The display, originals, masks and feathered stacks, in that order.
std::array<imaging::LayerStack*, 4> LayerViews(TForm1& form);

// Moves layer from to index to in the four stacks and its record with it.
void MoveLayerEverywhere(TForm1& form, int from, int to);

// Removes layer i from the four stacks and its record.
void RemoveLayerEverywhere(TForm1& form, int i);

// The empty face slot: display layer 1 blue at half alpha, stretched over
// the template at the background's position.
void ShowFaceSlotPlaceholder(TForm1& form);

// The editor's message box about a file: the path as text, the problem as
// caption, question icon, OK.
void TellAboutFile(const QString& path, const QString& problem);
