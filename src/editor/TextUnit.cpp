/*
 * Edits the text attributes of one layer record in a dialog and shows the result while the user
 * works. Signals from the controls gather all of them into a working copy, which is then assigned
 * whole to the caller's record before a refresh callback runs. A second copy, taken at opening and
 * not touched by edits, is what backing out writes back. Text and font name are held to the bytes
 * a record can store, by cutting or refusing input. Closing drops both copies and the link to the
 * record, so OK and Cancel must write before that.
 */
#include "editor/TextUnit.h"

#include "ui_TextForm.h"

#include "documents/Prompt.h"
#include "editor/TextRender.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>

namespace {

// Four lines of a paragraph, set left (0), centred (1) or right (2).
QIcon AlignmentIcon(int alignment)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    const int lengths[] = {14, 9, 14, 9};
    for (int i = 0; i < 4; ++i) {
        const int len = lengths[i];
        // Only the short lines move: one of 9 starts at 1, (16 - 9) / 2 = 3 or 15 - 9 = 6, while
        // one of 14 starts at 1 in all three icons.
        const int x = alignment == 0 ? 1 : alignment == 1 ? (16 - len) / 2 : 15 - len;
        const int y = 2 + i * 4;
        p.drawLine(x, y, x + len - 1, y);
    }
    return QIcon(pixmap);
}

// Whole number from a control's text; false when it is not one.
bool WholeNumber(const QString& text, std::int32_t& value)
{
    bool ok = false;
    // Blanks around the number are allowed; "1.5", an empty field or a number beyond 32 bits fails
    // and leaves value as it was, so the record keeps its last good number.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// What a record's text buffer holds besides its terminating zero.
constexpr qsizetype kStorableBytes = kRecordTextBytes - 1;

// Bytes the text takes in a record: UTF-8, each line break stored as CR LF.
qsizetype StoredBytes(QStringView text) { return text.toUtf8().size() + text.count(QLatin1Char('\n')); }

// Where to cut text[from, to) back from its end, whole characters (grapheme
// clusters) at a time, so that `over` more bytes are gone; never before from.
int CutStart(const QString& text, int from, int to, qsizetype over)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(to);
    int cut = to;
    while (over > 0 && cut > from) {
        // toPreviousBoundary gives -1 at the start of the text, and a character can begin before
        // from when the insert joined onto it; max stops at from in both cases.
        const int previous = std::max(from, int(characters.toPreviousBoundary()));
        // A character goes whole even when fewer bytes are needed: with over = 1, a two-byte
        // letter at the end brings over to -1 and the loop stops. A line break counts as 2.
        over -= StoredBytes(QStringView(text).mid(previous, cut - previous));
        cut = previous;
    }
    return cut;
}

// The text as far as a record keeps it, cut at the end at a character
// boundary; true when it was cut.
bool CutToStorable(QString& text)
{
    const qsizetype over = StoredBytes(text) - kStorableBytes;
    if (over <= 0)
        return false;
    text.truncate(CutStart(text, 0, int(text.size()), over));
    return true;
}

// A font name is refused, key or paste, where the record could not keep it.
class StorableTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Only the size is judged, not whether such a font exists. Invalid makes the edit field
        // refuse the change.
        return StoredBytes(input) <= kStorableBytes ? Acceptable : Invalid;
    }
};

} // namespace

