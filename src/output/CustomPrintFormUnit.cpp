/*
 * Builds the order dialog, reads its controls into an order::Choice and an order::Address on
 * demand, and passes these to the order functions for the sum, the checks, the payment address and
 * the mail text. The order lives in the controls alone, and handlers read them afresh at each
 * click. The constructor creates the controls and then loads the stored address into them; Close
 * stores it again. Saving the picture, mailing and the preview go through callbacks that the owner
 * sets after construction.
 */
#include "output/CustomPrintFormUnit.h"

#include "documents/DialogOwnerWidgets.h"
#include "documents/Endpoints.h"
#include "documents/IniFile.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "imaging/Geometry.h"
#include "output/CustomMugUnit.h"
#include "output/CustomTeeUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char* const kSection = "Address";
// Index i stands for one field throughout: its ini key here, its caption in kLabels, its box in
// sEdit, and its place in CurrentAddress(). Moving an entry in one of them only would store or
// mail a value under the wrong name.
const char* const kKeys[7] = {"RecipientName", "Country",       "Address1",     "Address2",
                              "TownCity",      "StateProvince", "ZipPostalCode"};
const char* const kLabels[7] = {"Recipient Name:", "Country:", "Address:", "", "Town / City", "State / Province:",
                                "Zip / Postal Code:"};

QLabel* PictureLabel(QWidget* parent, const char* name, const QString& picture, int side)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFixedSize(side, side);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(QPixmap(picture).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The "#" target leads nowhere; it is there so that QLabel emits linkActivated, which
// CreateControls() connects. The text is escaped because it is placed inside rich text.
QLabel* LinkLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return l;
}

QSpinBox* Quantity(QWidget* parent, const char* name)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // With 1 as the lowest value a ticked product always costs something, so a total of zero means
    // that nothing is ticked.
    s->setRange(1, 100);
    s->setValue(1);
    return s;
}

} // namespace

TCustomPrintForm::TCustomPrintForm(QWidget* owner, const QString& appDataDir) : QDialog(owner), AppDataDir(appDataDir)
{
    setObjectName("CustomPrintForm");
    setWindowTitle("Custom Print");
    CreateControls();
    // A default that the owner may replace. The product detail handlers call it without testing
    // it, so it must not be made empty.
    ExecModal = [](QDialog& dialog) { return ExecOwned(dialog); };
    // FormCreate.
    LoadAddress();
}

TCustomPrintForm::~TCustomPrintForm() = default;

