#pragma once
// TColorForm: four sliders (brightness, contrast, saturation, hue) with a
// reset button and two step buttons each, and one "Reset" for all. The form
// itself is never shown: its panel PanelColor is moved into a host control
// (EmbedIn) - the colour pop-up of the main window, the wizard's colour page
// or the crop editor.
//
// Every operation that moves sliders tells OnChange exactly once, with all
// four values in Data, also when a slider was already at its limit.
// SetValues fills the sliders without telling anyone.

#include "documents/PhotoData.h"

#include <QWidget>

#include <functional>

class QFrame;
class QSlider;
class QToolButton;

class TColorForm : public QWidget {
    Q_OBJECT
public:
    // The owner keeps the form (and a panel embedded elsewhere is deleted
    // with it).
    explicit TColorForm(QWidget* owner = nullptr);
    ~TColorForm() override;

    // ---- controls; row r (0..3) is brightness, contrast, saturation, hue.
    // All null once a host has deleted the embedded panel.
    QFrame* PanelColor = nullptr;
    QToolButton* sSpeedButton4 = nullptr; // "Reset" all
    QSlider* ColorBar[4] = {};            // ColorBar1 .. ColorBar4
    QToolButton* Color[4] = {};           // reset buttons Color1 .. Color4
    QToolButton* L[4] = {};               // "<" L1 .. L4
    QToolButton* R[4] = {};               // ">" R1 .. R4

    // The four values as the sliders show them; the other fields are unused.
    PhotoData Data;
    // Told after every change; not set: nobody is told.
    std::function<void(PhotoData*)> OnChange;

    // Makes host the parent of PanelColor (added to the host's layout when it
    // has one).
    void EmbedIn(QWidget* host);
    // Takes the four colour fields of record; no notification.
    void SetValues(const PhotoData& record);

    // Handlers; sender is the control whose "tag" property picks the row.
    void ColorBar1Change();
    void Color1Click(QObject* sender);
    void L1Click(QObject* sender);
    void R1Click(QObject* sender);
    void sSpeedButton4Click();
    void FormDeactivate();

    // The row of a control (its tag), -1 when it has none.
    static int Tag(const QObject* control);

private:
    void FormCreate();
    // Sets slider row to value (clamped to its range), detached; then one
    // notification.
    void MoveSlider(int row, int value);
    void ReadSliders();
};
