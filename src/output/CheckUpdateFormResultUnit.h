#pragma once
// TCheckUpdateResultForm ("Check for Update"): the program's version and
// date beside the latest ones from the server, a message, and the link to
// the version-history page (the VersionHistoryPage setting).

#include <QDialog>

class QLabel;
class QPushButton;

class TCheckUpdateResultForm : public QDialog {
    Q_OBJECT
public:
    explicit TCheckUpdateResultForm(QWidget* owner = nullptr);

    QLabel* sLabelFX3 = nullptr; // current version
    QLabel* sLabelFX5 = nullptr; // current date
    QLabel* sLabelFX4 = nullptr; // latest version
    QLabel* sLabelFX6 = nullptr; // latest date
    QLabel* sLabel2 = nullptr;   // the message
    QLabel* sWebLabel1 = nullptr;
    QPushButton* sBitBtn1 = nullptr; // "OK"

    QString LatestVersion;
    QString LatestDate;

    void SetLatestDate(const QString& text);
    // Shows text and says whether it is a new version (any difference from
    // the program's own version text counts).
    void SetLatestVersion(const QString& text);
    QString LinkCaption() const { return linkCaption_; }
    // The link: the version-history page with the desktop's browser.
    void sWebLabel1Click();

private:
    void SetLinkCaption(const QString& caption);
    QString linkCaption_;
};
