/*
 * Hands the shared product dialog its fixed texts and picture resource; layout and closing stay in
 * the base class.
 */
#pragma once
// TCustomTeeForm: the T-shirt's detail dialog.

#include "output/CustomProductForm.h"

class TCustomTeeForm : public TCustomProductForm {
    Q_OBJECT
public:
    explicit TCustomTeeForm(QWidget* owner)
        : TCustomProductForm(owner, "Custom Tee", ":/pictures/output/tee.png", "100% Cotton", "White")
    {
        setObjectName("CustomTeeForm");
    }
};
