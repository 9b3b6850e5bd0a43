#pragma once
// The sums and texts of a mug and T-shirt order, free of widgets: the total
// in whole cents, its dollar text, the payment page address and the order
// mail's checks and body.

#include <QString>
#include <QStringList>

namespace order {

// Price of either product in single precision, as the order form holds it.
inline constexpr float kPrice = 29.95f;

struct Choice {
    bool tee = false;
    int teeQuantity = 1;
    QString teeSize = "XL";
    bool mug = false;
    int mugQuantity = 1;
};

// The shipping address, in the order of the form's fields.
struct Address {
    QString recipientName, country, address1, address2, townCity, stateProvince, zipPostalCode;
};

// The total in whole cents: each ticked product's quantity x price added in
// single precision, then rounded to the cent.
long long TotalCents(const Choice& c);
// "0.00" with a decimal point whatever the user's locale ("149.75").
QString AmountText(long long cents);
// "$" + AmountText.
QString TotalLabel(long long cents);

// PaymentPageAddress + "/cgi-bin/webscr" with the order's query; every value
// is percent-encoded. Empty when the page address is empty.
QString PaymentAddress(const QString& pageAddress, const QString& businessAccount, long long cents);

// The first message of the checks that fail, in the order the form checks
// them; empty when the order may be mailed.
QString CheckOrder(const Choice& c, const Address& a);

// The order mail's body, each line ended by "\n".
QString OrderBody(const Choice& c, const Address& a);

} // namespace order
