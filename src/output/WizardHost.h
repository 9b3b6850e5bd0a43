#pragma once
// WizardHost: what the wizard needs of the main window. The wizard edits
// nothing itself: it calls these operations and presses the main window's
// buttons through them, so what it did stays in the editor when it closes.
// The editor implements it (forwarding to the main window's own methods);
// tests give a fake.

#include <QString>

class QWidget;
class TImageFrame;

class WizardHost {
public:
    // The main-window buttons the wizard presses; each runs that button's
    // click action, also while the main window is hidden.
    enum class Command {
        MoveUp,      // Button10
        MoveDown,    // Button17
        MoveLeft,    // Button6
        MoveRight,   // Button20
        Bigger,      // Button11
        Smaller,     // Button12
        RotateRight, // Button13
        RotateLeft,  // Button14
        Flip,        // Button15
        ResetLayer,  // Button16
        Preview,     // sSpeedButton11
        SavePicture, // sBitBtn4
        Mail,        // sBitBtn6
        Print,       // sBitBtn5
        Upload,      // Facebook
        Resize,      // ResizeButton
    };

    virtual ~WizardHost() = default;

    // The library panels the choosers list from; null when there is none.
    virtual TImageFrame* TemplateFrame() = 0;
    virtual TImageFrame* PhotoFrame() = 0;

    virtual void Press(Command command) = 0;

    // The main window's operations.
    virtual void SetHandlesEnabled(bool enabled) = 0;
    virtual void SetLayerMoveEnabled(bool enabled) = 0;
    // False when the picture or its side file does not load (the user is
    // told); the composition is then as it was.
    virtual bool LoadTemplate(const QString& path) = 0;
    virtual void SetFaceInHole(const QString& path) = 0;
    // False when the picture's side file is there but bad.
    virtual bool LoadSideFile(const QString& path) = 0;
    virtual void SelectLayer(int index) = 0;
    virtual int GetCurrentLayerIndex() const = 0;
    virtual void AddText() = 0;
    virtual void RemoveCurrentLayer() = 0;
    virtual void EditTextLayer() = 0;
    virtual bool SaveProjectAs() = 0;
    // Closes the open project with the save question; false: cancelled.
    virtual bool NewProject() = 0;
    // The composition: whether the template has a hole, and its layers.
    virtual bool HasHole() const = 0;
    virtual int LayerCount() const = 0;
    virtual bool IsTextLayer(int index) const = 0;
    virtual QString LayerFileName(int index) const = 0;
    // The editing view and the zoom buttons lent to the hosts, and given back.
    virtual void EmbedViewIn(QWidget* viewHost, QWidget* zoomHost) = 0;
    virtual void RestoreView() = 0;

    // The face crop: a crop editor on the picture at path shown in host,
    // owned by the host. Applying writes the crop and ends the editor; false
    // (the user has been told) when it could not be written, and the editor
    // stays. A crop the library must not keep (the side file under the
    // picture's name belongs to another picture of that base name) is not
    // written but still applied: the next SetFaceInHole of that picture uses
    // it, and the user is told once that it was not kept. Dropping ends the
    // editor unapplied. Both do nothing when none is open.
    virtual QWidget* BeginFaceCrop(const QString& path, QWidget* host) = 0;
    virtual bool ApplyFaceCrop() = 0;
    virtual void DropFaceCrop() = 0;

    // The colour panel of the face slot lent to host, and given back to the
    // main window when it sits anywhere inside window.
    virtual void LendFaceColorPanel(QWidget* host) = 0;
    virtual void TakeBackFaceColorPanel(QWidget* window) = 0;
};
