/*
 * Keeps four colour sliders and the Data record in step and reports changes through OnChange. A
 * dragged slider arrives through valueChanged; the buttons set sliders with signals blocked and
 * then call ColorBar1Change themselves, so both ways read all four sliders into Data and notify
 * once. The row index ties the kRows table, the control arrays and the "tag" property together.
 * The panel can be moved into a host that deletes it before the form goes, so the methods test
 * PanelColor before they touch a slider.
 */
#include "editor/ColorFormUnit.h"

#include <QConicalGradient>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct RowInfo {
    const char* name;
    const char* hint;
    const char* resetHint;
    int minimum, maximum;
};

// The order is fixed: RowIcon, SetValues, ReadSliders and the tick spacing pick rows by these
// positions.
constexpr RowInfo kRows[4] = {
    {"Brightness", "Brightness", "Reset Brightness", -100, 100},
    {"Contrast", "Contrast", "Reset Contrast", -100, 100},
    {"Saturation", "Saturation", "Reset Saturation", -100, 100},
    {"Hue", "Hue", "Reset Hue", -180, 180},
};

// The picture on a row's reset button: a sun, a half-dark disc, a grey to
// red bar and a colour wheel.
QIcon RowIcon(int row)
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(2.5, 2.5, 11, 11);
    switch (row) {
    case 0:
        p.setPen(QPen(QColor(230, 160, 20), 1.5));
        for (int k = 0; k < 8; ++k) {
            // Saving and restoring keeps the rotations from adding up: ray k = 2 stands at 90
            // degrees. The rays run from 5 to 7.5 off the centre, clear of the disc of radius 3.5.
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * k);
            p.drawLine(QPointF(0, 5), QPointF(0, 7.5));
            p.restore();
        }
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        break;
    case 1:
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(Qt::white);
        p.drawEllipse(disc);
        p.setBrush(QColor(40, 40, 40));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: from 90 over
        // 180 degrees darkens the left half.
        p.drawPie(disc, 90 * 16, 180 * 16);
        break;
    case 2: {
        QLinearGradient g(0, 0, 16, 0);
        g.setColorAt(0, QColor(150, 150, 150));
        g.setColorAt(1, QColor(230, 30, 30));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
        break;
    }
    default: {
        QConicalGradient g(8, 8, 0);
        const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
        // Seven stops at k / 6 run from 0 to 1; red at both ends closes the circle without a seam.
        for (int k = 0; k < 7; ++k)
            g.setColorAt(k / 6.0, stops[k]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(disc);
        break;
    }
    }
    return QIcon(pixmap);
}

QToolButton* SmallButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, int tag)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(22, 22);
    b->setFocusPolicy(Qt::NoFocus);
    // Tag() reads this back to find the row. The -1 of the "Reset" all button lies outside 0..3
    // and so names no row.
    b->setProperty("tag", tag);
    return b;
}

} // namespace

TColorForm::TColorForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("ColorForm");
    setWindowTitle("ColorForm");

    PanelColor = new QFrame(this);
    PanelColor->setObjectName("PanelColor");
    PanelColor->setFixedSize(230, 149);
    PanelColor->setFrameShape(QFrame::Box);
    // Its own look wherever it is embedded (the hosts' panels have theirs).
    PanelColor->setStyleSheet("#PanelColor { background: white; border: 1px solid #a0a0a0; }"
                              "#PanelColor QToolButton { color: #23324a; font-weight: normal; }");

    auto* outer = new QVBoxLayout(PanelColor);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    // Left: the pop-up host puts its close button at the top right.
    sSpeedButton4 = SmallButton(PanelColor, "sSpeedButton4", "Reset", "Reset", -1);
    sSpeedButton4->setFixedSize(48, 22);
    top->addWidget(sSpeedButton4);
    top->addStretch(1);
    outer->addLayout(top);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(0);
    for (int r = 0; r < 4; ++r) {
        const RowInfo& info = kRows[r];
        const QString n = QString::number(r + 1);
        Color[r] = SmallButton(PanelColor, "Color" + n, QString(), info.resetHint, r);
        Color[r]->setIcon(RowIcon(r));
        L[r] = SmallButton(PanelColor, "L" + n, "<", QString(), r);
        R[r] = SmallButton(PanelColor, "R" + n, ">", QString(), r);
        ColorBar[r] = new QSlider(Qt::Horizontal, PanelColor);
        ColorBar[r]->setObjectName("ColorBar" + n);
        ColorBar[r]->setRange(info.minimum, info.maximum);
        ColorBar[r]->setSingleStep(1);
        ColorBar[r]->setPageStep(10);
        ColorBar[r]->setValue(0);
        ColorBar[r]->setTickPosition(QSlider::TicksBelow);
        // Gives both ranges eight intervals: 360 / 45 for hue and 200 / 25 for the others.
        ColorBar[r]->setTickInterval(r == 3 ? 45 : 25);
        ColorBar[r]->setToolTip(info.hint);
        ColorBar[r]->setProperty("tag", r);
        grid->addWidget(Color[r], r, 0);
        grid->addWidget(L[r], r, 1);
        grid->addWidget(ColorBar[r], r, 2);
        grid->addWidget(R[r], r, 3);

        // r is captured by value because the loop variable is gone when a click comes.
        connect(Color[r], &QToolButton::clicked, this, [this, r] { Color1Click(Color[r]); });
        connect(L[r], &QToolButton::clicked, this, [this, r] { L1Click(L[r]); });
        connect(R[r], &QToolButton::clicked, this, [this, r] { R1Click(R[r]); });
        connect(ColorBar[r], &QSlider::valueChanged, this, [this] { ColorBar1Change(); });
    }
    outer->addLayout(grid);
    connect(sSpeedButton4, &QToolButton::clicked, this, [this] { sSpeedButton4Click(); });
    // A host that goes takes the embedded panel and its controls with it.
    connect(PanelColor, &QObject::destroyed, this, [this] {
        // PanelColor is what the other methods test, so it must become null together with the
        // controls.
        PanelColor = nullptr;
        sSpeedButton4 = nullptr;
        for (int r = 0; r < 4; ++r) {
            ColorBar[r] = nullptr;
            Color[r] = nullptr;
            L[r] = nullptr;
            R[r] = nullptr;
        }
    });

    FormCreate();
}

