/*
 * Runs a dialog that takes a new width and height, each typed or picked from a list, and holds
 * them to the source's proportions while the toggle is down. A typed value, or a list choice with
 * the toggle down, goes through EditWidthChange() or EditHeightChange(), which derives the
 * opposite side with FollowingSide() and puts that side's list on "Custom". These paths share
 * handlersDetached_, which keeps a value written by code from starting the other edit's handler in
 * turn. SetSizes() has to run before the dialog is used, because the proportions come from the
 * source size it stores; GetNewSize() has the answer once OK has accepted one.
 */
#include "editor/ResizeFormUnit.h"

#include "documents/PhotoData.h"
#include "documents/Prompt.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Positions in Entries(). They must stay in step with the order of the first two strings there.
constexpr int kSourceEntry = 0;
constexpr int kCustomEntry = 1;

// Holds back the edits' change handlers while a value is written.
using DetachHandlers = QScopedValueRollback<bool>;

// Two chain links: width and height kept together.
QIcon ChainIcon()
{
    // Drawn at 40 x 40 and shown at 20 x 20. The two links are each 20 wide and overlap from x =
    // -3 to x = 3, which makes them look joined.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(44, 62, 80), 4));
    p.translate(20, 20);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-17, -6, 20, 12), 6, 6);
    p.drawRoundedRect(QRectF(-3, -6, 20, 12), 6, 6);
    return QIcon(pixmap);
}

} // namespace

// Both lists are filled from here, and sComboBox1Change() reads the same strings back by index.
// Every entry after the first two must therefore be a plain whole number that toInt() can parse.
const QStringList& TResizeForm::Entries()
{
    static const QStringList entries{"Source", "Custom", "320", "480", "640", "800", "1024", "1200",
                                     "1366", "1600", "1920"};
    return entries;
}

