#pragma once
// Walking the wizard's pages the way a user does, for the wizard's tests on
// a fake host and on the real main window.

#include "library/SelectTemplateFormUnit.h"
#include "library/ThumbGrid.h"
#include "output/WizardFormUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QString>

#include <gtest/gtest.h>

namespace wizardtest {

// Selects the picture whose file name ends in name in a chooser.
inline void Choose(TSelectTemplateForm* picker, const QString& name)
{
    for (int i = 0; i < picker->GetImageCount(); ++i) {
        picker->ImageGroup->SetSelectedItem(i);
        if (picker->GetSelectedPath().endsWith(name))
            return;
    }
    FAIL() << "no " << name.toStdString();
}

// Walks w from Home to Face Position with a template and a face.
inline void ToFacePosition(TWizardForm& w, const QString& templ = "a_good.png", const QString& face = "face1.png")
{
    ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::Home);
    w.sBitBtn2Click();
    Choose(w.TemplatePicker, templ);
    w.sBitBtn2Click();
    Choose(w.FacePicker, face);
    w.sBitBtn2Click();
    ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::FaceCrop);
    w.sBitBtn2Click();
    ASSERT_EQ(w.sPageControl1->currentIndex(), TWizardForm::FacePosition);
}

// The ways a user ends the wizard; Destroyed leaves it to the caller's delete.
enum class CloseWay { CloseButton, Escape, CloseBox, Destroyed };

inline void CloseWizard(TWizardForm& w, CloseWay how)
{
    switch (how) {
    case CloseWay::CloseButton:
        w.sBitBtn3Click();
        break;
    case CloseWay::Escape: {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &esc);
        break;
    }
    case CloseWay::CloseBox:
        w.close();
        break;
    case CloseWay::Destroyed:
        break;
    }
}

} // namespace wizardtest
