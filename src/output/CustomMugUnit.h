/*
 * Presents the mug by handing its title, picture path and two descriptive words to
 * TCustomProductForm, adding only an object name.
 */
#pragma once
// TCustomMugForm: the mug's detail dialog.

#include "output/CustomProductForm.h"

class TCustomMugForm : public TCustomProductForm {
    Q_OBJECT
public:
    explicit TCustomMugForm(QWidget* owner)
        : TCustomProductForm(owner, "Custom Mug", ":/pictures/output/mug.png", "Ceramic", "White")
    {
        setObjectName("CustomMugForm");
    }
};
