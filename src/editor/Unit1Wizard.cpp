// TForm1: the wizard's hold on the main window - running it, and lending it
// the editing view and the zoom buttons while it runs.

#include "editor/Unit1.h"

#include "documents/Options.h"
#include "editor/MainWindowWizardHost.h"
#include "views/LayerView.h"
#include "output/WizardFormUnit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The box layout under root that holds w, and w's index in it.
QBoxLayout* LayoutHolding(QLayout* root, QWidget* w, int& index)
{
    if (!root)
        return nullptr;
    index = root->indexOf(w);
    if (index >= 0)
        return qobject_cast<QBoxLayout*>(root);
    for (int i = 0; i < root->count(); ++i) {
        if (QLayout* inner = root->itemAt(i)->layout()) {
            if (QBoxLayout* found = LayoutHolding(inner, w, index))
                return found;
        } else if (QWidget* child = root->itemAt(i)->widget()) {
            if (QBoxLayout* found = LayoutHolding(child->layout(), w, index))
                return found;
        }
    }
    return nullptr;
}

} // namespace

QWidget* TForm1::ViewPanel() const { return ImagePan->parentWidget(); }

void TForm1::RunWizard()
{
    // The wizard makes a new project: the open one is closed first, with the
    // question New Project asks, so that nothing of it reaches the new
    // picture and a save never lands on its file. Cancel keeps it open.
    if (!NewProject())
        return;
    hide();
    // This window alone ends the program, so it comes back however the
    // wizard ends, an error on the way included.
    const auto showAgain = qScopeGuard([this] { show(); });
    {
        MainWindowWizardHost host(*this);
        TWizardForm wizard(host, this);
        SetHandlesEnabled(true);
        SetLayerMoveEnabled(true);
        ExecModal(wizard);
    }
    RestoreView();
    SetHandlesEnabled(true);
    SetLayerMoveEnabled(true);
}

void TForm1::RunStartupWizard()
{
    if (!OptionsRef || !OptionsRef->GetShowWizard())
        return;
    // The window is not shown yet; the start-up shows it afterwards.
    MainWindowWizardHost host(*this);
    TWizardForm wizard(host, this);
    SetHandlesEnabled(true);
    SetLayerMoveEnabled(true);
    ExecModal(wizard);
}

void TForm1::EmbedViewIn(QWidget* viewHost, QWidget* zoomHost)
{
    QWidget* view = ViewPanel();
    if (!ViewHome.layout) {
        ViewHome.layout = LayoutHolding(centralWidget()->layout(), view, ViewHome.index);
        ViewHome.stretch = ViewHome.layout ? ViewHome.layout->stretch(ViewHome.index) : 0;
        ZoomHome.layout = qobject_cast<QBoxLayout*>(sPanel3->layout());
        ZoomHome.index = ZoomHome.layout ? ZoomHome.layout->indexOf(ZoomBigButton) : -1;
    }
    if (view->parentWidget() != viewHost) {
        if (viewHost->layout())
            viewHost->layout()->addWidget(view);
        else
            view->setParent(viewHost);
        view->show();
    }
    if (ZoomBigButton->parentWidget() != zoomHost) {
        auto* bar = qobject_cast<QBoxLayout*>(zoomHost->layout());
        int at = 0;
        for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal}) {
            if (bar)
                bar->insertWidget(at++, b);
            else
                b->setParent(zoomHost);
            b->show();
        }
    }
    // Fitted to the size the view ends up with in its new host: a fitted
    // picture needs no scroll bars, and the layouts still to be done (the
    // host's, and any the page changed) come first.
    ScrollBar1->hide();
    ScrollBar2->hide();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ImagePan->fit();
    UpdateScrollBars();
    PlaceSizeHandles();
    PlaceRotateHandle();
}

void TForm1::RestoreView()
{
    QWidget* view = ViewPanel();
    if (ViewHome.layout && view->parentWidget() != centralWidget()) {
        ViewHome.layout->insertWidget(ViewHome.index, view, ViewHome.stretch);
        view->show();
    }
    if (ZoomHome.layout && ZoomBigButton->parentWidget() != sPanel3) {
        int at = std::max(0, ZoomHome.index);
        for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal}) {
            ZoomHome.layout->insertWidget(at++, b);
            b->show();
        }
    }
    ImagePan->fit();
    UpdateScrollBars();
    PlaceSizeHandles();
    PlaceRotateHandle();
}
