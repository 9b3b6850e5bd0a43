/*
 * Shows the outcome of an update check as a fixed-size dialog: the program's own version and date
 * above the latest ones, a message and a link. The constructor fills in the program's side from
 * ProjectDir; the caller then supplies the latest date and version. SetLatestVersion also picks
 * the message and, for a differing version, the link caption.
 */
#include "output/CheckUpdateFormResultUnit.h"

#include "documents/Endpoints.h"
#include "documents/ProjectDir.h"
#include "output/WebLinks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* ValueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Versions and dates come from the server: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TCheckUpdateResultForm::TCheckUpdateResultForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("CheckUpdateResultForm");
    setWindowTitle("Check for Update");
    setFixedSize(562, 199);

    sLabelFX3 = ValueLabel(this, "sLabelFX3");
    sLabelFX5 = ValueLabel(this, "sLabelFX5");
    sLabelFX4 = ValueLabel(this, "sLabelFX4");
    sLabelFX6 = ValueLabel(this, "sLabelFX6");
    sLabel2 = ValueLabel(this, "sLabel2");
    // The message can be longer than the dialog is wide, and the fixed size cannot grow to fit it.
    sLabel2->setWordWrap(true);
    sWebLabel1 = new QLabel(this);
    sWebLabel1->setObjectName("sWebLabel1");
    sWebLabel1->setTextFormat(Qt::RichText);
    sWebLabel1->setCursor(Qt::PointingHandCursor);
    sBitBtn1 = new QPushButton("OK", this);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn1->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Current Version:", this), 0, 0);
    grid->addWidget(sLabelFX3, 0, 1);
    grid->addWidget(sLabelFX5, 0, 2);
    grid->addWidget(new QLabel("Lastest Version:", this), 1, 0);
    grid->addWidget(sLabelFX4, 1, 1);
    grid->addWidget(sLabelFX6, 1, 2);
    // The date column takes the spare width, which keeps the versions close to their captions.
    grid->setColumnStretch(2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sWebLabel1);
    bottom->addStretch();
    bottom->addWidget(sBitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(sLabel2);
    layout->addStretch();
    layout->addLayout(bottom);

    const TProjectDir& dir = ProjectDir();
    sLabelFX3->setText(dir.Version);
    sLabelFX5->setText(dir.BuildDate);
    SetLinkCaption("View Version History");

    connect(sWebLabel1, &QLabel::linkActivated, this, [this] { sWebLabel1Click(); });
    connect(sBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TCheckUpdateResultForm::SetLinkCaption(const QString& caption)
{
    linkCaption_ = caption;
    // The label is rich text, so the caption is escaped to keep characters such as < from being
    // read as markup. The href is only a marker: QLabel emits linkActivated for it, and the click
    // handler decides what opens.
    sWebLabel1->setText(QStringLiteral("<a href=\"history\">%1</a>").arg(caption.toHtmlEscaped()));
}

void TCheckUpdateResultForm::SetLatestDate(const QString& text)
{
    LatestDate = text;
    sLabelFX6->setText(text);
}

void TCheckUpdateResultForm::SetLatestVersion(const QString& text)
{
    LatestVersion = text;
    sLabelFX4->setText(text);
    // A plain text comparison with no ordering: with "2.0" running, both "2.1" and "1.9" count as
    // new. An equal text leaves the link caption set by the constructor.
    if (text != ProjectDir().Version) {
        sLabel2->setText("A new version is available.\nPlease go to the following link and download the latest version!");
        SetLinkCaption("View the New Version");
    } else {
        sLabel2->setText("You are running the latest version.");
    }
}

// Opens the same page whichever caption the link shows.
void TCheckUpdateResultForm::sWebLabel1Click() { OpenEndpointAddress(QLatin1String(endpoints::kVersionHistoryPage)); }
