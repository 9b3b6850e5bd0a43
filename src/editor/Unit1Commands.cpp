// TForm1: the tool bar's layer commands (size, turn, flip, reset, order,
// remove, nudge) and the auto-repeat of held tool buttons.
#include "editor/Unit1.h"

#include "views/LayerView.h"
#include "editor/Unit1LayerOps.h"

#include <QEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kSizeStep = 2;
constexpr int kFirstRepeatMs = 500;
constexpr int kNextRepeatMs = 60;

// Starts the auto-repeat when a held tool button is pressed, with any
// mouse button.
class RepeatPressFilter : public QObject {
public:
    explicit RepeatPressFilter(TForm1* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            form_->Button10MouseDown(static_cast<QAbstractButton*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1* form_;
};

// The angle one degree on, saturating instead of overflowing.
int AngleStep(int angle, int step)
{
    return int(std::clamp<long long>((long long)angle + step, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

} // namespace

void TForm1::ConnectLayerCommands()
{
    const std::pair<QToolButton*, void (TForm1::*)()> handlers[] = {
        {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click}, {Button13, &TForm1::Button13Click},
        {Button14, &TForm1::Button14Click}, {Button15, &TForm1::Button15Click}, {Button16, &TForm1::Button16Click},
        {Button9, &TForm1::Button9Click},   {Button18, &TForm1::Button18Click}, {Button8, &TForm1::Button8Click},
        {Button6, &TForm1::Button6Click},   {Button20, &TForm1::Button20Click}, {Button10, &TForm1::Button10Click},
        {Button17, &TForm1::Button17Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QToolButton::clicked, this, handler, Qt::UniqueConnection);
    auto* filter = new RepeatPressFilter(this);
    for (QToolButton* b : {Button11, Button12, Button13, Button14, Button6, Button20, Button10, Button17})
        b->installEventFilter(filter);
    connect(ButtonTimer, &QTimer::timeout, this, &TForm1::ButtonTimerTimer, Qt::UniqueConnection);
}

void TForm1::Button11Click() { MakeBigger(); }
void TForm1::Button12Click() { MakeSmaller(); }
void TForm1::Button13Click() { RotateRight(); }
void TForm1::Button14Click() { RotateLeft(); }
void TForm1::Button15Click() { FlipLayer(); }
void TForm1::Button16Click() { ResetLayer(); }
void TForm1::Button9Click() { BringForward(); }
void TForm1::Button18Click() { SendBackward(); }
void TForm1::Button8Click() { RemoveCurrentLayer(); }

// A nudge changes the composition like any other command, so it marks the
// project modified (when the layer moved) and closing asks before it is lost.
static void Nudge(TForm1& form, int dx, int dy)
{
    int x = 0, y = 0;
    form.GetLayerPosition(x, y);
    form.SetLayerPosition(x + dx, y + dy);
    int nx = 0, ny = 0;
    form.GetLayerPosition(nx, ny);
    if (nx != x || ny != y)
        form.SetModified();
}

void TForm1::Button6Click() { Nudge(*this, -1, 0); }
void TForm1::Button20Click() { Nudge(*this, 1, 0); }
void TForm1::Button10Click() { Nudge(*this, 0, -1); }
void TForm1::Button17Click() { Nudge(*this, 0, 1); }

// ---------------------------------------------------------------- size, turn, flip, reset

namespace {

// Layer n may be changed by a command: a template is loaded, n is a layer
// of every stack, not the background (it follows the overlay), and not the
// face slot while no face sits in it.
bool IsEditableLayer(const TForm1& form, int n)
{
    if (!form.IsTemplateLoaded() || n <= 0 || n >= int(form.Layers.size()) || !form.ViewOriginals->valid(n) ||
        !form.ImagePan->layers().valid(n))
        return false;
    return n != 1 || form.Header.FaceLayerIndex == 1;
}

// The record the size and turn commands change: none while the background
// is current in the display.
PhotoData* ResizableRecord(TForm1& form)
{
    const int n = form.GetCurrentLayerIndex();
    if (form.Display().current() == 0 || !IsEditableLayer(form, n))
        return nullptr;
    return &form.Layers[std::size_t(n)];
}

// Bigger (+) or Smaller (-) of layer n: the longer side by step, the other
// from Aspect. A size a layer cannot have (a side under 1) is refused, and
// Bigger stops where the layer would pass a cap of a layer or the project's
// budget of drawn pixels; Smaller always shrinks.
bool StepSize(TForm1& form, int n, int step)
{
    PhotoData& R = form.Layers[std::size_t(n)];
    double aspect = R.Aspect;
    if (!std::isfinite(aspect) || aspect <= 0)
        aspect = (R.Width > 0 && R.Height > 0) ? double(R.Width) / R.Height : 1.0;
    long long w = R.Width, h = R.Height;
    if (R.Height < R.Width) {
        w += step;
        h = (long long)std::trunc(std::clamp(double(w) / aspect, -1.0, double(kMaxLayerSide) + 1));
    } else {
        h += step;
        w = (long long)std::trunc(std::clamp(double(h) * aspect, -1.0, double(kMaxLayerSide) + 1));
    }
    if (w < 1 || h < 1)
        return false;
    if (step > 0 && !form.LayerMayTakeSize(n, w, h)) {
        form.TellLayerAtLimit();
        return false;
    }
    R.Width = int(w);
    R.Height = int(h);
    return true;
}

// The one-degree turns: no wrapping, the base angle follows.
void TurnCurrentLayer(TForm1& form, int step)
{
    PhotoData* R = ResizableRecord(form);
    if (!R)
        return;
    const int angle = AngleStep(R->Angle, step);
    if (!form.LayerMayTakeAngle(form.GetCurrentLayerIndex(), angle)) {
        form.TellLayerAtLimit();
        return;
    }
    R->Angle = angle;
    R->BaseAngle = R->Angle;
    form.RefreshCurrentLayer();
    form.SetModified();
}

} // namespace

void TForm1::MakeBigger()
{
    if (!ResizableRecord(*this) || !StepSize(*this, GetCurrentLayerIndex(), kSizeStep))
        return;
    RefreshCurrentLayer();
    SetModified();
}

void TForm1::MakeSmaller()
{
    if (!ResizableRecord(*this) || !StepSize(*this, GetCurrentLayerIndex(), -kSizeStep))
        return;
    RefreshCurrentLayer();
    SetModified();
}

void TForm1::RotateRight() { TurnCurrentLayer(*this, -1); }

void TForm1::RotateLeft() { TurnCurrentLayer(*this, 1); }

void TForm1::FlipLayer()
{
    if (!IsEditableLayer(*this, GetCurrentLayerIndex()))
        return;
    PhotoData* R = CurrentPhotoData();
    R->FlipH = !R->FlipH;
    // The hole box follows the overlay's mirror image.
    if (GetCurrentLayerIndex() == 2)
        MeasureHoleRect();
    RefreshCurrentLayer();
    SetModified();
}

void TForm1::ResetLayer()
{
    const int n = GetCurrentLayerIndex();
    if (!IsEditableLayer(*this, n))
        return;
    PhotoData* R = CurrentPhotoData();
    const int w = ViewOriginals->at(n).width(), h = ViewOriginals->at(n).height();
    if (w <= 0 || h <= 0)
        return;
    if (n == 2) {
        R->Width = w;
        R->Height = h;
    } else if (h < w) {
        R->Width = std::clamp(DefaultBoxWidth, 1, kMaxLayerSide);
        R->Height = int(std::clamp<long long>((long long)h * DefaultBoxWidth / w, 1, kMaxLayerSide));
    } else {
        R->Height = std::clamp(DefaultBoxHeight, 1, kMaxLayerSide);
        R->Width = int(std::clamp<long long>((long long)w * DefaultBoxHeight / h, 1, kMaxLayerSide));
    }
    R->Angle = 0;
    R->BaseAngle = 0;
    R->FlipH = false;
    R->Hue = 0;
    R->Saturation = 0;
    R->Brightness = 0;
    R->CropRect = PixelBox{0, 0, w - 1, h - 1};
    // The template's background follows the overlay's record when it is
    // rendered again below.
    if (n == 2)
        MeasureHoleRect();
    UpdateToolButtons();
    RefreshCurrentLayer();
    SetModified();
}

// ---------------------------------------------------------------- order and removal

void TForm1::MovePhotoData(int from, int to)
{
    const int count = int(Layers.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    FollowLayerMove(from, to);
    const PhotoData record = Layers[std::size_t(from)];
    if (to < from) {
        Layers.insert(Layers.begin() + to, record);
        Layers.erase(Layers.begin() + from + 1);
    } else {
        Layers.insert(Layers.begin() + to + 1, record);
        Layers.erase(Layers.begin() + from);
    }
}

void TForm1::BringForward()
{
    imaging::LayerStack& display = Display();
    const int a = display.current();
    if (!IsTemplateLoaded() || a <= 0 || a == 2 || !display.valid(a))
        return;
    if (a == 1) {
        // Only a face sitting in the slot leaves it: lifted above the overlay.
        if (Header.FaceLayerIndex != 1)
            return;
        // The empty slot then shows the template: lifting stops where that
        // would take the project past its budget.
        std::vector<BudgetLayer> lifted = CurrentBudgetLayers();
        if (lifted.size() < 3)
            return;
        lifted.push_back(lifted[1]);
        lifted[1].record = DefaultPhotoData();
        if (!LayerListFitsProject(lifted, int(lifted.size()) - 1)) {
            TellLayerAtLimit();
            return;
        }
        const auto views = LayerViews(*this);
        for (imaging::LayerStack* view : views)
            view->append(imaging::Layer(view->at(1)));
        const PhotoData face = Layers[1];
        Layers.push_back(face);
        MoveLayerEverywhere(*this, ViewOriginals->current(), 3);
        for (imaging::LayerStack* view : views)
            view->at(1).alpha.fill(0);
        Layers[1] = DefaultPhotoData();
        display[3].locked = false;
        ImagePan->invalidate();
        SelectLayer(3);
        Header.FaceLayerIndex = 3;
        // Lifting the face changes the composition: marked like every other
        // command, so closing asks before the change is lost.
        SetModified();
        return;
    }
    if (a < display.count() - 1) {
        MoveLayerEverywhere(*this, a, a + 1);
        SelectLayer(a + 1);
    }
    SetModified();
}

void TForm1::SendBackward()
{
    imaging::LayerStack& display = Display();
    const int a = display.current();
    if (!IsTemplateLoaded() || a <= 3 || !display.valid(a))
        return;
    MoveLayerEverywhere(*this, a, a - 1);
    SelectLayer(a - 1);
    SetModified();
}

void TForm1::RemoveCurrentLayer()
{
    const int a = GetCurrentLayerIndex();
    if (!IsTemplateLoaded() || a <= 0 || a == 2 || !ViewOriginals->valid(a))
        return;
    if (a == 1) {
        // The face slot is never removed; a face sitting in it is taken out
        // and the placeholder shows again.
        if (Header.FaceLayerIndex != 1)
            return;
        for (imaging::LayerStack* view : LayerViews(*this))
            view->at(1).alpha.fill(0);
        ShowFaceSlotPlaceholder(*this);
        Layers[1] = DefaultPhotoData();
        SelectLayer(2);
        Header.FaceLayerIndex = -1;
        // Emptying the slot is a change to keep too.
        SetModified();
        return;
    }
    DeleteLayerAt(a);
    SelectLayer(GetCurrentLayerIndex());
    SetModified();
}

void TForm1::DeleteLayerAt(int i)
{
    const int current = GetCurrentLayerIndex();
    if (current <= 0) {
        SelectLayer(current - 1);
        return;
    }
    // The template's three layers stay.
    if (i < 3 || !ViewOriginals->valid(i))
        return;
    RemoveLayerEverywhere(*this, i);
}

// ---------------------------------------------------------------- nudges

void TForm1::GetLayerPosition(int& x, int& y) const
{
    const imaging::LayerStack& display = ImagePan->layers();
    const imaging::Layer& layer = display[display.current()];
    x = layer.posX;
    y = layer.posY;
}

void TForm1::SetLayerPosition(int x, int y)
{
    imaging::LayerStack& display = Display();
    const int n = display.current();
    // The template's layers stay where they are.
    if (n == 2 || !IsEditableLayer(*this, n))
        return;
    display[n].posX = x;
    display[n].posY = y;
    Layers[std::size_t(n)].X = x;
    Layers[std::size_t(n)].Y = y;
    ImagePan->layerMoved(n);
    PlaceRotateHandle();
    PlaceSizeHandles();
}

// ---------------------------------------------------------------- auto-repeat

void TForm1::Button10MouseDown(QAbstractButton* button)
{
    RepeatButton = button;
    ButtonTimerTag = 0;
    ButtonTimer->start(kFirstRepeatMs);
}

void TForm1::ButtonTimerTimer()
{
    if (LeftButtonDown && LeftButtonDown()) {
        if (ButtonTimerTag == 0)
            ButtonTimer->setInterval(kNextRepeatMs);
        ++ButtonTimerTag;
        ClickButton(RepeatButton);
    } else {
        ButtonTimerTag = 0;
        ButtonTimer->setInterval(kFirstRepeatMs);
        ButtonTimer->stop();
    }
}