// A null record is allowed: no copies are made and nothing is stored. Otherwise the record must
// stay alive until done() has run, since edits are written through the pointer.
TTextForm::TTextForm(PhotoData* record, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TextForm>()), target_(record)
{
    ui_->setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->Shape1->raise();
    ui_->sp5->setIcon(AlignmentIcon(0));
    ui_->sp6->setIcon(AlignmentIcon(1));
    ui_->sp7->setIcon(AlignmentIcon(2));

    PickColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, this);
        // An invalid colour means the user cancelled the colour dialog; as nullopt it leaves the
        // swatch unchanged.
        if (!c.isValid())
            return std::nullopt;
        return c;
    };

    if (record) {
        work_ = std::make_unique<PhotoData>(*record);
        saved_ = std::make_unique<PhotoData>(*record);
    }

    auto store = [this] { ComboBox1Change(); };
    ui_->LimitNote->hide();
    // The document reports contentsChange before the memo reports textChanged, so KeepTextStorable
    // finds here where the newest text went in and how long it is.
    connect(ui_->Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { lastInsert_ = {position, added}; });
    connect(ui_->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // The cut's own change comes back here; it is stored with the edit
        // that caused it, once.
        if (cutting_)
            return;
        // The cut has to come before storing, so that the record receives the shortened text.
        KeepTextStorable();
        ComboBox1Change();
    });
    ui_->ComboBox1->setValidator(new StorableTextValidator(ui_->ComboBox1));
    connect(ui_->ComboBox1, &QComboBox::editTextChanged, this, store);
    connect(ui_->ComboBox2, &QComboBox::editTextChanged, this, store);
    for (QToolButton* b : {ui_->sp1, ui_->sp2, ui_->sp3})
        connect(b, &QToolButton::clicked, this, store);
    for (QToolButton* b : {ui_->sp5, ui_->sp6, ui_->sp7})
        connect(b, &QToolButton::clicked, this, [this, b] { AlignmentClicked(b); });
    connect(ui_->CheckBox1, &QCheckBox::toggled, this, [this] {
        CheckBox1MouseUp();
        ComboBox1Change();
    });
    connect(ui_->Edit1, &QLineEdit::textChanged, this, store);
    connect(ui_->Edit2, &QLineEdit::textChanged, this, store);
    connect(ui_->Button1, &QPushButton::clicked, this, [this] {
        // This must precede done(), which drops the working copy and the target.
        Button1Click();
        done(ResultOk);
    });
    // Cancel, Escape and the close box all back out the same way.
    connect(ui_->Button2, &QPushButton::clicked, this, &TTextForm::reject);
    ui_->Shape1->installEventFilter(this);
    ui_->Shape2->installEventFilter(this);

    // The signals are already connected, so both calls guard against storing: LoadControls with
    // loading_, FormCreate by blocking the font box.
    LoadControls();
    FormCreate();
}

TTextForm::~TTextForm() = default;

void TTextForm::FormCreate()
{
    QComboBox* fonts = ui_->ComboBox1;
    const QSignalBlocker blocker(fonts);
    // Clearing and filling the list changes the edit text, so the record's font name is kept and
    // put back, even when that family is not installed.
    const QString shown = fonts->currentText();
    fonts->clear();
    fonts->addItems(QFontDatabase::families());
    fonts->setEditText(shown);
}

