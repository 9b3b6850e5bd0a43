// The text dialog: controls filled from the record, every change written back
// at once, Cancel restoring the opening record, and numbers that do not parse.

#include "documents/Prompt.h"
#include "editor/TextUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives a live TTextForm through its own widgets and compares the PhotoData it edits with the
// expected record. A test builds a Harness from a starting record, finds controls by object name,
// then clicks, types or sets text. The form writes into the harness's record and signals
// OnRefresh, where the harness counts the call and copies the record, so a test can tell that the
// write came before the signal. The tests go from loading and write-back, through Cancel, OK and
// numbers that do not parse, to the 511-byte limit on text and its effect on undo.
struct Harness {
    // The form edits the harness's own copy, not the caller's record, which stays free for
    // comparison. The callback captures this, so a Harness has to stay where it was built. It is
    // attached after the form is constructed, so only later refreshes are counted.
    explicit Harness(const PhotoData& r) : record(r), form(&record)
    {
        form.OnRefresh = [this] {
            ++refreshes;
            refreshed = record;
        };
    }
    // findChild gives null unless a child has both this name and a type that casts to T. Callers
    // use the result directly, so the names in the tests must match the form's object names.
    template <class T> T* get(const char* name) { return form.findChild<T*>(QString::fromLatin1(name)); }
    QToolButton* button(const char* name) { return get<QToolButton>(name); }
    bool down(const char* name) { return button(name)->isChecked(); }

    // Declared before form because members are built in this order and destroyed in reverse: the
    // pointer handed to the form stays valid for the form's whole life.
    PhotoData record;
    TTextForm form;
    int refreshes = 0;
    // The record as it stood during the latest OnRefresh; it holds nothing meaningful while
    // refreshes is 0.
    PhotoData refreshed;
};

// Everything but IsText and these three text fields stays at its default, so a second call with
// the same arguments gives an equal record to compare an untouched one with.
PhotoData TextRecord(int style, int alignment, bool shadow = true)
{
    PhotoData r = DefaultPhotoData();
    r.IsText = true;
    r.TextInfo.Style = style;
    r.TextInfo.Alignment = alignment;
    r.TextInfo.Shadow = shadow;
    return r;
}

