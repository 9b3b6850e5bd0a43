#pragma once
// TAutoCloseForm: the small borderless pop-up that hosts the colour form
// under the main window's Color button. It hides itself when its "X" is
// clicked or when it stops being the active window (a click anywhere else);
// a hidden pop-up stays with its owner until the owner goes.

#include <QWidget>

class QFrame;
class QToolButton;

class TAutoCloseForm : public QWidget {
    Q_OBJECT
public:
    explicit TAutoCloseForm(QWidget* owner = nullptr);

    QFrame* sPanel1 = nullptr;            // holds the close button
    QToolButton* sSpeedButton1 = nullptr; // "X"

    // Puts sPanel1 10 pixels from the top and the right edge, in front.
    void FormShow();
    // "X", and the pop-up's deactivation: hides the pop-up.
    void sSpeedButton1Click();

signals:
    // The pop-up was hidden (it cannot be operated until shown again).
    void hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
};
