/*
 * Shows a small frameless notice about a saved file and hides it once it has been left alone long
 * enough. Showing the window starts a tick count, the pointer entering stops the timer, and its
 * leaving starts the count afresh; the last tick or the close button hides the window. "Open File"
 * goes straight to ShellOpen, while "Open Folder" goes through the OpenFolder callback, which the
 * constructor sets to ShowFileInFolder. That function tries the desktop's file manager service
 * first and falls back to opening the folder.
 */
#include "output/OpenFileFormUnit.h"

#include "documents/ShellHelpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QSize kNoticeSize(337, 113);

// The bundled picture steps in when the lookup yields no icon, or an icon that cannot supply a
// pixmap.
QPixmap FileIcon(const QString& path)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(32, 32);
    if (pixmap.isNull())
        pixmap = QPixmap(QStringLiteral(":/pictures/output/file.png"));
    return pixmap;
}

} // namespace

void ShowFileInFolder(const QString& path)
{
    static const QString kService = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    // The service counts as present when it is running or when the bus can start it on demand. A
    // failed query yields false or an empty list, which leads to the fallback below.
    if (names && (names->isServiceRegistered(kService).value() ||
                  names->activatableServiceNames().value().contains(kService))) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           kService, QStringLiteral("ShowItems"));
        // The service expects URLs, so a relative path is made absolute first.
        call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
        // Sending queues the message without waiting for a reply, so the notice does not block.
        // True means the call was queued, not that a file manager showed anything.
        if (bus.send(call))
            return;
    }
    ShellOpen(QFileInfo(path).absolutePath());
}

TOpenFileForm::TOpenFileForm(QWidget* owner, const QString& path)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FilePath(path)
{
    setObjectName("OpenFileForm");
    setWindowTitle("Save Completed");
    // Together with the buttons' NoFocus policy this leaves the keyboard focus where the user was
    // working, both when the notice appears and when it is clicked.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kNoticeSize);
    OpenFolder = ShowFileInFolder;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName("sPanel1");
    panel->setFrameShape(QFrame::Box);
    outer->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 6, 6, 8);

    sLabel2 = new QLabel("Save Completed", panel);
    sLabel2->setObjectName("sLabel2");
    QFont bold = sLabel2->font();
    bold.setBold(true);
    sLabel2->setFont(bold);
    sSpeedButton2 = new QToolButton(panel);
    sSpeedButton2->setObjectName("sSpeedButton2");
    sSpeedButton2->setText(QStringLiteral("\u00D7"));
    sSpeedButton2->setAutoRaise(true);
    sSpeedButton2->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(sLabel2, 0, 0, 1, 2);
    grid->addWidget(sSpeedButton2, 0, 2, Qt::AlignRight | Qt::AlignTop);

    sSpeedButton1 = new QLabel(panel);
    sSpeedButton1->setObjectName("sSpeedButton1");
    sSpeedButton1->setFixedSize(32, 32);
    sSpeedButton1->setPixmap(FileIcon(path));
    sLabel1 = new QLabel(QFileInfo(path).fileName(), panel);
    sLabel1->setObjectName("sLabel1");
    sLabel1->setToolTip(path);
    grid->addWidget(sSpeedButton1, 1, 0);
    grid->addWidget(sLabel1, 1, 1, 1, 2);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    sButton1 = new QPushButton("Open File", panel);
    sButton1->setObjectName("sButton1");
    sButton2 = new QPushButton("Open Folder", panel);
    sButton2->setObjectName("sButton2");
    for (QPushButton* b : {sButton1, sButton2}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 2, 0, 1, 3);

    CloseTimer1 = new QTimer(this);
    CloseTimer1->setObjectName("CloseTimer1");
    CloseTimer1->setInterval(1000);
    connect(CloseTimer1, &QTimer::timeout, this, &TOpenFileForm::CloseTimer1Timer);
    connect(sButton1, &QPushButton::clicked, this, &TOpenFileForm::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TOpenFileForm::sButton2Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TOpenFileForm::sSpeedButton2Click);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed rectangle serves when no screen is reported. The size passed on is final already,
    // as setFixedSize ran above.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    move(NoticePosition(work, size()));
}

TOpenFileForm::~TOpenFileForm() = default;

// Adds width and height to the origin because QRect::right() and bottom() lie one pixel short of
// the edge. A 337 x 113 notice in a 1024 x 768 area at the origin goes to (681, 649).
QPoint TOpenFileForm::NoticePosition(const QRect& workArea, const QSize& size)
{
    return QPoint(workArea.x() + workArea.width() - size.width() - 6,
                  workArea.y() + workArea.height() - size.height() - 6);
}

// Resets the count on each show, so a notice that was hidden and is shown again gets its full
// time.
void TOpenFileForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CloseTimerTag = 0;
    CloseTimer1->start();
}

void TOpenFileForm::CloseTimer1Timer()
{
    ++CloseTimerTag;
    // Ticks one to five leave the notice up; the sixth passes the test, stops the timer and hides
    // it.
    if (CloseTimerTag > 5) {
        CloseTimer1->stop();
        hide();
    }
}

void TOpenFileForm::MouseEnter() { CloseTimer1->stop(); }

// Counting starts again from zero: a pointer that came after four ticks leaves six more to go, not
// two.
void TOpenFileForm::MouseLeave()
{
    CloseTimerTag = 0;
    CloseTimer1->start();
}

void TOpenFileForm::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TOpenFileForm::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}

void TOpenFileForm::sButton1Click() { ShellOpen(FilePath); }

void TOpenFileForm::sButton2Click()
{
    // Calling an empty std::function would throw, so clearing OpenFolder simply turns the button
    // off.
    if (OpenFolder)
        OpenFolder(FilePath);
}

void TOpenFileForm::sSpeedButton2Click()
{
    // Ends the count with the notice, so the timer does not go on ticking for a hidden window.
    CloseTimer1->stop();
    hide();
}
