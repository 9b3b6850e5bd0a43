#pragma once
// TResizeForm ("Resize"): the output size of the composed picture, typed or
// chosen from preset widths and heights, with the aspect ratio kept while
// "Constrain" is down. Sizes are 1..65535; the side that follows is computed
// in 64 bits as other side x source side / source other side. OK refuses,
// with a message, a size larger than a picture can be made.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

class TResizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TResizeForm(QWidget* owner = nullptr);

    QLabel* LabelWidth = nullptr;
    QLabel* LabelHeight = nullptr;
    QComboBox* sComboBox1 = nullptr; // width presets (tag 0)
    QComboBox* sComboBox2 = nullptr; // height presets (tag 1)
    QSpinBox* EditWidth = nullptr;
    QSpinBox* EditHeight = nullptr;
    QToolButton* sSpeedButton1 = nullptr; // "Constrain", a toggle
    QToolButton* sSpeedButton2 = nullptr; // "Reset"
    QPushButton* sBitBtn1 = nullptr;      // "OK"
    QPushButton* sBitBtn2 = nullptr;      // "Cancel"

    int SourceWidth = 0;
    int SourceHeight = 0;
    int NewWidth = 0;
    int NewHeight = 0;

    static constexpr int kMinSide = 1;
    static constexpr int kMaxSide = 65535;
    // The list entries: "Source", "Custom", then the preset sizes.
    static const QStringList& Entries();

    // Stores the source size and writes the current size into the edits as
    // if typed (width first, then height); both lists show "Custom".
    void SetSizes(int sourceWidth, int sourceHeight, int width, int height);
    void GetNewSize(int& width, int& height) const;
    void SetEditValue(QSpinBox* edit, int value);

    // A list's choice (tag 0 width, 1 height; index as in Entries()).
    void sComboBox1Change(int tag, int index);
    void EditWidthChange();
    void EditHeightChange();
    void sSpeedButton1Click();
    void sSpeedButton2Click();
    void sBitBtn1Click();

    // other x sourceOther / sourceSide in 64 bits, kept within 1..65535.
    static int FollowingSide(int other, int sourceSide, int sourceOther);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handlersDetached_ = false;
};