void TTextForm::LoadControls()
{
    if (!work_)
        return;
    const TextData& t = work_->TextInfo;
    // Without this flag the first control set would store all the others, still unfilled, over the
    // very TextInfo that t refers to.
    loading_ = true;

    // Text from an older file may be longer as UTF-8 than a record keeps:
    // the memo shows, and OK stores, what the record can keep, and says so.
    QString text = t.text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ui_->Memo1->setPlainText(text);
    // Read back so that the bytes are counted on the text as the memo gives it, which is also what
    // StoreControls will read.
    text = ui_->Memo1->toPlainText();
    QString font = t.fontName();
    const bool textCut = CutToStorable(text);
    const bool fontCut = CutToStorable(font);
    // Only the working copy is shortened. saved_ keeps the full text, so Cancel gives the record
    // back uncut.
    if (textCut) {
        ui_->Memo1->setPlainText(text);
        work_->TextInfo.setText(QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    }
    if (fontCut)
        work_->TextInfo.setFontName(font);
    if (textCut || fontCut)
        ShowLimitNote();
    ui_->ComboBox1->setEditText(font);
    ui_->ComboBox2->setEditText(QString::number(t.Size));

    textColour_ = ColorFromRecord(t.Color);
    shadowColour_ = ColorFromRecord(t.ShadowColor);
    ShowSwatch(ui_->Shape1, textColour_);
    ShowSwatch(ui_->Shape2, shadowColour_);

    // A Style outside 1 to 7 shows no button down: 9 has bit 1 set but still counts as unstyled,
    // while 5 checks sp1 and sp3.
    const bool styled = t.Style >= 1 && t.Style <= 7;
    ui_->sp1->setChecked(styled && (t.Style & 1));
    ui_->sp2->setChecked(styled && (t.Style & 2));
    ui_->sp3->setChecked(styled && (t.Style & 4));

    ui_->sp5->setChecked(t.Alignment == 0);
    ui_->sp6->setChecked(t.Alignment == 1);
    ui_->sp7->setChecked(t.Alignment == 2);

    ui_->CheckBox1->setChecked(t.Shadow);
    // Called directly because setChecked emits no toggled signal when the box already has that
    // state.
    CheckBox1MouseUp();

    ui_->Edit1->setText(QString::number(t.ShadowX));
    ui_->Edit2->setText(QString::number(t.ShadowY));
    loading_ = false;
}

void TTextForm::StoreControls(const QObject* changed)
{
    // All controls are stored whichever one changed; changed only decides whose bad number is
    // reported. After FormClose there is no target and late signals end here.
    if (loading_ || !work_ || !target_)
        return;
    TextData& t = work_->TextInfo;

    QString text = ui_->Memo1->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    t.setText(text);
    t.setFontName(ui_->ComboBox1->currentText());

    struct NumberField {
        QWidget* control;
        QString text;
        std::int32_t* value;
    };
    const NumberField numbers[] = {
        {ui_->ComboBox2, ui_->ComboBox2->currentText(), &t.Size},
        {ui_->Edit1, ui_->Edit1->text(), &t.ShadowX},
        {ui_->Edit2, ui_->Edit2->text(), &t.ShadowY},
    };

    t.Color = ColorToRecord(textColour_);
    t.ShadowColor = ColorToRecord(shadowColour_);
    t.Style = (ui_->sp1->isChecked() ? 1 : 0) + (ui_->sp2->isChecked() ? 2 : 0) + (ui_->sp3->isChecked() ? 4 : 0);
    // With none of the three down, as after loading a value outside 0 to 2, Alignment keeps its
    // old value.
    if (ui_->sp5->isChecked())
        t.Alignment = 0;
    else if (ui_->sp6->isChecked())
        t.Alignment = 1;
    else if (ui_->sp7->isChecked())
        t.Alignment = 2;
    t.Shadow = ui_->CheckBox1->isChecked();

    QString badNumber;
    for (const NumberField& f : numbers) {
        // Typing "24x" over a size of 24 keeps 24 and reports "24x"; a later edit in the memo
        // finds the same bad text but does not report it again.
        if (!WholeNumber(f.text, *f.value) && changed == f.control)
            badNumber = f.text;
    }

    // Applied before the prompt, so the valid fields are in the record and on screen when the
    // message appears.
    Apply(*work_);
    if (!badNumber.isNull()) {
        ShowPrompt(QStringLiteral("'%1' is not a valid integer value").arg(badNumber),
                   QGuiApplication::applicationDisplayName(), PromptIcon::Error, PromptButtons::Ok);
    }
}

// sender() is the control whose signal is being handled; called outside a slot it is null, and no
// bad number would be reported.
void TTextForm::ComboBox1Change() { StoreControls(sender()); }

void TTextForm::KeepTextStorable()
{
    // LoadControls cuts loaded text itself and updates the working copy with it.
    if (loading_)
        return;
    QPlainTextEdit* memo = ui_->Memo1;
    const QString text = memo->toPlainText();
    const qsizetype over = StoredBytes(text) - kStorableBytes;
    // After a cut the note stays up until the next edit that fits, because the cut's own change
    // does not come through here.
    if (over <= 0) {
        ui_->LimitNote->hide();
        return;
    }
    // Only what came in last is taken back, from its end, so an edit never
    // removes text that was there before it.
    const int start = std::clamp(lastInsert_.position, 0, int(text.size()));
    // The document can count its closing paragraph mark in added, one past the end of
    // toPlainText(), hence the clamps.
    const int end = std::clamp(start + lastInsert_.added, start, int(text.size()));
    // With 5 bytes free, pasting "abcdefg" gives over = 2, and "fg" is taken back.
    const int cut = CutStart(text, start, end, over);
    if (cut < end) {
        // endEditBlock makes the memo report the change, so the flag must still be up then. The
        // cut also overwrites lastInsert_, which is why start and end were taken beforehand.
        const QScopedValueRollback<bool> quiet(cutting_, true);
        QTextCursor cursor(memo->document());
        // Part of the edit that brought the text in: one Undo takes back both.
        cursor.joinPreviousEditBlock();
        cursor.setPosition(cut);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        memo->setTextCursor(cursor);
    }
    ShowLimitNote();
}

void TTextForm::ShowLimitNote()
{
    ui_->LimitNote->setText(QStringLiteral("A text layer holds at most %1 bytes of text; the rest was left out.")
                                .arg(kStorableBytes));
    ui_->LimitNote->show();
}

void TTextForm::CheckBox1MouseUp()
{
    // Switching the shadow off only disables its controls; offsets and colour are still stored and
    // return when it is switched on.
    const bool on = ui_->CheckBox1->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui_->Label1), static_cast<QWidget*>(ui_->Label2),
                       static_cast<QWidget*>(ui_->Edit1), static_cast<QWidget*>(ui_->Edit2),
                       static_cast<QWidget*>(ui_->Shape2)})
        w->setEnabled(on);
}

