/*
 * Turns the form's choice and address into sums and texts, keeping no state: each function works
 * from its arguments. The whole cents from TotalCents() feed the total label, the payment query
 * and the check that something was ordered.
 */
#include "output/CustomPrintOrder.h"

#include <QUrl>

#include <cmath>

namespace order {

long long TotalCents(const Choice& c)
{
    float total = 0.0f;
    if (c.tee)
        total = total + float(c.teeQuantity) * kPrice;
    if (c.mug)
        total = total + float(c.mugQuantity) * kPrice;
    // Rounding removes the single-precision error: one item is about 29.9500008, which gives
    // 2995.00008 and so 2995. A plain cast would cut a cent off a sum lying just below.
    return std::llround(double(total) * 100.0);
}

QString AmountText(long long cents)
{
    // The sign is kept apart because -50 / 100 is 0 and would lose it: -50 gives "-0.50", and 5
    // gives "0.05".
    const bool negative = cents < 0;
    const long long whole = std::llabs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? "-" : "")
        .arg(whole / 100)
        .arg(int(whole % 100), 2, 10, QLatin1Char('0'));
}

QString TotalLabel(long long cents) { return QStringLiteral("$") + AmountText(cents); }

QString PaymentAddress(const QString& pageAddress, const QString& businessAccount, long long cents)
{
    QString page = pageAddress.trimmed();
    if (page.isEmpty())
        return QString();
    // Trailing slashes go because the path added below brings its own.
    while (page.endsWith(QLatin1Char('/')))
        page.chop(1);
    const std::pair<const char*, QString> query[] = {
        {"cmd", "_xclick"},
        {"business", businessAccount},
        {"item_name", "Grinvale Custom Mug and T-shirt Service"},
        {"amount", AmountText(cents)},
        {"no_shipping", "0"},
        {"no_note", "1"},
        {"currency_code", "USD"},
        {"country", "us"},
        {"undefined_quantity", "1"},
    };
    QString out = page + QStringLiteral("/cgi-bin/webscr");
    char separator = '?';
    for (const auto& [key, value] : query) {
        // Encoding keeps a space or an ampersand in a value from breaking up the query.
        out += QLatin1Char(separator) + QLatin1String(key) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = '&';
    }
    return out;
}

QString CheckOrder(const Choice& c, const Address& a)
{
    if (TotalCents(c) <= 0)
        return "Please Choose A Product.";
    // The order here decides which message comes first; address2 is optional and so not listed.
    const std::pair<const QString*, const char*> required[] = {
        {&a.recipientName, "Please Input Recipient Name"},
        {&a.country, "Please Input Country"},
        {&a.address1, "Please Input Address"},
        {&a.townCity, "Please Input Town / City"},
        {&a.stateProvince, "Please Input State / Province"},
        {&a.zipPostalCode, "Please Input Zip / Postal Code"},
    };
    for (const auto& [field, message] : required) {
        if (field->isEmpty())
            return QString::fromLatin1(message);
    }
    return QString();
}

// The empty lines are added even for a product not ordered, so a body with only a mug begins with
// one.
QString OrderBody(const Choice& c, const Address& a)
{
    QStringList lines;
    if (c.tee)
        lines << "---T-shirt---" << "Quantity:" + QString::number(c.teeQuantity) << "Size:" + c.teeSize;
    lines << QString();
    if (c.mug)
        lines << "---Mug---" << "Quantity:" + QString::number(c.mugQuantity);
    lines << QString();
    lines << "---Address---" << "Recipient Name:" + a.recipientName << "Country:" + a.country
          << "Address:" + a.address1 << a.address2 << "Town / City:" + a.townCity
          << "State / Province:" + a.stateProvince << "Zip / Postal Code:" + a.zipPostalCode;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace order
