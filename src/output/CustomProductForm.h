#pragma once
// The product detail dialog shared by the T-shirt and the mug: a 400 x 400
// picture, the material and the colour, and "Close".

#include <QDialog>

class QLabel;
class QPushButton;

class TCustomProductForm : public QDialog {
    Q_OBJECT
public:
    TCustomProductForm(QWidget* owner, const QString& caption, const QString& picture, const QString& material,
                       const QString& colour);

    QLabel* Image1 = nullptr;
    QLabel* MaterialValue = nullptr;
    QLabel* ColorValue = nullptr;
    QPushButton* sBitBtn1 = nullptr; // "Close"

    void sBitBtn1Click();
};
