#pragma once
// The template and face choosers.
//
// TSelectTemplateForm is never shown by itself: its main panel sPanel3 (a
// bar of controls above a multi-column thumbnail grid) is moved into a host
// panel of another window with EmbedIn. In template mode (1) the bar offers
// the template library's categories ("All" first) and Refresh; in face mode
// (0) it offers "Add Your Own Picture", "Add Picture from Webcam" and
// Refresh, and the grid lists the first photo category. The grid is filled
// through the library panels, whose thumbnail reader delivers the pictures.
//
// TSelectTemplatePreviewForm is the modal dialog around one chooser, with a
// 300 x 300 preview of the clicked picture; the main window's two "Select"
// buttons open it.

#include "library/ThumbGrid.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TImageFrame;

// The chooser's grid: as many 80 x 80 cells per row as fit, the selected
// cell marked by the "Selected" badge in its bottom right corner.
class ChooserGrid : public ThumbGrid {
    Q_OBJECT
public:
    explicit ChooserGrid(QWidget* parent = nullptr);
    // Columns that fit the current width (at least 1).
    int Columns() const;

signals:
    // A click (left or right button) on the grid: sent when the button that
    // was pressed on the grid (and selected there) is released, so whoever
    // shows a preview finds the button up.
    void Clicked();

private:
    void Press(QPoint pos);
    Qt::MouseButton pressed_ = Qt::NoButton;
};

class TSelectTemplateForm : public QWidget {
    Q_OBJECT
public:
    // templates, photos: the two library panels the chooser reads from and adds through.
    TSelectTemplateForm(QWidget* owner, TImageFrame* templates, TImageFrame* photos);
    ~TSelectTemplateForm() override;

    // 0 faces, 1 templates; hides the other mode's bar.
    void SetTemplateMode(int mode);
    int TemplateMode() const { return templateMode_; }
    // Makes the main panel a child of host (filling it).
    void EmbedIn(QWidget* host);
    // Clears and refills the grid; clears the selected flag.
    void FillList();
    // The selected thumbnail's picture; empty when none.
    QString GetSelectedPath() const;
    // True once the user selected a thumbnail since the last fill.
    bool IsSelected() const { return selected_; }
    int GetImageCount() const;

    // Controls (object names as the form names them).
    QFrame* sPanel3 = nullptr;     // main panel
    QFrame* sPanel2 = nullptr;     // template bar
    QComboBox* ComboBox1 = nullptr;
    QLabel* sLabel2 = nullptr;     // "N Templates"
    QPushButton* sBitBtn4 = nullptr; // "Refresh"
    QFrame* sPanel4 = nullptr;     // face bar
    QPushButton* sBitBtn7 = nullptr;  // "Add Your Own Picture"
    QPushButton* sBitBtn12 = nullptr; // "Add Picture from Webcam"
    QLabel* sLabel3 = nullptr;     // "N Faces"
    QPushButton* sBitBtn5 = nullptr; // "Refresh"
    ChooserGrid* ImageGroup = nullptr;

    // Handlers (public so the embedding windows and tests can run them).
    void ComboBox1Change();
    void sBitBtn4Click();
    void sBitBtn5Click();
    void sBitBtn7Click();
    void sBitBtn12Click();

private:
    void FormCreate();
    // The count label of the mode: "N Templates" or "N Faces".
    void ShowCount();

    TImageFrame* templates_;
    TImageFrame* photos_;
    bool selected_ = false;
    int templateMode_ = 1;
};

class TSelectTemplatePreviewForm : public QDialog {
    Q_OBJECT
public:
    // mode: 0 faces, 1 templates.
    TSelectTemplatePreviewForm(QWidget* owner, int mode, TImageFrame* templates, TImageFrame* photos);

    QString GetSelectedPath() const;
    TSelectTemplateForm* Chooser() const { return chooser_; }

    QLabel* Image1 = nullptr;       // the 300 x 300 preview
    QFrame* sPanel5 = nullptr;      // host of the chooser
    QPushButton* sBitBtn1 = nullptr; // "OK"
    QPushButton* sBitBtn2 = nullptr; // "Close"

    void PreviewGridClick();
    void PreviewGridDblClick();
    void sBitBtn1Click();

private:
    void FormCreate();

    TSelectTemplateForm* chooser_;
};
