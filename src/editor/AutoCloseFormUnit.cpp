/*
 * Builds a frameless tool window with a small close button and hides it when the button is clicked
 * or activation goes elsewhere. Both ways end in sSpeedButton1Click, and hidden is emitted from
 * hideEvent, so a hide asked for by other code is reported as well.
 */
#include "editor/AutoCloseFormUnit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

TAutoCloseForm::TAutoCloseForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("AutoCloseForm");
    setWindowTitle("AutoCloseForm");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet("TAutoCloseForm { background: white; }");

    sPanel1 = new QFrame(this);
    sPanel1->setObjectName("sPanel1");
    sPanel1->setStyleSheet("#sPanel1 { background: white; border: none; }"
                           "#sPanel1 QToolButton { color: #23324a; font-weight: bold; }");
    auto* layout = new QHBoxLayout(sPanel1);
    layout->setContentsMargins(0, 0, 0, 0);
    sSpeedButton1 = new QToolButton(sPanel1);
    sSpeedButton1->setObjectName("sSpeedButton1");
    sSpeedButton1->setText("X");
    sSpeedButton1->setAutoRaise(true);
    sSpeedButton1->setFixedSize(20, 20);
    sSpeedButton1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(sSpeedButton1);
    sPanel1->adjustSize();
    connect(sSpeedButton1, &QToolButton::clicked, this, &TAutoCloseForm::sSpeedButton1Click);
}

void TAutoCloseForm::FormShow()
{
    // Uses the width at the time of showing: a 300 wide window and a 20 wide panel give x = 300 -
    // 20 - 10 = 270.
    sPanel1->adjustSize();
    sPanel1->move(width() - sPanel1->width() - 10, 10);
    // Child widgets added after the constructor stack above the panel and could cover the button.
    sPanel1->raise();
}

void TAutoCloseForm::sSpeedButton1Click() { hide(); }

void TAutoCloseForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TAutoCloseForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void TAutoCloseForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Gaining activation sends this event too, hence the test for the window no longer being
    // active.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        sSpeedButton1Click();
}
