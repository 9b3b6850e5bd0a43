#pragma once
// TFaceBookForm: the photo upload dialog. It shows our local upload page
// (which takes "upload.jpg" from its own folder) in an embedded browser once
// the user presses "Start"; "Restart" loads the page afresh. What the page
// does with the picture is the page's own work.

#include "documents/EscapeRelease.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QWebEngineView;
class QFrame;

class TFaceBookForm : public QDialog {
    Q_OBJECT
public:
    TFaceBookForm(QWidget* owner, const QString& appDataDir);
    ~TFaceBookForm() override;

    QFrame* Panel = nullptr;
    QWebEngineView* CppWebBrowser1 = nullptr;
    QPushButton* sBitBtn3 = nullptr; // "Start"
    QPushButton* sBitBtn2 = nullptr; // "Restart"
    QPushButton* sBitBtn1 = nullptr; // "Close"
    QString AppDataDir;

    void Navigate(const QString& address);
    void sBitBtn2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    EscapeRelease escape_;
};

