#pragma once
// TCustomPrintForm: the mug and T-shirt order. The user picks products,
// quantities and the shirt size, pays on the payment page in the web
// browser and mails the order with the shipping address and the picture.
// The address is kept in "CustomPrint.ini" in the application-data folder.

#include "imaging/Image.h"
#include "output/CustomPrintOrder.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QFrame;

class TCustomPrintForm : public QDialog {
    Q_OBJECT
public:
    TCustomPrintForm(QWidget* owner, const QString& appDataDir);
    ~TCustomPrintForm() override;

    QCheckBox* sCheckBox1 = nullptr;       // "T-shirt $29.95"
    QSpinBox* sDecimalSpinEdit1 = nullptr; // T-shirt quantity
    QComboBox* sComboBox1 = nullptr;       // size
    QLabel* Image3 = nullptr;              // T-shirt picture
    QLabel* sWebLabel1 = nullptr;          // "Learn More"
    QCheckBox* sCheckBox2 = nullptr;       // "Mug $29.95"
    QSpinBox* sDecimalSpinEdit2 = nullptr; // mug quantity
    QLabel* Image4 = nullptr;              // mug picture
    QLabel* sWebLabel2 = nullptr;          // "Learn More"
    QLabel* sLabelFX5 = nullptr;           // the total
    QLabel* Image2 = nullptr;              // payment button picture
    QLineEdit* sEdit[7] = {};              // sEdit1 .. sEdit7
    QLabel* sWebLabel3 = nullptr;          // "MyImage.jpg"
    QPushButton* sBitBtn2 = nullptr;       // "Send E-mail"
    QFrame* sPanel8 = nullptr;             // thumbnail panel, hidden
    QLabel* Image1 = nullptr;              // the picture's thumbnail
    QPushButton* sBitBtn1 = nullptr;       // "Close"

    // ---------------------------------------------------------------- what the owner provides
    QString AppDataDir;
    QString PaymentPageAddress;
    QString PaymentBusinessAccount;
    QString SupportMailAddress;
    // Composes the main window's picture and writes it to path; false when
    // it could not be written (the user has been told).
    std::function<bool(const QString& path)> SavePicture;
    // Starts a mail: runs makeMail (which writes the attachment and gives the
    // Name=Value list, empty when there is nothing to send) and hands the list
    // to the mail client; the owner lets one mail start per click burst.
    std::function<void(const std::function<QStringList()>& makeMail)> SendMail;
    // The main window's full-screen preview of its picture.
    std::function<void()> ShowPreview;
    // Runs a modal dialog (the product details); returns its result.
    std::function<int(QDialog& dialog)> ExecModal;

    void SetPicture(const imaging::Layer& picture);
    void LoadAddress();
    // Keeps the address for the next order. False, after telling the user,
    // when a field holds what cannot be stored; an address that cannot be
    // written is still used for this order (the user is told once a run).
    bool SaveAddress();
    QString AddressFile() const;

    order::Choice CurrentChoice() const;
    order::Address CurrentAddress() const;

    // Handlers.
    void sCheckBox1Click(); // total, for both check boxes and quantities
    void Image2Click();     // payment
    void sBitBtn2Click();   // order mail
    void sWeLabel1Click();  // T-shirt details
    void sWebLabel2Click(); // mug details
    void sWebLabel3Click(); // preview
    void Image1Click();
    void sBitBtn1Click();   // "Close"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void Tell(const QString& text);
};