TColorForm::~TColorForm()
{
    if (!PanelColor)
        return;
    // A panel that is still a child dies in the base class destructor, after this form's own
    // members; the destroyed handler would then write to members that no longer exist.
    PanelColor->disconnect(this);
    // A panel embedded in another window goes with the form.
    if (PanelColor->parent() != this)
        delete PanelColor;
}

void TColorForm::FormCreate()
{
    PanelColor->move(0, 0);
    resize(PanelColor->size());
}

int TColorForm::Tag(const QObject* control)
{
    if (!control)
        return -1;
    bool ok = false;
    const int tag = control->property("tag").toInt(&ok);
    // A control without the property leaves ok false, so it gives -1 just like a tag out of range.
    return ok && tag >= 0 && tag < 4 ? tag : -1;
}

void TColorForm::EmbedIn(QWidget* host)
{
    if (!host || !PanelColor)
        return;
    QLayout* layout = host->layout();
    // A panel that is already a child of host but missing from its layout does not stop here: it
    // still has to be added.
    if (PanelColor->parentWidget() == host && (!layout || layout->indexOf(PanelColor) >= 0)) {
        PanelColor->show();
        return;
    }
    PanelColor->setParent(host);
    if (layout)
        layout->addWidget(PanelColor);
    else
        PanelColor->move(0, 0);
    // setParent hides a widget, so it must be shown again.
    PanelColor->show();
}

void TColorForm::SetValues(const PhotoData& record)
{
    TakeColours(Data, record);
    if (!PanelColor)
        return;
    const std::int32_t values[4] = {Data.Brightness, Data.Contrast, Data.Saturation, Data.Hue};
    for (int r = 0; r < 4; ++r) {
        // Unblocked, the first slider to move would call ReadSliders and fill Data with a mix of
        // new and old values, then notify.
        const QSignalBlocker block(ColorBar[r]);
        // The slider clamps but Data is not touched: a Brightness of 150 in Data shows as 100 and
        // stays 150 until the next ReadSliders.
        ColorBar[r]->setValue(values[r]);
    }
}

void TColorForm::ReadSliders()
{
    if (!PanelColor)
        return;
    Data.Brightness = ColorBar[0]->value();
    Data.Contrast = ColorBar[1]->value();
    Data.Saturation = ColorBar[2]->value();
    Data.Hue = ColorBar[3]->value();
}

void TColorForm::ColorBar1Change()
{
    // Once the panel is gone this leaves Data as it was, and OnChange is still told.
    ReadSliders();
    if (OnChange)
        OnChange(&Data);
}

void TColorForm::MoveSlider(int row, int value)
{
    if (row < 0 || row > 3 || !PanelColor)
        return;
    QSlider* bar = ColorBar[row];
    {
        // setValue signals only when the value differs, so the signal is blocked and the call
        // below notifies instead. With a slider at 100, ">" asks for 101, gets 100 and still
        // notifies once.
        const QSignalBlocker block(bar);
        bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    }
    bar->setFocus();
    ColorBar1Change();
}

void TColorForm::Color1Click(QObject* sender) { MoveSlider(Tag(sender), 0); }

void TColorForm::L1Click(QObject* sender)
{
    const int row = Tag(sender);
    // The row is tested here as well because ColorBar[row] is read before MoveSlider can refuse
    // it.
    if (row >= 0 && PanelColor)
        MoveSlider(row, ColorBar[row]->value() - 1);
}

void TColorForm::R1Click(QObject* sender)
{
    const int row = Tag(sender);
    if (row >= 0 && PanelColor)
        MoveSlider(row, ColorBar[row]->value() + 1);
}

void TColorForm::sSpeedButton4Click()
{
    if (!PanelColor)
        return;
    for (QSlider* bar : ColorBar) {
        // Blocked so that listeners get one call with four zeros, not one for each slider that
        // moves.
        const QSignalBlocker block(bar);
        bar->setValue(0);
    }
    ColorBar1Change();
}

void TColorForm::FormDeactivate()
{
    // Cleared before closing; later slider changes still update Data but reach nobody until a host
    // sets OnChange again.
    OnChange = nullptr;
    close();
}
