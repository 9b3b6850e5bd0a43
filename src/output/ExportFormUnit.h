#pragma once
// TExportForm: the advanced export dialog. It resizes the composed picture
// to a typed output size, can set the face in as a small inset with a
// rounded border at one of nine anchors (or where the user drags it), shows
// the result in its preview view and hands it on through its own buttons:
// Preview, Save, Mail, Print and Facebook. The dialog returns nothing.
//
// PictureView and FaceView hold the pictures handed in and are never
// changed; every rebuild starts from them. ImageEn1 holds the current
// result: layer 0 the picture at W x H, layer 1 the inset while "Face
// Position" is ticked. The outputs take the picture from ImageEn1 as it is,
// and only while it is the picture the fields describe: while a typed value
// cannot be made (or is no number) they say so and do nothing.

#include "imaging/Image.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class LayerView;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(QWidget* owner = nullptr);
    ~TExportForm() override;

    // ---------------------------------------------------------------- controls
    QLineEdit* sDecimalSpinEdit1 = nullptr; // W
    QLineEdit* sDecimalSpinEdit2 = nullptr; // H
    QToolButton* sSpeedButton1 = nullptr;   // "Constrain"
    QToolButton* sSpeedButton2 = nullptr;   // "Reset"
    QCheckBox* sCheckBox1 = nullptr;        // "Face Position"
    QGroupBox* sGroupBox1 = nullptr;
    QToolButton* AnchorButtons[9] = {};     // sSpeedButton3 .. sSpeedButton11
    QButtonGroup* AnchorGroup = nullptr;
    QLineEdit* sDecimalSpinEdit3 = nullptr; // X
    QLineEdit* sDecimalSpinEdit4 = nullptr; // Y
    QSlider* sTrackBar1 = nullptr;          // alpha 0 .. 100
    QToolButton* sSpeedButton12 = nullptr;  // "1 x"
    QToolButton* sSpeedButton13 = nullptr;  // "1.5 x"
    QToolButton* sSpeedButton14 = nullptr;  // "2 x"
    QCheckBox* sCheckBox2 = nullptr;        // "Boder"
    QLabel* sLabel4 = nullptr;              // "Color:"
    QPushButton* sPanel1 = nullptr;         // colour swatch
    QLabel* sLabel6 = nullptr;              // "Width:"
    QLineEdit* sDecimalSpinEdit5 = nullptr; // border width
    QToolButton* sSpeedButton19 = nullptr;  // " Preview"
    QToolButton* sBitBtn4 = nullptr;        // "Save"
    QToolButton* sBitBtn6 = nullptr;        // "Mail"
    QToolButton* sBitBtn5 = nullptr;        // "Print"
    QToolButton* sSpeedButton15 = nullptr;  // "Facebook"
    QToolButton* ZoomBigButton = nullptr;
    QToolButton* ZoomSmallButton = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomNormal = nullptr;
    QPushButton* sButton1 = nullptr;        // "Close"
    LayerView* ImageEn1 = nullptr;          // the preview

    std::unique_ptr<imaging::LayerStack> PictureView;
    std::unique_ptr<imaging::LayerStack> FaceView;
    bool FirstShow = false;

    // ---------------------------------------------------------------- what the owner provides
    // The picture save dialog; the chosen path, empty when cancelled.
    std::function<QString()> RunSaveDialog;
    // The "Save Completed" notice for a saved file.
    std::function<void(const QString& path)> ShowOpenFileForm;
    // Starts a mail: runs makeMail (which writes the attachment and gives the
    // Name=Value list, empty when there is nothing to send) and hands the list
    // to the mail client; the owner lets one mail start per click burst.
    std::function<void(const std::function<QStringList()>& makeMail)> SendMail;
    // The subject of picture mails (the maker's web address), read when a
    // mail is made.
    std::function<QString()> MailSubject;
    // Where "mail.jpg" is written (the application-data folder).
    QString AppDataDir;
    // The full-screen preview of a picture, shown modally.
    std::function<void(QWidget* owner, const imaging::Layer& picture)> ShowPreview;
    // The main window's upload button.
    std::function<void()> UploadPicture;
    // The print preview of a picture, shown modally.
    std::function<void(QWidget* owner, const imaging::Layer& picture)> PrintPicture;
    // The colour dialog seeded with colour; false when cancelled.
    std::function<bool(QColor& colour)> ChooseColor;

    // ---------------------------------------------------------------- operations
    void SetPicture(const imaging::Layer& picture);
    void SetFace(const imaging::Layer& face);
    void RenderPreview();
    // The final picture into target (one layer of the output size).
    void ComposePicture(imaging::LayerStack& target);
    // Writes the final picture by the path's extension; false, after
    // telling the user, when it could not be written.
    bool SaveToFile(const QString& path);

    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor& c);
    // The anchor button that is down (0 .. 8), -1 when none.
    int CurrentAnchor() const;

    // ---------------------------------------------------------------- handlers
    void sDecimalSpinEdit1Change();
    void sDecimalSpinEdit2Change();
    void sSpeedButton2Click();
    void sCheckBox1Click();
    void sCheckBox2Click();
    void sPanel1Click();
    void sSpeedButton3Click();
    void sSpeedButton12Click();
    void ImageEn1LayerNotify(int layer);
    void ImageEn1ViewChange();
    void ZoomBigButtonClick();
    void ZoomSmallButtonClick();
    void ZoomFitClick();
    void ZoomNormalClick();
    void sSpeedButton19Click();
    void sBitBtn4Click();
    void sBitBtn6Click();
    void sBitBtn5Click();
    void sSpeedButton15Click();
    // Keys seen before the focused control; true when consumed.
    bool FormKeyPress(int key);
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    // The five number fields; false when one is empty or not a number.
    struct Fields {
        int W = 0, H = 0, X = 0, Y = 0, bw = 0;
    };
    bool ReadFields(Fields& f) const;
    float InsetScale() const;
    void TellTooLarge(int w, int h);
    // True when the preview is the picture the fields describe. Otherwise
    // tells the user why and that nothing was done (done: "saved",
    // "mailed", ...): an output must never carry a size shown nowhere.
    bool PreviewMatchesFields(const QString& done);
    // After the picture size changed: X and Y for the new size.
    void PlaceInsetForSize();

    QColor borderColor_ = Qt::white;
    // Layer 0 of the preview as last made, and the size it was made for.
    int baseW_ = -1, baseH_ = -1;
    // The last rebuild made everything the fields asked for; when it could
    // not, why (the outputs repeat it).
    bool previewFromFields_ = false;
    QString lastRefusal_;
    // The inset sits where its anchor put it (not dragged or typed since).
    bool insetAtAnchor_ = true;
    // Where the user last typed or dragged the inset. A smaller picture moves
    // it in only for as long as that size lasts: each new size starts again
    // from here, so the sizes a typed width passes through key by key ("5",
    // "50", "500") leave no mark.
    QPoint userInsetAt_;
};
