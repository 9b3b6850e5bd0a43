// The mug and T-shirt order: totals under a decimal-comma locale, the exact
// payment address, the checks and the body of the order mail, and the
// address file.
#include "output/CustomPrintFormUnit.h"
#include "output/CustomPrintOrder.h"

#include "documents/IniFile.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "output/RecordingLauncher.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTemporaryDir>

#include <clocale>

#include <gtest/gtest.h>

namespace {

// Runs a test body under a locale that writes a decimal comma.
struct CommaLocale {
    // Initialised before the constructor body runs, so it holds the default locale from before
    // setDefault() replaces it.
    QLocale previous;
    // A copy, because the text setlocale() returns may be overwritten by the next call to it.
    std::string previousC;
    CommaLocale()
    {
        previousC = std::setlocale(LC_ALL, nullptr);
        // The first name installed on the machine wins. The last one, C.UTF-8, writes a decimal
        // point, so where neither German nor French is installed only Qt's locale has the comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
        // Qt keeps its own default locale apart from the C library's, so both are set: one governs
        // QLocale(), the other printf and strtod.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale()
    {
        // Both locales belong to the whole process. Left as they are, they would carry over into
        // the tests that run after this one.
        QLocale::setDefault(previous);
        std::setlocale(LC_ALL, previousC.c_str());
    }
};

TEST(Order, TotalsUseADecimalPointInEveryLocale)
{
    CommaLocale comma;
    // Without a comma in force, the cases below would pass even for code that formats by locale.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    // Both products cost $29.95 apiece: 3 shirts and 2 mugs are 5 x 29.95 = 149.75. The quantity
    // of an unticked product must not count, so 7 unticked shirts with one mug still give 29.95.
    struct Case {
        bool tee;
        int teeQty;
        bool mug;
        int mugQty;
        const char* label;
    } cases[] = {
        {true, 3, true, 2, "$149.75"}, {true, 100, false, 1, "$2995.00"}, {false, 1, false, 1, "$0.00"},
        {false, 7, true, 1, "$29.95"}, {true, 1, false, 50, "$29.95"},    {true, 100, true, 100, "$5990.00"},
    };
    for (const Case& c : cases) {
        order::Choice choice;
        choice.tee = c.tee;
        choice.teeQuantity = c.teeQty;
        choice.mug = c.mug;
        choice.mugQuantity = c.mugQty;
        // Sums in the thousands carry no group separator either: 200 pieces read $5990.00.
        EXPECT_EQ(order::TotalLabel(order::TotalCents(choice)), QString(c.label)) << c.label;
    }

    // The form's label follows ticks and quantities, not the size.
    TCustomPrintForm form(nullptr, QString());
    form.sCheckBox1->setChecked(true);
    form.sDecimalSpinEdit1->setValue(3);
    form.sCheckBox2->setChecked(true);
    // click() emits clicked() as well as toggling, which setChecked() does not. The first click
    // unticks the mug and the second ticks it again, so both products count in the total of 5
    // pieces.
    form.sCheckBox2->click();
    form.sCheckBox2->click(); // ticked again, through its click handler
    form.sDecimalSpinEdit2->setValue(2);
    EXPECT_EQ(form.sLabelFX5->text(), "$149.75");
    form.sComboBox1->setCurrentText("S");
    EXPECT_EQ(form.sLabelFX5->text(), "$149.75");
}

TEST(Order, PaymentAddressIsExactWithEveryValueEncoded)
{
    CommaLocale comma;
    // The & and @ in the account become %26 and %40; a bare & would end the business parameter
    // early. The 14975 cents become 149.75 with a point despite the comma locale, and the slash
    // ending the page address is not doubled.
    EXPECT_EQ(order::PaymentAddress("https://pay.example.com/", "shop&co@example.com", 14975),
              "https://pay.example.com/cgi-bin/webscr?cmd=_xclick&business=shop%26co%40example.com"
              "&item_name=Grinvale%20Custom%20Mug%20and%20T-shirt%20Service&amount=149.75&no_shipping=0"
              "&no_note=1&currency_code=USD&country=us&undefined_quantity=1");
    EXPECT_TRUE(order::PaymentAddress("  ", "a", 100).isEmpty());

    // The form opens it in the browser, or says what is missing.
    ScriptedPrompter prompter;
    // Prompts are recorded in prompter.shown instead of waiting for a user. Of the three clicks
    // below, the first and third each add a prompt and the second opens an address.
    PrompterGuard guard(&prompter);
    outputtest::RecordingLauncher launcher;
    SetShellLauncher(&launcher);
    TCustomPrintForm form(nullptr, QString());
    form.PaymentPageAddress = "https://pay.example.com";
    form.PaymentBusinessAccount = "shop@example.com";
    form.Image2Click();
    form.sCheckBox1->setChecked(true);
    form.Image2Click();
    form.PaymentPageAddress.clear();
    form.Image2Click();
    // The launcher is a local object, so the global pointer to it is dropped first. An ASSERT that
    // fails below returns from the test at once and would skip a reset placed after it.
    SetShellLauncher(nullptr);
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, "Please Choose A Product.");
    EXPECT_EQ(prompter.shown[0].caption, "Notice");
    EXPECT_TRUE(prompter.shown[1].text.contains("PaymentPageAddress"));
    ASSERT_EQ(launcher.opened.size(), 1);
    // One shirt at 29.95. The address is compared fully encoded, as a browser would be given it.
    EXPECT_TRUE(launcher.opened[0].toString(QUrl::FullyEncoded).contains("amount=29.95"));
}

// An address that passes every check. The values are positional and must follow the order of the
// fields in order::Address; the empty fourth one is the only field that may stay blank.
order::Address FullAddress()
{
    return order::Address{"Ann Lee", "Norway", "Main Street 1", "", "Oslo", "Oslo", "0150"};
}

TEST(Order, ChecksRunInOrder)
{
    order::Choice none;
    order::Choice mug;
    mug.mug = true;
    EXPECT_EQ(order::CheckOrder(none, FullAddress()), "Please Choose A Product.");
    EXPECT_EQ(order::CheckOrder(mug, FullAddress()), "");
    struct Case {
        // A pointer to member lets one loop blank each required field in turn, starting from a
        // fresh full address, so only that field can cause the message.
        QString order::Address::*field;
        const char* message;
    } cases[] = {
        {&order::Address::recipientName, "Please Input Recipient Name"},
        {&order::Address::country, "Please Input Country"},
        {&order::Address::address1, "Please Input Address"},
        {&order::Address::townCity, "Please Input Town / City"},
        {&order::Address::stateProvince, "Please Input State / Province"},
        {&order::Address::zipPostalCode, "Please Input Zip / Postal Code"},
    };
    for (const Case& c : cases) {
        order::Address a = FullAddress();
        a.*(c.field) = QString();
        EXPECT_EQ(order::CheckOrder(mug, a), QString(c.message));
    }
    // Everything empty: the first check that fails speaks.
    EXPECT_EQ(order::CheckOrder(mug, order::Address{}), "Please Input Recipient Name");
}

TEST(Order, MailBodyAndList)
{
    order::Choice mugOnly;
    mugOnly.mug = true;
    // Without a shirt the body still starts with the line break that sets the mug block apart, and
    // the blank address line stays in as an empty line.
    EXPECT_EQ(order::OrderBody(mugOnly, FullAddress()),
              "\n---Mug---\nQuantity:1\n\n---Address---\nRecipient Name:Ann Lee\nCountry:Norway\n"
              "Address:Main Street 1\n\nTown / City:Oslo\nState / Province:Oslo\nZip / Postal Code:0150\n");
    order::Choice both;
    both.tee = true;
    both.teeQuantity = 2;
    both.teeSize = "M";
    both.mug = true;
    both.mugQuantity = 3;
    EXPECT_TRUE(order::OrderBody(both, FullAddress())
                    .startsWith("---T-shirt---\nQuantity:2\nSize:M\n\n---Mug---\nQuantity:3\n\n---Address---\n"));

    // The form writes the picture first and then hands the list over.
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    QTemporaryDir dir;
    TCustomPrintForm form(nullptr, dir.path());
    form.SupportMailAddress = "orders@example.com";
    // The same values in the same order as FullAddress(), so the mail of the form can be compared
    // with OrderBody() on that address.
    const QString fields[7] = {"Ann Lee", "Norway", "Main Street 1", "", "Oslo", "Oslo", "0150"};
    for (int i = 0; i < 7; ++i)
        form.sEdit[i]->setText(fields[i]);
    form.sCheckBox2->setChecked(true);
    QStringList written;
    QList<QStringList> sent;
    // Reports success without writing a picture; only the path it was asked for matters here.
    form.SavePicture = [&](const QString& path) {
        written << path;
        return true;
    };
    // The form passes a function that builds the mail, not the mail itself. An empty list means
    // there is nothing to send, so only lists with content are recorded.
    form.SendMail = [&](const std::function<QStringList()>& makeMail) {
        if (const QStringList mail = makeMail(); !mail.isEmpty())
            sent << mail;
    };
    form.sBitBtn2Click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(written, QStringList{dir.path() + "/MyImage.jpg"});
    EXPECT_EQ(sent[0], (QStringList{"To=orders@example.com", "Subject=Custom Print Service",
                                    "Body=" + order::OrderBody(mugOnly, FullAddress()),
                                    "Attachment0=" + dir.path() + "/MyImage.jpg"}));
    // A picture that could not be written is not mailed.
    form.SavePicture = [](const QString&) { return false; };
    form.sBitBtn2Click();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// An address that cannot be written is still used: Close closes, and the
// user is told once a run that it cannot be kept.
TEST(Order, AnAddressThatCannotBeWrittenClosesAndIsToldOnce)
{
    QTemporaryDir dir;
    // A regular file is then passed as the form's folder, so no file can be created under it,
    // whatever rights the user has.
    QFile(dir.path() + "/plainfile").open(QIODevice::WriteOnly);
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    // Two separate forms, yet one prompt is expected in all, so the note that the user has been
    // told must outlive a form.
    for (int i = 0; i < 2; ++i) {
        TCustomPrintForm form(nullptr, dir.path() + "/plainfile");
        form.sEdit[0]->setText("Ann Lee");
        form.sBitBtn1Click();
        EXPECT_EQ(form.result(), 1);
    }
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("cannot be kept")) << prompter.shown[0].text.toStdString();
}

// The form loads the address when it is constructed, so each step below builds a new one to see
// what was kept.
TEST(Order, AddressIsKeptByCloseOnly)
{
    QTemporaryDir dir;
    {
        TCustomPrintForm form(nullptr, dir.path());
        EXPECT_EQ(form.sEdit[0]->text(), ""); // no file yet
        form.sEdit[0]->setText("Ann Lee");
        form.sEdit[6]->setText("0150");
        form.sBitBtn1Click();
    }
    IniFile ini(dir.path() + "/CustomPrint.ini");
    // The default "?" tells a key that was never written from one stored empty.
    EXPECT_EQ(ini.ReadString("Address", "RecipientName", "?"), "Ann Lee");
    EXPECT_EQ(ini.ReadString("Address", "ZipPostalCode", "?"), "0150");
    {
        TCustomPrintForm form(nullptr, dir.path());
        EXPECT_EQ(form.sEdit[0]->text(), "Ann Lee");
        form.sEdit[0]->setText("Changed");
        form.reject(); // the title bar's close box: nothing stored
    }
    // A key missing from the file reads as "0".
    QFile::remove(dir.path() + "/CustomPrint.ini");
    // Built after the file is gone, so the saved file holds the name and no other key.
    IniFile partial(dir.path() + "/CustomPrint.ini");
    partial.WriteString("Address", "RecipientName", "Bo");
    ASSERT_TRUE(partial.Save());
    TCustomPrintForm form(nullptr, dir.path());
    EXPECT_EQ(form.sEdit[0]->text(), "Bo");
    // With a file present a missing key shows "0", whereas with no file at all the field above was
    // empty.
    EXPECT_EQ(form.sEdit[1]->text(), "0");
}

} // namespace
