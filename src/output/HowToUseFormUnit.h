#pragma once
// THowToUseForm ("How to use Grinvale"): the tutorial page in an embedded
// browser and the tables of shortcut keys, on two pages. The tutorial is
// loaded when the window is made, whichever page is shown first. A link that
// asks for a new window opens one.

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QPushButton;
class QTabWidget;
class QTableWidget;
class QWebEngineView;

class THowToUseForm : public QDialog {
    Q_OBJECT
public:
    explicit THowToUseForm(QWidget* owner = nullptr);
    ~THowToUseForm() override;

    QTabWidget* sPageControl1 = nullptr;
    QWebEngineView* CppWebBrowser1 = nullptr;
    QTableWidget* sListView1 = nullptr; // "Project:"
    QTableWidget* sListView2 = nullptr; // "When the layer is selected:"
    QTableWidget* sListView3 = nullptr; // "Zoom:"
    QPushButton* sButton1 = nullptr;    // "Close"

    // The address last navigated to; empty before.
    QString Address;

    // 0 the tutorial page, 1 the shortcut keys.
    void SelectPage(int index);
    // Shows the local page at path.
    void Navigate(const QString& path);
    // The tutorial page's path in the application-data folder.
    static QString TutorialPagePath();

    using KeyTable = std::vector<std::pair<const char*, const char*>>;
    static const KeyTable& ProjectKeys();
    static const KeyTable& LayerKeys();
    static const KeyTable& ZoomKeys();

    // Windows opened by the pages' links, while they are open.
    std::vector<QWebEngineView*> OpenedWindows() const;

    // To be called before the application object is made: the browser's
    // settings that must be in place before it starts. Chromium's sandbox
    // refuses to run as root, so it is switched off then.
    static void PrepareWebEngine();

private:
    void FormCreate();
};
