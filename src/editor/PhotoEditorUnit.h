#pragma once
// TPhotoEditor, the "Crop Editor": chooses the part of a picture a layer shows
// (its crop rectangle), turns the picture by quarter turns and sets its
// colours in the embedded colour form.
//
// Layer mode (the main window's Crop button): works on copies of a layer's
// picture and mask and on a copy of its record; OK writes the record back to
// the caller, who then turns its own copies of the layer by GetRotation().
// File mode (the library panels, the wizard): works on a picture file; OK
// writes the picture (only when it was turned) and its side file ".grvt".
//
// Nothing reaches the caller's record or any file before OK. Modal results:
// 1 after OK, 2 after Cancel, Esc or the close box.

#include "documents/EscapeRelease.h"
#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class SelectionView;
class TColorForm;

class TPhotoEditor : public QDialog {
    Q_OBJECT
public:
    enum Result { ResultOk = 1, ResultCancel = 2 };

    // Layer mode: picture and mask (its alpha is the mask) are copied; record
    // is the caller's, written by OK (and by Cancel, with its opening state).
    TPhotoEditor(const imaging::Layer& picture, PhotoData* record, const imaging::Layer& mask);
    // File mode: the picture at path with its side file, when it has one.
    explicit TPhotoEditor(const QString& path);
    ~TPhotoEditor() override;

    // ---- controls
    SelectionView* ImageEn1 = nullptr;
    QLabel* Label1 = nullptr;             // "Image Size: w x h"
    QLabel* Label2 = nullptr;             // "New Size: w x h"
    QPushButton* Button1 = nullptr;       // "OK"
    QPushButton* Button2 = nullptr;       // "Cancel"
    QToolButton* sBitBtn6 = nullptr;      // "Rotate 90" (clockwise)
    QToolButton* sBitBtn1 = nullptr;      // "Rotate -90" (counter-clockwise)
    QToolButton* sBitBtn2 = nullptr;      // the same two in the zoom bar, shown
    QToolButton* sBitBtn3 = nullptr;      //   when the picture area is embedded
    QToolButton* ZoomBigButton = nullptr;
    QToolButton* ZoomSmallButton = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomNormal = nullptr;
    QFrame* sPanel1 = nullptr;            // host of the colour form
    QFrame* sPanel3 = nullptr;            // the picture area (labels, view, zoom bar)
    QFrame* sPanel7 = nullptr;            // the two rotate buttons
    QFrame* sPanel8 = nullptr;            // rotate buttons of the zoom bar, hidden
    QFrame* sPanel9 = nullptr;            // the face hint, hidden
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;

    // ---- state
    bool LayerMode = false;
    PhotoData WorkRecord;
    PhotoData SavedRecord;
    PhotoData* TargetRecord = nullptr;
    // Layer 0: the whole picture as loaded; layer 1: the mask in its alpha
    // (its colour is not used). Both are turned with every quarter turn.
    imaging::LayerStack FullView;
    QString FilePath;
    TColorForm* ColorForm = nullptr;
    int Rotation = 0; // 0, 90, 180 or 270, counter-clockwise

    void ShowFaceHint();
    // Moves the picture area into host (its layout, when it has one), shows
    // the zoom bar's rotate buttons and fits the picture. The area stays the
    // editor's: it goes away with the editor.
    void EmbedIn(QWidget* host);
    int GetRotation() const { return Rotation; }
    void ColorChanged(PhotoData* record);

    // Re-renders the view from FullView and WorkRecord and selects the crop.
    void Refresh();
    void UpdateSizeLabels();
    // angle +90 (counter-clockwise, "Rotate -90") or -90 (clockwise, "Rotate 90").
    void Rotate(int angle);
    void ImageEn1SelectionChange();
    void ImageEn1DblClick();
    // OK. In file mode it writes the files; false (after telling the user)
    // when they could not be written - both files are then as they were.
    bool Button1Click();
    // File mode: the crop as OK would write it - the picture (turned when it
    // was), its mask and the record - written nowhere. False when there is
    // none (layer mode, or the picture did not load).
    bool CurrentCrop(imaging::Layer& picture, imaging::Plane& mask, PhotoData& record) const;
    void Button2Click();

    void ZoomBigButtonClick();
    void ZoomSmallButtonClick();
    void ZoomFitClick();
    void ZoomNormalClick();
    void ImageEn1ViewChange();

    // The crop rectangle after a quarter turn of a w x h picture (w, h
    // before the turn); angle +90 or -90.
    static PixelBox TurnedCrop(const PixelBox& crop, int w, int h, int angle);
    // The size rule: the layer keeps its scale while its crop changes. The
    // reference record's size follows the change from its crop (on a picture
    // of pictureWidth x pictureHeight) to a crop of w1 x h1.
    static void ScaledSize(const PhotoData& reference, int pictureWidth, int pictureHeight, int w1, int h1,
                           std::int32_t& width, std::int32_t& height);

public slots:
    // Cancel, Escape and the close box: Button2Click, then ResultCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CreateColorForm();
    void SelectCrop();
    // The stored crop as far as it lies on the picture (an empty or unset one
    // is the whole picture): what the labels show and OK writes back.
    void ClampCropToPicture();
    // Takes the selection s (right and bottom included) as the crop, with the
    // size rule.
    void TakeSelection(const imaging::Rect& s);
    // The record the size rule scales from, on the picture as it is turned now.
    PhotoData SizeReference() const;
    bool WriteFiles();

    // The picture area while it sits in another window's host.
    QPointer<QFrame> embeddedArea_;
    bool pictureLoaded_ = true;
    bool placed_ = false;
    int originalWidth_ = 0, originalHeight_ = 0; // the picture before any turn
    // File mode: the record as the picture's side file gave it, its size
    // agreeing with its crop; the size rule scales from it.
    PhotoData openedRecord_;
    EscapeRelease escape_;
};
