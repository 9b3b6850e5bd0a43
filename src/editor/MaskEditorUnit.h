#pragma once
// TMaskEditor: the modal dialog in which the user paints the hole of a
// template. Inside the editor the mask is shown inverted: painted (255) is
// the hole.
//
// Layer mode (the main window's Edit Mask on the template overlay):
//     TMaskEditor editor(pictureLayer, &record, &maskLayer);
//     editor.OnRefresh = [this] { RefreshCurrentLayer(); };
//     int result = editor.exec();  // 1 Apply, 2 Cancel / Esc / close box
// Apply writes the painted mask into the record's crop rectangle of the mask
// layer and the edge blur into the record; Cancel puts the mask back as it
// was and calls OnRefresh.
//
// File mode (the template library's Edit Mask):
//     TMaskEditor editor(picturePath);
//     int result = editor.exec();  // 1 Save, 8 Save and Use, 2 otherwise
// Save writes the side file beside the picture. A picture that cannot be read
// is reported when the dialog is shown, which then closes with 2.

#include "documents/EscapeRelease.h"
#include "documents/PhotoData.h"
#include "editor/MaskEditorPlanes.h"
#include "imaging/Image.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class LayerView;
class QFrame;
class QTimer;
class QToolButton;
class MaskLassoOverlay;

namespace Ui {
class MaskEditor;
}

class TMaskEditor : public QDialog {
    Q_OBJECT
public:
    enum Result { ResultOk = 1, ResultCancel = 2, ResultSaveAndUse = 8 };

    // Layer mode. picture, record and mask are the caller's; none is owned,
    // all must outlive the dialog. Created without an owner.
    TMaskEditor(const imaging::Layer& picture, PhotoData* record, imaging::Layer* mask);
    // File mode on the template picture at path.
    explicit TMaskEditor(const QString& path);
    ~TMaskEditor() override;

    // Fired by Cancel in layer mode (the caller re-renders its layer).
    std::function<void()> OnRefresh;

    bool LayerMode() const { return planes_->layerMode(); }
    // False in file mode when the picture could not be read (the dialog then
    // only tells the user and closes with 2 when shown).
    bool Loaded() const { return loaded_; }
    QString FilePath() const { return filePath_; }
    // The shown layers and their model (for the tests).
    MaskEditorPlanes& Planes() { return *planes_; }
    LayerView* View() const;
    bool Armed = false;

    // Handlers, named after the control and event they serve.
    void Button1Click(int result);  // Apply / Save / Save and Use
    void Button2Click();            // Cancel
    void SpeedButton6Click();       // Invert
    void SpeedButton11Click();      // Fill
    void SpeedButton12Click();      // Clear
    void ZoomBigButtonClick();
    void ZoomSmallButtonClick();
    void ZoomFitClick();
    void ZoomNormalClick();
    void Timer1Timer();
    void TrackBar1Change();
    void SelectTool(MaskTool tool); // the six tool buttons
    void PresetClick(int which);    // sSpeedButton1..4: 0..3
    void UpdateEdgeLayer();
    void ImageEn1MouseDown(Qt::MouseButton button, QPoint pos);
    void ImageEn1MouseMove(Qt::MouseButtons buttons, QPoint pos);
    void ImageEn1MouseUp(Qt::MouseButton button, QPoint pos);
    void ImageEn1MouseLeave();
    void ImageEn1DblClick(QPoint pos);
    void ImageEn1ViewChange();
    void SelectDotMouseDown(Qt::MouseButton button);
    void SelectDotMouseMove(Qt::MouseButtons buttons, QPoint posInDot);

    // Controls the tests look at.
    QToolButton* ToolButton(MaskTool tool) const;
    int SizeValue() const;
    int EdgeValue() const;
    QFrame* SelectDot() const { return selectDot_; }
    QWidget* LassoOverlay() const;
    QImage LassoSnapshot(); // brought up to date first

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    // Escape and the close box: the same as Cancel (Button2Click).
    void reject() override;

private:
    void ShowOpened(const QString& okCaption);
    void FormCreate();
    void Finish();
    void Paint(Qt::MouseButtons buttons, QPoint picturePoint);
    void DrawCursorAt(QPoint picturePoint);
    void ChangedHard(const imaging::Rect& r);
    void ChangedCursor(const imaging::Rect& r);
    void ShowHard(bool hard);
    void RefreshPreviews();
    QPoint ToPicture(QPoint viewPos) const;
    QPoint ToView(QPoint picturePos) const;
    void StartLasso(QPoint viewPos);
    // Takes the picture the open lasso is drawn on; FreshLassoSnapshot only
    // when the view changed since (the overlay paints through it).
    void SnapshotForLasso();
    void FreshLassoSnapshot();
    friend class MaskLassoOverlay;
    void XorOnOverlay(QPoint a, QPoint b); // view points
    void LassoMove(Qt::MouseButtons buttons, QPoint viewPos);
    void CloseLasso(Qt::MouseButton button);
    void PlaceSelectDot();
    void SetToolCursor();

    std::unique_ptr<Ui::MaskEditor> ui_;
    std::unique_ptr<MaskEditorPlanes> planes_;
    QString filePath_;
    bool loaded_ = true;
    bool fileWarningPending_ = false;
    QTimer* timer1_ = nullptr;
    QFrame* selectDot_ = nullptr;
    MaskLassoOverlay* overlay_ = nullptr;
    QPoint rubberEnd_;
    bool rubberShown_ = false;
    imaging::Plane faceSource_;   // "FaceBmpSor"
    imaging::Plane edgeShape_;    // "EdgeBlur"
    QImage edgeBack_;             // "EdgeBlurBack"
    bool settingBars_ = false;
    EscapeRelease escape_;
};
