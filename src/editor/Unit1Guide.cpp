// TForm1: guidance - the tip windows beside the main window, the how-to-use
// window and the update check.
#include "editor/Unit1.h"

#include "documents/ProjectDir.h"
#include "output/CheckUpdateFormUnit.h"
#include "output/HowToUseFormUnit.h"
#include "output/PngFormUnit.h"

#include <QEvent>
#include <QToolButton>

namespace {

struct TipPlace {
    const char* file;
    bool dockLeft;
    int offsetX, offsetY;
};
const TipPlace kTips[] = {
    {"/Resource/Tips/0.png", false, 160, 120},
    {"/Resource/Tips/1.png", true, 150, 120},
};

// Moves the tip along whenever the main window moves, and takes it away and
// back with the main window: while that one is hidden (the wizard runs, or it
// is minimised) no tip stands over the other windows. It lives only while
// there is a tip: CloseTipWindow ends it with the tip, before the main
// window's own parts go.
class TipFollower : public QObject {
public:
    explicit TipFollower(TForm1* form) : QObject(form), form_(form)
    {
        setObjectName(kName);
        form->installEventFilter(this);
    }
    static constexpr const char* kName = "TipFollower";
    // The tip is to show when the main window shows again.
    bool waiting = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != form_)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            form_->PlaceTipWindow();
            break;
        case QEvent::Hide:
            if (QWidget* tip = form_->TipForm.data(); tip && tip->isVisible()) {
                tip->hide();
                waiting = true;
            }
            break;
        case QEvent::Show:
            if (QWidget* tip = form_->TipForm.data(); tip && waiting) {
                form_->PlaceTipWindow();
                tip->show();
            }
            waiting = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    TForm1* form_;
};

} // namespace

void TForm1::ShowTipWindow(int index)
{
    if (index < 0 || index > 1 || !ProjectDirRef)
        return;
    CloseTipWindow();
    const TipPlace& place = kTips[index];
    auto* tip = new TPngForm(this, ProjectDirRef->AppDataDir + QLatin1String(place.file));
    tip->DockLeft = place.dockLeft;
    tip->SetOffset(place.offsetX, place.offsetY);
    TipForm = tip;
    auto* follower = static_cast<TipFollower*>(findChild<QObject*>(TipFollower::kName, Qt::FindDirectChildrenOnly));
    if (!follower)
        follower = new TipFollower(this);
    PlaceTipWindow();
    // Asked for while the main window is hidden (a template loaded in the
    // wizard), the tip waits for the main window.
    follower->waiting = !isVisible();
    if (isVisible())
        tip->show();
}

void TForm1::CloseTipWindow()
{
    delete findChild<QObject*>(TipFollower::kName, Qt::FindDirectChildrenOnly);
    delete TipForm.data();
    TipForm = nullptr;
}

void TForm1::PlaceTipWindow()
{
    auto* tip = qobject_cast<TPngForm*>(TipForm.data());
    if (!tip)
        return;
    const QRect main = frameGeometry();
    const int x = tip->DockLeft ? main.x() + tip->OffsetX : main.x() + main.width() - tip->OffsetX - tip->width();
    tip->move(x, main.y() + tip->OffsetY);
}

void TForm1::sSpeedButton14Click()
{
    THowToUseForm form(this);
    form.SelectPage(0);
    ExecModal(form);
}

// An update check that goes away when it has finished; manual reports
// every outcome, otherwise only a new version.
static void StartUpdateCheck(TForm1& form, bool manual)
{
    auto* check = new TCheckUpdateForm(&form, manual);
    check->ExecModal = form.ExecModal;
    QObject::connect(check, &TCheckUpdateForm::CheckFinished, check, &QObject::deleteLater);
    check->StartCheck();
}

void TForm1::sBitBtn9Click() { StartUpdateCheck(*this, true); }

void TForm1::StartUpdateCheckOnShow()
{
    if (ProjectDirRef && ProjectDirRef->CheckUpdateStart)
        StartUpdateCheck(*this, false);
}
