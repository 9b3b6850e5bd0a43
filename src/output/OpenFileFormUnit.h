#pragma once
// TOpenFileForm: the "Save Completed" notice. It comes up at the bottom
// right of the work area after a picture has been saved, shows the file's
// icon and name, offers "Open File" and "Open Folder", and hides itself
// after six ticks of its one-second timer unless the pointer rests on it.
// It never takes the focus or blocks; a hidden notice lives on until its
// owner goes.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

class TOpenFileForm : public QWidget {
    Q_OBJECT
public:
    TOpenFileForm(QWidget* owner, const QString& path);
    ~TOpenFileForm() override;

    QString FilePath;
    QLabel* sLabel2 = nullptr;          // "Save Completed"
    QLabel* sSpeedButton1 = nullptr;    // the file's icon
    QLabel* sLabel1 = nullptr;          // the file name
    QPushButton* sButton1 = nullptr;    // "Open File"
    QPushButton* sButton2 = nullptr;    // "Open Folder"
    QToolButton* sSpeedButton2 = nullptr; // close
    QTimer* CloseTimer1 = nullptr;      // 1000 ms
    int CloseTimerTag = 0;              // ticks since the count started

    // Shows the saved file in the file manager (replaceable for tests).
    std::function<void(const QString& path)> OpenFolder;

    void CloseTimer1Timer();
    void sButton1Click();
    void sButton2Click();
    void sSpeedButton2Click();
    // The pointer entered or left the notice.
    void MouseEnter();
    void MouseLeave();

    // Where a notice of size goes in workArea: 6 pixels in from its bottom
    // right corner.
    static QPoint NoticePosition(const QRect& workArea, const QSize& size);

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// Opens the folder of path in the file manager with the file selected
// where the file manager can do that (the desktop's FileManager1 service),
// else opens the folder. Failures are silent.
void ShowFileInFolder(const QString& path);