void TTextForm::Shape1MouseDown() { PickSwatchColour(ui_->Shape1, textColour_); }

void TTextForm::Shape2MouseDown() { PickSwatchColour(ui_->Shape2, shadowColour_); }

void TTextForm::Button1Click()
{
    // Needed even without an edit: text shortened by LoadControls has not reached the record yet.
    if (work_)
        Apply(*work_);
}

void TTextForm::Button2Click()
{
    // The whole record returns to its state at opening, including any field changed elsewhere in
    // the meantime.
    if (saved_)
        Apply(*saved_);
}

void TTextForm::reject()
{
    Button2Click();
    done(ResultCancel);
}

void TTextForm::done(int result)
{
    // The dialog serves one editing session: once closed it has no record, and showing it again
    // would edit nothing.
    FormClose();
    QDialog::done(result);
}

void TTextForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui_->Memo1->setFocus();
    // With everything selected, the first key typed replaces the text.
    ui_->Memo1->selectAll();
}

bool TTextForm::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button counts as a click on a swatch.
    if (event->type() == QEvent::MouseButtonPress) {
        // A disabled swatch (the shadow colour while "Shadow" is off) takes
        // no clicks: the press is swallowed and nothing opens.
        if ((watched == ui_->Shape1 || watched == ui_->Shape2) && !static_cast<QWidget*>(watched)->isEnabled())
            return true;
        if (watched == ui_->Shape1) {
            Shape1MouseDown();
            return true;
        }
        if (watched == ui_->Shape2) {
            Shape2MouseDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTextForm::AlignmentClicked(QToolButton* button)
{
    // The other buttons must be up before StoreControls, which tests sp5 first: going from left to
    // right with sp5 still down would store 0. setChecked emits no clicked signal, so this does
    // not call itself.
    if (button->isChecked()) {
        for (QToolButton* other : {ui_->sp5, ui_->sp6, ui_->sp7}) {
            if (other != button)
                other->setChecked(false);
        }
    }
    StoreControls(button);
}

void TTextForm::PickSwatchColour(QFrame* swatch, QColor& colour)
{
    if (!PickColor)
        return;
    const std::optional<QColor> chosen = PickColor(colour);
    if (!chosen || !chosen->isValid())
        return;
    // colour refers to textColour_ or shadowColour_, which StoreControls reads, so it is set
    // first.
    colour = chosen->toRgb();
    ShowSwatch(swatch, colour);
    StoreControls(swatch);
}

void TTextForm::ShowSwatch(QFrame* swatch, const QColor& colour)
{
    swatch->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 1px solid #404040; }")
                              .arg(colour.name(QColor::HexRgb)));
}

void TTextForm::Apply(const PhotoData& record)
{
    if (!target_)
        return;
    *target_ = record;
    // The callback runs after the assignment, so it sees the new values.
    if (OnRefresh)
        OnRefresh();
}

void TTextForm::FormClose()
{
    // Running this twice does no harm, and the caller's record is not written again afterwards.
    work_.reset();
    saved_.reset();
    target_ = nullptr;
    OnRefresh = nullptr;
}