TResizeForm::TResizeForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ResizeForm");
    setWindowTitle("Resize");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* grid = new QGridLayout;
    LabelWidth = new QLabel("0", this);
    LabelWidth->setObjectName("LabelWidth");
    LabelHeight = new QLabel("0", this);
    LabelHeight->setObjectName("LabelHeight");
    grid->addWidget(new QLabel("Source Width:", this), 0, 0);
    grid->addWidget(LabelWidth, 0, 1);
    grid->addWidget(new QLabel("Source Height:", this), 1, 0);
    grid->addWidget(LabelHeight, 1, 1);

    auto makeList = [this](const char* name) {
        auto* list = new QComboBox(this);
        list->setObjectName(QLatin1String(name));
        list->addItems(Entries());
        list->setCurrentIndex(kCustomEntry);
        return list;
    };
    auto makeEdit = [this](const char* name) {
        auto* edit = new QSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setRange(kMinSide, kMaxSide);
        edit->setSingleStep(1);
        // Lets eventFilter() see key releases in the edit, which is how typing is told apart from
        // values written by code.
        edit->installEventFilter(this);
        return edit;
    };
    sComboBox1 = makeList("sComboBox1");
    sComboBox2 = makeList("sComboBox2");
    EditWidth = makeEdit("EditWidth");
    EditHeight = makeEdit("EditHeight");
    grid->addWidget(new QLabel("New Width:", this), 2, 0);
    grid->addWidget(sComboBox1, 2, 1);
    grid->addWidget(EditWidth, 2, 2);
    grid->addWidget(new QLabel("New Height:", this), 3, 0);
    grid->addWidget(sComboBox2, 3, 1);
    grid->addWidget(EditHeight, 3, 2);

    sSpeedButton1 = new QToolButton(this);
    sSpeedButton1->setObjectName("sSpeedButton1");
    sSpeedButton1->setToolTip("Constrain");
    sSpeedButton1->setIcon(ChainIcon());
    sSpeedButton1->setIconSize(QSize(20, 20));
    sSpeedButton1->setCheckable(true);
    sSpeedButton1->setChecked(true);
    sSpeedButton2 = new QToolButton(this);
    sSpeedButton2->setObjectName("sSpeedButton2");
    sSpeedButton2->setToolTip("Reset");
    sSpeedButton2->setIcon(QIcon(QStringLiteral(":/pictures/buttons/reset.png")));
    auto* side = new QVBoxLayout;
    side->addWidget(sSpeedButton1);
    side->addWidget(sSpeedButton2);
    // Spans the width and height rows, since both buttons act on the two sides together.
    grid->addLayout(side, 2, 3, 2, 1);

    sBitBtn1 = new QPushButton("OK", this);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn1->setDefault(true);
    sBitBtn2 = new QPushButton("Cancel", this);
    sBitBtn2->setObjectName("sBitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated() fires only for a choice by the user, so the setCurrentIndex() calls in this
    // class do not come back through sComboBox1Change().
    connect(sComboBox1, &QComboBox::activated, this, [this](int index) { sComboBox1Change(0, index); });
    connect(sComboBox2, &QComboBox::activated, this, [this](int index) { sComboBox1Change(1, index); });
    connect(EditWidth, &QSpinBox::valueChanged, this, [this] {
        if (!handlersDetached_)
            EditWidthChange();
    });
    connect(EditHeight, &QSpinBox::valueChanged, this, [this] {
        if (!handlersDetached_)
            EditHeightChange();
    });
    connect(sSpeedButton1, &QToolButton::clicked, this, &TResizeForm::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TResizeForm::sSpeedButton2Click);
    connect(sBitBtn1, &QPushButton::clicked, this, &TResizeForm::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Scales one side by the source's proportions, multiplying before dividing so that the ratio is
// not lost to whole-number division. A width of 1000 from a 4000 x 3000 source gives 1000 * 3000 /
// 4000 = 750; a fraction is dropped.
int TResizeForm::FollowingSide(int other, int sourceSide, int sourceOther)
{
    // Without a source size there is no ratio and the division would be by zero, so the side
    // simply equals the other one.
    if (sourceOther <= 0)
        return std::clamp(other, kMinSide, kMaxSide);
    // The product can reach 65535 * 65535 = 4294836225, which does not fit in a 32-bit int.
    const qint64 side = qint64(other) * sourceSide / sourceOther;
    // Very flat or tall sources can leave the range: 10 wide from 4000 x 100 gives 10 * 100 / 4000
    // = 0, raised here to 1.
    return int(std::clamp<qint64>(side, kMinSide, kMaxSide));
}

void TResizeForm::SetEditValue(QSpinBox* edit, int value)
{
    // valueChanged is emitted inside setValue(), so the flag has to be up during the call. The
    // guard puts back the earlier value, not plain false, so nested use stays detached until the
    // outermost guard ends.
    DetachHandlers detach(handlersDetached_, true);
    edit->setValue(value);
}

void TResizeForm::SetSizes(int sourceWidth, int sourceHeight, int width, int height)
{
    // Stored first, because the change handlers called below compute from these two.
    SourceWidth = sourceWidth;
    SourceHeight = sourceHeight;
    SetEditValue(EditWidth, width);
    EditWidthChange();
    // With the toggle down the height has the last word. For a 4000 x 3000 source and a size of
    // 1000 x 700, the width step makes the height 750, then 700 is written and the width becomes
    // 700 * 4000 / 3000 = 933.
    SetEditValue(EditHeight, height);
    EditHeightChange();
    LabelWidth->setText(QString::number(sourceWidth));
    LabelHeight->setText(QString::number(sourceHeight));
    sComboBox1->setCurrentIndex(kCustomEntry);
    sComboBox2->setCurrentIndex(kCustomEntry);
}

void TResizeForm::GetNewSize(int& width, int& height) const
{
    // Holds the size last accepted with OK. Cancel leaves it alone, so it is 0 x 0 if nothing has
    // been accepted yet.
    width = NewWidth;
    height = NewHeight;
}

void TResizeForm::sComboBox1Change(int tag, int index)
{
    // "Custom" stands for whatever the edit already holds, so choosing it changes nothing.
    if (index == kCustomEntry || index < 0 || index >= Entries().size())
        return;
    QSpinBox* edit = tag == 0 ? EditWidth : EditHeight;
    int value;
    if (index == kSourceEntry)
        value = tag == 0 ? SourceWidth : SourceHeight;
    else
        value = Entries()[index].toInt();
    // The edit's own signal is held back and the handler is called directly below. It therefore
    // runs once, even when the chosen value equals the present one and no signal would come.
    DetachHandlers detach(handlersDetached_, true);
    edit->setValue(value);
    // Only the opposite list goes to "Custom"; this one keeps showing the choice. Picking 800 as
    // the width of a 4000 x 3000 source sets the height to 600.
    if (sSpeedButton1->isChecked()) {
        if (tag == 0)
            EditWidthChange();
        else
            EditHeightChange();
    }
}

void TResizeForm::EditWidthChange()
{
    // Values under 10 wait for more digits.
    if (EditWidth->value() < 10)
        return;
    // Without this the new height would recompute the width and could change what is being typed.
    // With a 4000 x 3000 source, 1001 gives a height of 750, and 750 would turn the width back
    // into 1000.
    DetachHandlers detach(handlersDetached_, true);
    if (sSpeedButton1->isChecked()) {
        EditHeight->setValue(FollowingSide(EditWidth->value(), SourceHeight, SourceWidth));
        sComboBox2->setCurrentIndex(kCustomEntry);
    }
}

void TResizeForm::EditHeightChange()
{
    if (EditHeight->value() < 10)
        return;
    // Mirrors EditWidthChange(): the typed height stays as it is, and only the width is rewritten.
    DetachHandlers detach(handlersDetached_, true);
    if (sSpeedButton1->isChecked()) {
        EditWidth->setValue(FollowingSide(EditHeight->value(), SourceWidth, SourceHeight));
        sComboBox1->setCurrentIndex(kCustomEntry);
    }
}

void TResizeForm::sSpeedButton1Click()
{
    // Pressing the toggle down again makes the height follow the present width at once. Releasing
    // it leaves both values alone.
    if (sSpeedButton1->isChecked())
        EditWidthChange();
}

void TResizeForm::sSpeedButton2Click()
{
    // Both sides are written explicitly, so the reset also works with the toggle up, when neither
    // follows the other.
    SetEditValue(EditWidth, SourceWidth);
    EditWidthChange();
    SetEditValue(EditHeight, SourceHeight);
    EditHeightChange();
    // Has to come after the handlers, which put the lists on "Custom" while the toggle is down.
    sComboBox1->setCurrentIndex(kSourceEntry);
    sComboBox2->setCurrentIndex(kSourceEntry);
}

void TResizeForm::sBitBtn1Click()
{
    // The edits only ever hold whole numbers in range; a half-typed (empty)
    // edit keeps its last value.
    const int w = EditWidth->value(), h = EditHeight->value();
    // A picture this large cannot be made; squeezing one side only would
    // distort it, so the user chooses again.
    const QSize made = MadeOutputSize(w, h);
    // A different size coming back means this one was reduced.
    if (made != QSize(w, h)) {
        ShowPrompt(QStringLiteral("A picture of %1 x %2 pixels is too large to be made.\n"
                                  "The largest picture of these proportions is %3 x %4.")
                       .arg(w)
                       .arg(h)
                       .arg(made.width())
                       .arg(made.height()),
                   QStringLiteral("Note"), PromptIcon::Warning);
        // The dialog stays open with both edits unchanged, and NewWidth and NewHeight keep their
        // earlier values.
        return;
    }
    NewWidth = w;
    NewHeight = h;
    accept();
}

bool TResizeForm::eventFilter(QObject* watched, QEvent* event)
{
    // A key released in an edit means its value no longer comes from its list, so that list shows
    // "Custom". The event is still passed on to the base class.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == EditWidth)
            sComboBox1->setCurrentIndex(kCustomEntry);
        else if (watched == EditHeight)
            sComboBox2->setCurrentIndex(kCustomEntry);
    }
    return QDialog::eventFilter(watched, event);
}
