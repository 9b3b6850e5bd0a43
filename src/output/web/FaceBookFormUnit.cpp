#include "output/web/FaceBookFormUnit.h"

#include "output/UploadPage.h"
#include "output/WebEngineSandbox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>


namespace {

void RunFaceBookForm(QWidget* owner, const QString& appDataDir)
{
    TFaceBookForm form(owner, appDataDir);
    form.exec();
}

// Registered when the program starts, before any page is made.
const bool kRegistered = [] {
    PrepareWebEngineSandbox();
    SetFaceBookFormRunner(RunFaceBookForm);
    return true;
}();

} // namespace

TFaceBookForm::TFaceBookForm(QWidget* owner, const QString& appDataDir) : QDialog(owner), AppDataDir(appDataDir)
{
    setObjectName("FaceBookForm");
    setWindowTitle("Upload Photo to Facebook");
    setFixedSize(813, 608);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFixedSize(800, 546);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    CppWebBrowser1 = new QWebEngineView(Panel);
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    // The page is ours and local; it reaches the service it talks to and
    // reads the picture beside it.
    QWebEngineSettings* settings = CppWebBrowser1->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    panelLayout->addWidget(CppWebBrowser1);
    outer->addWidget(Panel, 0, Qt::AlignHCenter);
    // The browser starts on a blank page now, which gives it its drawing
    // surface before the window is made. Made later, when the window first
    // shows, that surface has Qt make the window afresh: the new one forgets
    // its place and that it is modal, and when it is opened from another
    // dialog it takes no input at all.
    CppWebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));

    sBitBtn3 = new QPushButton("Start", Panel);
    sBitBtn3->setObjectName("sBitBtn3");
    sBitBtn3->setMinimumSize(120, 40);
    sBitBtn3->adjustSize();
    sBitBtn3->raise();

    auto* bottom = new QHBoxLayout();
    sBitBtn2 = new QPushButton(QIcon(":/pictures/output/restart.png"), "Restart", this);
    sBitBtn2->setObjectName("sBitBtn2");
    sBitBtn1 = new QPushButton("Close", this);
    sBitBtn1->setObjectName("sBitBtn1");
    for (QPushButton* b : {sBitBtn1, sBitBtn2, sBitBtn3})
        b->setAutoDefault(false);
    bottom->addWidget(sBitBtn2);
    bottom->addStretch(1);
    bottom->addWidget(sBitBtn1);
    outer->addLayout(bottom);

    connect(sBitBtn3, &QPushButton::clicked, this, &TFaceBookForm::sBitBtn2Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &TFaceBookForm::sBitBtn2Click);
    connect(sBitBtn1, &QPushButton::clicked, this, [this] { done(1); });
}

TFaceBookForm::~TFaceBookForm() = default;

void TFaceBookForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // "Start" sits in the middle of the browser.
    sBitBtn3->move((Panel->width() - sBitBtn3->width()) / 2, (Panel->height() - sBitBtn3->height()) / 2);
}

void TFaceBookForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not over whichever window opened it.
    if (!event->spontaneous() && screen())
        move(screen()->availableGeometry().center() - rect().center());
}

void TFaceBookForm::Navigate(const QString& address) { CppWebBrowser1->load(QUrl::fromLocalFile(address)); }

void TFaceBookForm::sBitBtn2Click()
{
    sBitBtn3->hide();
    Navigate(UploadPagePath(AppDataDir));
}

// Escape closes the window when it comes up, and only when it went down here.
void TFaceBookForm::keyPressEvent(QKeyEvent* event)
{
    if (!escape_.TakePress(event))
        QDialog::keyPressEvent(event);
}

void TFaceBookForm::keyReleaseEvent(QKeyEvent* event)
{
    bool close = false;
    if (!escape_.TakeRelease(event, close)) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    if (close)
        reject();
}