TEST(TextForm, OpensOnTheDefaultRecord)
{
    Harness h(TextRecord(1, 1));
    h.form.show();
    QPlainTextEdit* memo = h.get<QPlainTextEdit>("Memo1");
    EXPECT_EQ(memo->toPlainText(), "Double Click To Edit Text");
    // The whole text is selected on opening, so the first key typed replaces it.
    EXPECT_EQ(memo->textCursor().selectedText(), "Double Click To Edit Text");
    EXPECT_EQ(h.get<QComboBox>("ComboBox1")->currentText(), "Arial");
    // An editable combo box can show a text that is not in its list, so the current text alone
    // would not prove that the font list was filled.
    EXPECT_GT(h.get<QComboBox>("ComboBox1")->count(), 0);
    EXPECT_EQ(h.get<QComboBox>("ComboBox2")->currentText(), "18");
    EXPECT_TRUE(h.get<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(h.get<QLineEdit>("Edit1")->text(), "1");
    EXPECT_EQ(h.get<QLineEdit>("Edit2")->text(), "1");
    EXPECT_EQ(h.form.windowTitle(), "TextForm");
    // Setting a control from code emits the same change signals as a user's edit. A count of 0
    // shows that loading does not run through the write-back.
    EXPECT_EQ(h.refreshes, 0) << "filling the controls stores nothing";
    EXPECT_EQ(h.record, TextRecord(1, 1));
}

TEST(TextForm, StyleAndAlignmentButtonsFollowTheRecord)
{
    // Style is a sum of bits: 1 presses sp1, 2 presses sp2, 4 presses sp3, so 3 presses the first
    // two and 7 all three. Alignment 0, 1 and 2 press sp5, sp6 and sp7. Values outside these
    // ranges press nothing: a style of -1 has every bit set, yet no style button may be down, so
    // testing the bits alone is not enough.
    struct Case {
        int style, alignment;
        bool b, i, u, left, centre, right;
    } cases[] = {
        {1, 1, true, false, false, false, true, false},
        {3, 2, true, true, false, false, false, true},
        {4, 0, false, false, true, true, false, false},
        {7, 1, true, true, true, false, true, false},
        {0, 3, false, false, false, false, false, false},
        {8, -1, false, false, false, false, false, false},
        {-1, 2, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Harness h(TextRecord(c.style, c.alignment));
        const std::string at = std::to_string(c.style) + "/" + std::to_string(c.alignment);
        EXPECT_EQ(h.down("sp1"), c.b) << at;
        EXPECT_EQ(h.down("sp2"), c.i) << at;
        EXPECT_EQ(h.down("sp3"), c.u) << at;
        EXPECT_EQ(h.down("sp5"), c.left) << at;
        EXPECT_EQ(h.down("sp6"), c.centre) << at;
        EXPECT_EQ(h.down("sp7"), c.right) << at;
    }
}

TEST(TextForm, EveryChangeIsWrittenBackAtOnce)
{
    // Each row opens the form on style and alignment, makes its edit in act and looks only at the
    // fields it cares about in check. What holds for every edit is tested once, in the loop below.
    struct Case {
        const char* what;
        int style, alignment;
        std::function<void(Harness&)> act;
        std::function<void(const TextData&)> check;
    } cases[] = {
        {"left releases right, styles stay", 3, 2, [](Harness& h) { h.button("sp5")->click(); },
         [](const TextData& t) {
             // The alignment buttons release one another but must leave the style bits alone:
             // alignment goes from 2 to 0 while style stays 3.
             EXPECT_EQ(t.Style, 3);
             EXPECT_EQ(t.Alignment, 0);
         }},
        {"releasing the pressed centre keeps alignment 1", 1, 1, [](Harness& h) { h.button("sp6")->click(); },
         [](const TextData& t) { EXPECT_EQ(t.Alignment, 1); }},
        {"underline adds bit 4", 1, 1, [](Harness& h) { h.button("sp3")->click(); },
         [](const TextData& t) { EXPECT_EQ(t.Style, 5); }},
        {"bold off", 1, 1, [](Harness& h) { h.button("sp1")->click(); },
         [](const TextData& t) { EXPECT_EQ(t.Style, 0); }},
        {"memo lines joined with CR LF", 1, 1,
         [](Harness& h) { h.get<QPlainTextEdit>("Memo1")->setPlainText("one\ntwo"); },
         [](const TextData& t) { EXPECT_EQ(t.text(), "one\r\ntwo"); }},
        {"font typed", 1, 1, [](Harness& h) { h.get<QComboBox>("ComboBox1")->setEditText("Liberation Serif"); },
         [](const TextData& t) { EXPECT_EQ(t.fontName(), "Liberation Serif"); }},
        {"size typed", 1, 1, [](Harness& h) { h.get<QComboBox>("ComboBox2")->setEditText("36"); },
         [](const TextData& t) { EXPECT_EQ(t.Size, 36); }},
        {"size chosen from the list", 1, 1, [](Harness& h) { h.get<QComboBox>("ComboBox2")->setCurrentIndex(0); },
         [](const TextData& t) { EXPECT_EQ(t.Size, 6); }},
        {"shadow offsets", 1, 1,
         [](Harness& h) {
             h.get<QLineEdit>("Edit1")->setText("-4");
             h.get<QLineEdit>("Edit2")->setText("7");
         },
         [](const TextData& t) {
             EXPECT_EQ(t.ShadowX, -4);
             EXPECT_EQ(t.ShadowY, 7);
         }},
        {"text colour picked", 1, 1,
         [](Harness& h) {
             // PickColor takes the place of the colour dialog: it receives the current colour and
             // returns the chosen one, or an empty optional when the choice is cancelled.
             h.form.PickColor = [](const QColor&) { return std::optional<QColor>(QColor(10, 20, 30)); };
             QTest::mouseClick(h.get<QFrame>("Shape1"), Qt::RightButton);
         },
         [](const TextData& t) {
             // The record keeps red in the lowest byte: 10, 20, 30 are 0x0A, 0x14, 0x1E, which
             // gives 0x1E140A. The shadow colour must not change along with it.
             EXPECT_EQ(t.Color, 0x1E140A);
             EXPECT_EQ(t.ShadowColor, 0);
         }},
        {"shadow colour picked", 1, 1,
         [](Harness& h) {
             h.form.PickColor = [](const QColor& start) {
                 // The choice starts from the colour of the swatch that was clicked, here the
                 // record's shadow colour of 0, which is black.
                 EXPECT_EQ(start, QColor(0, 0, 0));
                 return std::optional<QColor>(QColor(255, 0, 0));
             };
             QTest::mouseClick(h.get<QFrame>("Shape2"), Qt::LeftButton);
         },
         [](const TextData& t) { EXPECT_EQ(t.ShadowColor, 0x0000FF); }},
    };
    for (const Case& c : cases) {
        Harness h(TextRecord(c.style, c.alignment));
        h.form.show();
        c.act(h);
        SCOPED_TRACE(c.what);
        // Not exactly one, because an act may change several controls, as the shadow offsets do.
        // Clicking the centre button that is already down must signal too, though the alignment
        // stays 1.
        EXPECT_GE(h.refreshes, 1);
        EXPECT_EQ(h.refreshed, h.record) << "the record is written before the refresh";
        c.check(h.record.TextInfo);
        // While the dialog is open, WorkRecord points to a record that already holds the edit;
        // nothing waits for OK.
        EXPECT_EQ(*h.form.WorkRecord(), h.record);
    }
}

TEST(TextForm, ACancelledColourChoiceChangesNothing)
{
    Harness h(TextRecord(1, 1));
    h.form.show();
    h.form.PickColor = [](const QColor&) { return std::optional<QColor>(); };
    QTest::mouseClick(h.get<QFrame>("Shape1"), Qt::LeftButton);
    EXPECT_EQ(h.refreshes, 0);
    EXPECT_EQ(h.record, TextRecord(1, 1));
}

TEST(TextForm, ShadowBoxEnablesItsControls)
{
    // The state is checked before show() as well, so the controls must be disabled by loading the
    // record, not by the window appearing.
    Harness h(TextRecord(1, 1, false));
    const char* names[] = {"Label1", "Label2", "Edit1", "Edit2", "Shape2"};
    for (const char* n : names)
        EXPECT_FALSE(h.get<QWidget>(n)->isEnabled()) << n;
    h.form.show();
    QCheckBox* box = h.get<QCheckBox>("CheckBox1");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(h.record.TextInfo.Shadow);
    for (const char* n : names)
        EXPECT_TRUE(h.get<QWidget>(n)->isEnabled()) << n;
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(h.record.TextInfo.Shadow);
    for (const char* n : names)
        EXPECT_FALSE(h.get<QWidget>(n)->isEnabled()) << n;
    // One refresh per click on the box; enabling or disabling the five controls must not add any.
    EXPECT_EQ(h.refreshes, 2);

    // A click on the disabled shadow swatch does nothing.
    int picks = 0;
    // Returns a real colour, so a click that got through would show in the record as well as in
    // the counter.
    h.form.PickColor = [&](const QColor&) {
        ++picks;
        return std::optional<QColor>(QColor(10, 20, 30));
    };
    const PhotoData before = h.record;
    QTest::mouseClick(h.get<QFrame>("Shape2"), Qt::LeftButton);
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(h.record, before);
    EXPECT_EQ(h.refreshes, 2);
}

TEST(TextForm, CancelRestoresTheRecordExactly)
{
    PhotoData start = TextRecord(3, 2);
    // Recognisable numbers in fields outside TextInfo, so the comparison after Cancel covers the
    // whole record and not just the fields edited here.
    start.Reserved = 77;
    start.Width = 321;
    start.TextInfo.setText("before");
    Harness h(start);
    h.form.show();
    h.get<QPlainTextEdit>("Memo1")->setPlainText("after");
    h.button("sp5")->click();
    h.get<QComboBox>("ComboBox2")->setEditText("40");
    // Without proof that the edits reached the record, the comparison after Cancel could pass with
    // nothing to restore.
    ASSERT_EQ(h.record.TextInfo.text(), "after");
    // The edits above have already caused refreshes, so only the step made by Cancel is measured.
    const int before = h.refreshes;
    h.get<QPushButton>("Button2")->click();
    EXPECT_EQ(h.form.result(), TTextForm::ResultCancel);
    EXPECT_EQ(h.record, start);
    EXPECT_EQ(h.refreshes, before + 1) << "the restored record is drawn again";
    // Once closed, the form no longer points at the owner's record.
    EXPECT_EQ(h.form.WorkRecord(), nullptr);
}

TEST(TextForm, OkKeepsTheLastStateAndCloseTakesItBack)
{
    for (bool ok : {true, false}) {
        const PhotoData start = TextRecord(1, 1);
        Harness h(start);
        h.form.show();
        h.get<QPlainTextEdit>("Memo1")->setPlainText("kept");
        if (ok) {
            h.get<QPushButton>("Button1")->click();
            EXPECT_EQ(h.form.result(), TTextForm::ResultOk);
            EXPECT_EQ(h.record.TextInfo.text(), "kept");
        } else {
            // Closing the window without a button counts as Cancel: same result code, same
            // restored record.
            h.form.close();
            EXPECT_EQ(h.form.result(), TTextForm::ResultCancel);
            EXPECT_EQ(h.record, start);
            EXPECT_EQ(h.refreshed, start) << "the restored record is drawn again";
        }
        EXPECT_FALSE(h.form.isVisible());
        // Signals after closing reach neither the record nor the owner.
        const PhotoData closedWith = h.record;
        const int refreshes = h.refreshes;
        // The memo still exists and still emits its change signal although the window is hidden,
        // so this edit does reach the form's handler.
        h.get<QPlainTextEdit>("Memo1")->setPlainText("late");
        EXPECT_EQ(h.record, closedWith);
        EXPECT_EQ(h.refreshes, refreshes);
    }
}

TEST(TextForm, ABadNumberKeepsItsLastValueAndTheRestWorks)
{
    // Messages are collected in prompter.shown, where the test reads them. Both objects are
    // declared before the Harness and so outlive the form.
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    Harness h(TextRecord(1, 1));
    h.form.show();
    QComboBox* size = h.get<QComboBox>("ComboBox2");

    // A half-edited field often does not parse. It must raise a single error message and leave the
    // last good size, 18, in the record.
    size->setEditText("");
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "'' is not a valid integer value");
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(h.record.TextInfo.Size, 18);

    // The size box still holds its bad text here. Each edit parses only its own field, so the memo
    // text is stored without a second complaint about the size.
    h.get<QPlainTextEdit>("Memo1")->setPlainText("still live");
    h.get<QLineEdit>("Edit1")->setText("x");
    EXPECT_EQ(h.record.TextInfo.text(), "still live");
    EXPECT_EQ(h.record.TextInfo.ShadowX, 1);
    ASSERT_EQ(prompter.shown.size(), 2) << "only the field that was changed reports";
    EXPECT_EQ(prompter.shown[1].text, "'x' is not a valid integer value");

    // Typing 24 passes through 2, so the short value is stored at once and without a message.
    size->setEditText("2");
    EXPECT_EQ(h.record.TextInfo.Size, 2);
    size->setEditText("24");
    EXPECT_EQ(h.record.TextInfo.Size, 24);
    // Beyond the largest 32-bit integer, 2147483647. It must be refused like any bad number, not
    // wrapped, which leaves 24 and brings the third message.
    size->setEditText("99999999999");
    EXPECT_EQ(h.record.TextInfo.Size, 24);
    EXPECT_EQ(prompter.shown.size(), 3);
}

// The memo takes no more than a record keeps (511 bytes of UTF-8, a line
// break taking two), cutting what came in at a character boundary and saying
// so; the record then holds exactly what the memo shows, so OK loses nothing.
TEST(TextForm, TextStopsAtWhatTheRecordKeeps)
{
    const QString hebrew = QString::fromUtf8("\xd7\x90");               // alef, 2 bytes
    const QString arabic = QString::fromUtf8("\xd8\xa8\xd9\x8e");       // beh + fatha, one character of 4 bytes
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");        // 4 bytes, two UTF-16 units
    // The expected counts follow from 511 bytes. Hebrew: 255 letters take 510, and the odd byte
    // holds no other. Arabic: 127 pairs take 508; a bare beh would still fit in the last 3 bytes
    // but would lose its mark, so it goes too. Letter and line break: 127 times 4, plus 2 for a
    // last letter, is 510. Middle paste: 1 + 254 times 2 + 1 is 510. The last row is 500 + 10 + 1,
    // exactly 511, so nothing is cut and no note appears.
    const struct Case {
        const char* name;
        QString before;   // in the memo before, cursor at `at`
        int at;
        QString pasted;
        QString expected; // the memo afterwards
        bool note;
    } cases[] = {
        {"Hebrew pasted", "", 0, hebrew.repeated(300), hebrew.repeated(255), true},
        {"Arabic with marks, cut between characters", "", 0, arabic.repeated(150), arabic.repeated(127), true},
        {"emoji, never half of one", "", 0, emoji.repeated(200), emoji.repeated(127), true},
        {"line breaks take two bytes", "", 0, (hebrew + "\n").repeated(200), (hebrew + "\n").repeated(127) + hebrew,
         true},
        {"pasted into the middle: the paste is cut, not the text after it", "ab", 1, QString(600, QChar(0xE9)),
         "a" + QString(254, QChar(0xE9)) + "b", true},
        {"what fits goes in whole", hebrew.repeated(250), 250, hebrew.repeated(5) + "x", hebrew.repeated(255) + "x",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(TextRecord(1, 1));
        // isVisible() on a child is true only when its window is shown too, so the note could not
        // be checked on a hidden form.
        h.form.show();
        auto* memo = h.get<QPlainTextEdit>("Memo1");
        memo->setPlainText(c.before);
        QTextCursor cursor = memo->textCursor();
        // setPlainText leaves the cursor at the start, so it is placed explicitly. Positions count
        // UTF-16 units: 250 is the end of the 250 Hebrew letters.
        cursor.setPosition(c.at);
        memo->setTextCursor(cursor);
        memo->insertPlainText(c.pasted);
        EXPECT_EQ(memo->toPlainText(), c.expected);
        EXPECT_EQ(h.get<QLabel>("LimitNote")->isVisible(), c.note);
        QString stored = h.record.TextInfo.text();
        // The record separates lines with CR LF and the memo with LF, so one side is converted
        // before comparing.
        stored.replace("\r\n", "\n");
        EXPECT_EQ(stored, c.expected);
        // Runs the OK handler directly; the text must come through it without a further cut.
        h.form.Button1Click();
        EXPECT_EQ(h.record.TextInfo.text().replace("\r\n", "\n"), c.expected);
    }
}

TEST(TextForm, TypingStopsAtTheLimitAndDeletingMakesRoom)
{
    Harness h(TextRecord(1, 1));
    h.form.show();
    auto* memo = h.get<QPlainTextEdit>("Memo1");
    auto* note = h.get<QLabel>("LimitNote");
    const QString full = QString::fromUtf8("\xd8\xb3").repeated(255); // Arabic seen, 510 bytes
    memo->setPlainText(full);
    memo->moveCursor(QTextCursor::End);
    // The a brings the text to 511 bytes; the b is refused and brings up the note.
    QTest::keyClicks(memo, "ab"); // room for one byte
    EXPECT_EQ(memo->toPlainText(), full + "a");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(h.record.TextInfo.text(), full + "a");
    // The first Backspace removes the a, the second the last Arabic letter, leaving 254 letters in
    // 508 bytes. The note goes away and the z fits.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_FALSE(note->isVisible());
    QTest::keyClicks(memo, "z");
    EXPECT_EQ(h.record.TextInfo.text(), full.left(254) + "z");

    // The font name refuses keys beyond what the record keeps.
    auto* font = h.get<QComboBox>("ComboBox1");
    font->setEditText(QString(510, QLatin1Char('f')));
    // Moves the cursor to the end without selecting, so the keys are appended: g is byte 511, h
    // has no room.
    font->lineEdit()->end(false);
    QTest::keyClicks(font->lineEdit(), "gh");
    EXPECT_EQ(font->currentText(), QString(510, QLatin1Char('f')) + "g");
    EXPECT_EQ(h.record.TextInfo.fontName(), QString(510, QLatin1Char('f')) + "g");
}

// A record from an older file holds Windows-1252 text that may be longer as
// UTF-8 than a record keeps. The dialog opens on what a record can keep, cut
// at the end with the note, and that is what any change and OK store; Cancel
// gives back the record untouched.
TEST(TextForm, TextFromAnOlderFileOpensAsARecordKeepsIt)
{
    const QString e = QString(QChar(0xE9)), euro = QString(QChar(0x20AC));
    // Windows-1252 keeps each letter in one byte, and UTF-8 needs more: byte E9 takes two and byte
    // 80, the euro sign, three. So 200 euro signs would need 600 bytes, and 170 of them, 510
    // bytes, are kept. 255 letters of two bytes also make 510 and open whole. The last row shows
    // that a shortened font name brings up the note as well.
    const struct Case {
        const char* name;
        QByteArray text, font; // as stored
        QString memo, shownFont;
        bool note;
    } cases[] = {
        {"500 letters of two bytes", QByteArray(500, '\xE9'), "Arial", e.repeated(255), "Arial", true},
        {"three-byte letters", QByteArray(200, '\x80'), "Arial", euro.repeated(170), "Arial", true},
        {"line breaks take two bytes", QByteArray("\xE9\r\n").repeated(170), "Arial",
         (e + "\n").repeated(127) + e, "Arial", true},
        {"what fits opens whole", QByteArray(255, '\xE9'), "Arial", e.repeated(255), "Arial", false},
        {"a long font name", "x", QByteArray(300, '\xE9'), "x", e.repeated(255), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoData start = TextRecord(1, 1);
        // Stored as raw bytes instead of through setText, because these sequences are not valid
        // UTF-8 and must reach the form as an older file holds them.
        SetRecordBytes(start.TextInfo.Text, c.text);
        SetRecordBytes(start.TextInfo.FontName, c.font);
        Harness h(start);
        h.form.show();
        EXPECT_EQ(h.get<QPlainTextEdit>("Memo1")->toPlainText(), c.memo);
        EXPECT_EQ(h.get<QComboBox>("ComboBox1")->currentText(), c.shownFont);
        EXPECT_EQ(h.get<QLabel>("LimitNote")->isVisible(), c.note);
        EXPECT_EQ(h.refreshes, 0);
        // The shortened text exists only in the controls at this point; the record keeps its
        // original bytes until the first change.
        EXPECT_EQ(h.record, start) << "opening changes nothing";

        // Adds bit 2 to style 1, giving 3. A change to one control stores all of them, so the
        // shortened text and font name now replace the original bytes.
        h.button("sp2")->click();
        EXPECT_EQ(h.record.TextInfo.Style, 3);
        EXPECT_EQ(h.record.TextInfo.text().replace("\r\n", "\n"), c.memo) << "stored is what is shown";
        EXPECT_EQ(h.record.TextInfo.fontName(), c.shownFont);
        h.form.Button1Click();
        EXPECT_EQ(h.record.TextInfo.text().replace("\r\n", "\n"), c.memo);

        // Starts again from the same bytes and makes the same click, so the record has already
        // been overwritten when Cancel has to bring the original back.
        Harness cancelled(start);
        cancelled.form.show();
        cancelled.button("sp2")->click();
        cancelled.get<QPushButton>("Button2")->click();
        EXPECT_EQ(cancelled.record, start);
    }
}

// Collects Qt's warnings while it lives.
struct WarningLog {
    // Keeps the handler that was in place so that the destructor can put it back; otherwise later
    // tests would go on logging here.
    WarningLog() { previous = qInstallMessageHandler(&WarningLog::Handle); }
    ~WarningLog() { qInstallMessageHandler(previous); }
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Keeps warnings and everything more severe. Nothing is passed on to the previous handler,
        // so these messages appear only in lines.
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines.push_back(text.toStdString());
    }
    // Static because Qt calls the handler as a plain function, with no pointer to an object. The
    // list therefore outlives each WarningLog and has to be cleared before use.
    static inline std::vector<std::string> lines;
    QtMessageHandler previous = nullptr;
};

// In a text at the limit, what an edit brings in beyond it is taken back, and
// nothing else: neither the text after it nor the end of the text.
TEST(TextForm, AnEditInAFullTextRemovesNothingElse)
{
    PhotoData start = TextRecord(1, 1);
    SetRecordBytes(start.TextInfo.Text, QByteArray(500, '\xE9'));
    Harness h(start);
    h.form.show();
    auto* memo = h.get<QPlainTextEdit>("Memo1");
    const QString opened = memo->toPlainText(); // 255 letters, 510 bytes
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(10);
    memo->setTextCursor(cursor);
    QTest::keyClicks(memo, "xy"); // room for the x only
    // The x takes the one free byte and the y is taken back where it was typed. Cutting at the end
    // of the text instead would lose the last letter and keep the y.
    const QString expected = opened.left(10) + "x" + opened.mid(10);
    EXPECT_EQ(memo->toPlainText(), expected);
    EXPECT_EQ(h.record.TextInfo.text(), expected);
    EXPECT_TRUE(h.get<QLabel>("LimitNote")->isVisible());
    // Taking back the y must leave the cursor right behind the x, at 10 + 1, so that typing goes
    // on in the same place.
    EXPECT_EQ(memo->textCursor().position(), 11);
}

// A paste cut at the limit is one edit: Undo takes back the whole paste, Redo
// brings back what was kept of it, and the record follows each step.
TEST(TextForm, UndoTakesBackACutPaste)
{
    WarningLog log;
    Harness h(TextRecord(1, 1));
    h.form.show();
    auto* memo = h.get<QPlainTextEdit>("Memo1");
    const QString before = QString::fromUtf8("\xd7\x90").repeated(250); // 500 bytes
    // setPlainText would clear the undo history. Inserting over the selection keeps this step in
    // it, so the Undo below also shows that the paste is a step of its own.
    memo->selectAll();
    memo->insertPlainText(before);
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(5);
    memo->setTextCursor(cursor);
    QApplication::clipboard()->setText("abcdefghijklmnopqrstuvwxyz");
    // Drops messages from the setup, so only the paste, undo and redo are judged.
    log.lines.clear();

    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    // 500 bytes leave room for 11 one-byte letters, a to k; the other 15 of the clipboard's 26 are
    // dropped.
    const QString pasted = before.left(5) + "abcdefghijk" + before.mid(5);
    ASSERT_EQ(memo->toPlainText(), pasted);
    EXPECT_EQ(h.record.TextInfo.text(), pasted);

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), before);
    EXPECT_EQ(h.record.TextInfo.text(), before);
    EXPECT_FALSE(h.get<QLabel>("LimitNote")->isVisible());

    // Redo must bring back the 11 letters that were kept, not all 26, and must not trigger another
    // cut.
    memo->redo();
    EXPECT_EQ(memo->toPlainText(), pasted);
    EXPECT_EQ(h.record.TextInfo.text(), pasted);
    memo->undo();
    EXPECT_EQ(memo->toPlainText(), before);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

} // namespace
