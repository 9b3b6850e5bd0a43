/*
 * Lays out a fixed-size dialog with a picture on the left and, on the right, two rows of facts
 * above a Close button that ends the dialog as accepted.
 */
#include "output/CustomProductForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TCustomProductForm::TCustomProductForm(QWidget* owner, const QString& caption, const QString& picture,
                                       const QString& material, const QString& colour)
    : QDialog(owner)
{
    setWindowTitle(caption);
    setFixedSize(632, 453);
    auto* outer = new QHBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(400, 400);
    // Fitted inside the square with its proportions kept, so an 800 x 400 picture shows as 400 x
    // 200.
    Image1->setPixmap(QPixmap(picture).scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    outer->addWidget(Image1);

    auto* side = new QVBoxLayout();
    auto* facts = new QGridLayout();
    facts->addWidget(new QLabel("Material:", this), 0, 0);
    MaterialValue = new QLabel(material, this);
    facts->addWidget(MaterialValue, 0, 1);
    facts->addWidget(new QLabel("Color:", this), 1, 0);
    ColorValue = new QLabel(colour, this);
    facts->addWidget(ColorValue, 1, 1);
    side->addLayout(facts);
    // The stretch takes the spare height, which holds the facts at the top and the button at the
    // bottom.
    side->addStretch(1);
    sBitBtn1 = new QPushButton("Close", this);
    sBitBtn1->setObjectName("sBitBtn1");
    side->addWidget(sBitBtn1, 0, Qt::AlignRight);
    outer->addLayout(side);
    connect(sBitBtn1, &QPushButton::clicked, this, &TCustomProductForm::sBitBtn1Click);
}

void TCustomProductForm::sBitBtn1Click() { accept(); }