void TCustomPrintForm::CreateControls()
{
    resize(792, 633);
    auto* outer = new QVBoxLayout(this);

    // 1. Choose
    auto* choose = new QGroupBox("1. Choose", this);
    auto* products = new QHBoxLayout(choose);
    // Builds one product's block and stores the new widgets through the reference parameters in
    // the members, which the connections below need. Grid row 2 stays free and the grid is
    // returned, so that the T-shirt can put its size there.
    auto product = [&](QCheckBox*& check, const char* checkName, const QString& text, QSpinBox*& qty,
                       const char* qtyName, QLabel*& image, const char* imageName, const QString& picture,
                       QLabel*& link, const char* linkName) {
        auto* box = new QGridLayout();
        check = new QCheckBox(text, choose);
        check->setObjectName(QLatin1String(checkName));
        image = PictureLabel(choose, imageName, picture, 128);
        link = LinkLabel(choose, linkName, "Learn More");
        qty = Quantity(choose, qtyName);
        box->addWidget(image, 0, 0, 4, 1);
        box->addWidget(check, 0, 1, 1, 2);
        box->addWidget(new QLabel("Quantity:", choose), 1, 1);
        box->addWidget(qty, 1, 2);
        box->addWidget(link, 3, 1, 1, 2);
        products->addLayout(box);
        return box;
    };
    QGridLayout* tee = product(sCheckBox1, "sCheckBox1", "T-shirt $29.95", sDecimalSpinEdit1, "sDecimalSpinEdit1",
                               Image3, "Image3", ":/pictures/output/tee.png", sWebLabel1, "sWebLabel1");
    sComboBox1 = new QComboBox(choose);
    sComboBox1->setObjectName("sComboBox1");
    sComboBox1->addItems({"S", "M", "L", "XL", "XXL", "XXXL"});
    sComboBox1->setCurrentText("XL");
    tee->addWidget(new QLabel("Size:", choose), 2, 1);
    tee->addWidget(sComboBox1, 2, 2);
    product(sCheckBox2, "sCheckBox2", "Mug $29.95", sDecimalSpinEdit2, "sDecimalSpinEdit2", Image4, "Image4",
            ":/pictures/output/mug.png", sWebLabel2, "sWebLabel2");
    outer->addWidget(choose);

    // 2. Payment
    auto* payment = new QGroupBox("2. Payment", this);
    auto* pay = new QHBoxLayout(payment);
    pay->addWidget(new QLabel("Total:", payment));
    sLabelFX5 = new QLabel("$0", payment);
    sLabelFX5->setObjectName("sLabelFX5");
    QFont big = sLabelFX5->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    sLabelFX5->setFont(big);
    pay->addWidget(sLabelFX5);
    pay->addWidget(new QLabel("Free Shipping", payment));
    pay->addStretch(1);
    Image2 = new QLabel(payment);
    Image2->setObjectName("Image2");
    Image2->setPixmap(QPixmap(":/pictures/output/pay.png"));
    Image2->setCursor(Qt::PointingHandCursor);
    pay->addWidget(Image2);
    outer->addWidget(payment);

    // 3. Send a confirmation e-mail
    auto* mail = new QGroupBox("3. Send a confirmation e-mail", this);
    auto* mailRow = new QHBoxLayout(mail);
    auto* fields = new QGridLayout();
    for (int i = 0; i < 7; ++i) {
        sEdit[i] = new QLineEdit(mail);
        sEdit[i]->setObjectName(QStringLiteral("sEdit%1").arg(i + 1));
        fields->addWidget(new QLabel(QLatin1String(kLabels[i]), mail), i, 0);
        fields->addWidget(sEdit[i], i, 1);
    }
    mailRow->addLayout(fields, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(new QLabel("If you purchased the T-shirt or Mug.\nYour order will print and ship\nwithin 2 "
                                "business days.",
                                mail));
    auto* attachment = new QHBoxLayout();
    attachment->addWidget(new QLabel("Attachment:", mail));
    sWebLabel3 = LinkLabel(mail, "sWebLabel3", "MyImage.jpg");
    attachment->addWidget(sWebLabel3);
    attachment->addStretch(1);
    right->addLayout(attachment);
    sPanel8 = new QFrame(mail);
    sPanel8->setObjectName("sPanel8");
    auto* thumb = new QHBoxLayout(sPanel8);
    Image1 = new QLabel(sPanel8);
    Image1->setObjectName("Image1");
    // SetPicture() takes its target size from this label's width, so the size is fixed here even
    // though the panel is hidden.
    Image1->setFixedSize(128, 128);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    thumb->addWidget(Image1);
    sPanel8->hide();
    right->addWidget(sPanel8);
    sBitBtn2 = new QPushButton("Send E-mail", mail);
    sBitBtn2->setObjectName("sBitBtn2");
    right->addWidget(sBitBtn2);
    right->addStretch(1);
    mailRow->addLayout(right);
    outer->addWidget(mail, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    sBitBtn1 = new QPushButton("Close", this);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn1->setAutoDefault(false);
    bottom->addWidget(sBitBtn1);
    outer->addLayout(bottom);

    // setChecked() does not emit clicked, so code that ticks a box must call sCheckBox1Click()
    // itself to refresh the total. The size box is not connected because the size does not change
    // the price.
    for (QCheckBox* c : {sCheckBox1, sCheckBox2})
        connect(c, &QCheckBox::clicked, this, &TCustomPrintForm::sCheckBox1Click);
    for (QSpinBox* s : {sDecimalSpinEdit1, sDecimalSpinEdit2})
        connect(s, &QSpinBox::valueChanged, this, &TCustomPrintForm::sCheckBox1Click);
    connect(sWebLabel1, &QLabel::linkActivated, this, &TCustomPrintForm::sWeLabel1Click);
    connect(sWebLabel2, &QLabel::linkActivated, this, &TCustomPrintForm::sWebLabel2Click);
    connect(sWebLabel3, &QLabel::linkActivated, this, &TCustomPrintForm::sWebLabel3Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &TCustomPrintForm::sBitBtn2Click);
    connect(sBitBtn1, &QPushButton::clicked, this, &TCustomPrintForm::sBitBtn1Click);
    for (QLabel* l : {Image1, Image2, Image3, Image4})
        l->installEventFilter(this);
}

// Stands in for the click signal that QLabel lacks: a left-button release sent to one of the four
// pictures runs its handler and ends there, and other events go on to QDialog. The type is tested
// first because the cast is valid for mouse events only.
bool TCustomPrintForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image2)
            Image2Click();
        else if (watched == Image3)
            sWeLabel1Click();
        else if (watched == Image4)
            sWebLabel2Click();
        else if (watched == Image1)
            Image1Click();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Scales the picture so that its longer side fills the label: with a side of 128, 4000 x 3000
// becomes 128 x 96. An empty picture leaves the thumbnail as it was.
void TCustomPrintForm::SetPicture(const imaging::Layer& picture)
{
    if (picture.empty())
        return;
    const int side = Image1->width();
    int w, h;
    if (picture.height() < picture.width()) {
        w = side;
        // The division drops the fraction: a 1000 x 3 strip gives 128 * 3 / 1000 = 0, so the
        // height is raised to 1.
        h = std::max(1, int(std::int64_t(side) * picture.height() / picture.width()));
    } else {
        h = side;
        w = std::max(1, int(std::int64_t(side) * picture.width() / picture.height()));
    }
    const imaging::Bitmap thumb = imaging::Resampled(picture.bitmap, w, h, imaging::Filter::Bicubic);
    const QImage image(thumb.bytes(), thumb.width(), thumb.height(), thumb.stride(), QImage::Format_RGB32);
    // The image only borrows the pixels of thumb, which go when this function ends, so the pixmap
    // is made from a copy.
    Image1->setPixmap(QPixmap::fromImage(image.copy()));
}

// With an empty AppDataDir this names a file in the root folder, so LoadAddress() and
// SaveAddress() test AppDataDir first.
QString TCustomPrintForm::AddressFile() const { return AppDataDir + "/CustomPrint.ini"; }

void TCustomPrintForm::LoadAddress()
{
    if (AppDataDir.isEmpty() || !QFileInfo::exists(AddressFile()))
        return;
    IniFile ini(AddressFile());
    for (int i = 0; i < 7; ++i)
        sEdit[i]->setText(ini.ReadString(kSection, kKeys[i], "0"));
}

// Hands all seven fields to the ini object before the saving step, so a refused field ends the
// call without reaching that step. Without an application-data folder there is nowhere to keep the
// address, and returning true still lets the dialog close.
bool TCustomPrintForm::SaveAddress()
{
    if (AppDataDir.isEmpty())
        return true;
    IniFile ini(AddressFile());
    for (int i = 0; i < 7; ++i) {
        if (!ini.WriteString(kSection, kKeys[i], sEdit[i]->text())) {
            Tell(QStringLiteral("The address field \"%1\" holds a character that cannot be stored.")
                     .arg(QString::fromLatin1(kKeys[i])));
            return false;
        }
    }
    ini.SaveOrTellNotKept(QStringLiteral("The address is used until Grinvale closes; it cannot be kept."));
    return true;
}

// Quantities and size are read even for an unticked product; the tee and mug flags decide whether
// they count.
order::Choice TCustomPrintForm::CurrentChoice() const
{
    order::Choice c;
    c.tee = sCheckBox1->isChecked();
    c.teeQuantity = sDecimalSpinEdit1->value();
    c.teeSize = sComboBox1->currentText();
    c.mug = sCheckBox2->isChecked();
    c.mugQuantity = sDecimalSpinEdit2->value();
    return c;
}

// Filled by position, so the order must follow the members of order::Address. All are strings, and
// the compiler would not notice a swap.
order::Address TCustomPrintForm::CurrentAddress() const
{
    return order::Address{sEdit[0]->text(), sEdit[1]->text(), sEdit[2]->text(), sEdit[3]->text(),
                          sEdit[4]->text(), sEdit[5]->text(), sEdit[6]->text()};
}

void TCustomPrintForm::Tell(const QString& text) { ShowPrompt(text, "Notice", PromptIcon::Warning); }

// Works the total out anew from the controls, so one handler serves them all. Two T-shirts and
// three mugs show "$149.75"; nothing ticked shows "$0.00".
void TCustomPrintForm::sCheckBox1Click() { sLabelFX5->setText(order::TotalLabel(order::TotalCents(CurrentChoice()))); }

// Checks the total, the page address and the account in that order and stops with a message at the
// first that fails. The shipping address is not checked here but when the order is mailed.
void TCustomPrintForm::Image2Click()
{
    const long long cents = order::TotalCents(CurrentChoice());
    if (cents <= 0) {
        Tell("Please Choose A Product.");
        return;
    }
    // The payment page and the payee come from the settings; an empty one
    // is reported, never used.
    for (const auto& [value, key] : {std::pair{&PaymentPageAddress, endpoints::kPaymentPageAddress},
                                     std::pair{&PaymentBusinessAccount, endpoints::kPaymentBusinessAccount}}) {
        if (value->trimmed().isEmpty()) {
            Tell(endpoints::NotSetMessage(QLatin1String(key)));
            return;
        }
    }
    // The account is trimmed here because PaymentAddress() trims the page address but encodes the
    // account as given.
    const QString address = order::PaymentAddress(PaymentPageAddress, PaymentBusinessAccount.trimmed(), cents);
    ShellOpen(address);
}

// Reads the order once, so that the checks and the mail body agree. A failed check or an unset
// support address is reported; a missing folder or callback ends the click without a message.
void TCustomPrintForm::sBitBtn2Click()
{
    const order::Choice choice = CurrentChoice();
    const order::Address address = CurrentAddress();
    const QString problem = order::CheckOrder(choice, address);
    if (!problem.isEmpty()) {
        Tell(problem);
        return;
    }
    if (SupportMailAddress.trimmed().isEmpty()) {
        Tell(endpoints::NotSetMessage(QLatin1String(endpoints::kSupportMailAddress)));
        return;
    }
    if (AppDataDir.isEmpty() || !SavePicture || !SendMail)
        return;
    // The lambda refers to choice and address on this stack frame, so SendMail must run it before
    // returning and must not keep it. The picture is written inside it, so a click that the owner
    // turns down writes no file.
    SendMail([&] {
        const QString picture = AppDataDir + "/MyImage.jpg";
        if (!SavePicture(picture))
            return QStringList();
        QStringList mail;
        mail << "To=" + SupportMailAddress.trimmed() << "Subject=Custom Print Service"
             << "Body=" + order::OrderBody(choice, address) << "Attachment0=" + picture;
        return mail;
    });
}

// The dialog lives on the stack, so ExecModal may return only once it has closed. The mug handler
// below needs the same.
void TCustomPrintForm::sWeLabel1Click()
{
    TCustomTeeForm details(this);
    ExecModal(details);
}

void TCustomPrintForm::sWebLabel2Click()
{
    TCustomMugForm details(this);
    ExecModal(details);
}

void TCustomPrintForm::sWebLabel3Click()
{
    if (ShowPreview)
        ShowPreview();
}

void TCustomPrintForm::Image1Click() { sWebLabel3Click(); }

// In this class only Close stores the address; leaving the dialog with Escape rejects it without
// calling SaveAddress().
void TCustomPrintForm::sBitBtn1Click()
{
    // The address stays in the dialog when it could not be stored.
    if (SaveAddress())
        done(1);
}
