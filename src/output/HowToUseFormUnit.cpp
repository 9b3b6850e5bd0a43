/*
 * Builds a fixed-size dialog with two tabs, a web view on a local HTML page and a scrolling page
 * with three shortcut tables. The constructor makes both pages and then navigates, so loading
 * starts before the dialog is shown. A page that asks for a new window reaches
 * BrowserView::createWindow, which makes a parentless view and records it in g_opened. That list
 * is shared by every dialog instance and holds guarded pointers, so a destroyed window reads as
 * null instead of dangling. PrepareWebEngine has to run before the application object exists.
 */
#include "output/HowToUseFormUnit.h"

#include "documents/ProjectDir.h"
#include "output/WebEngineSandbox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The windows that pages opened and that are still open.
std::vector<QPointer<QWebEngineView>> g_opened;

// A browser view whose pages may open windows of their own: each becomes a
// separate top-level window that goes when it is closed.
class BrowserView : public QWebEngineView {
public:
    explicit BrowserView(QWidget* parent) : QWebEngineView(parent) {}

protected:
    // The engine loads the requested page into the view returned here. The window type is ignored,
    // so a request for a tab or a dialog also gets a top-level window. Because the new view is a
    // BrowserView too, its pages can open further windows in the same way.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override
    {
        // Once per program: the windows still open when the program ends go
        // with it, before the browser engine is taken down.
        static const QMetaObject::Connection closeAtQuit =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
                // Deleting a view nulls its guarded pointer but leaves the vector's length alone,
                // so the loop stays valid. Entries of windows closed earlier are null, and
                // deleting null does nothing.
                for (QPointer<QWebEngineView>& view : g_opened)
                    delete view.data();
                g_opened.clear();
            });
        auto* view = new BrowserView(nullptr);
        // Closing the window destroys the view, which turns its entry in g_opened to null; the
        // entry itself stays until the list is cleared at quit.
        view->setAttribute(Qt::WA_DeleteOnClose);
        // Such a window outlives the how-to window but never the program:
        // closing the main window ends the program with these still open.
        view->setAttribute(Qt::WA_QuitOnClose, false);
        // Stands in until the page reports a title, which the connection below then copies to the
        // window.
        view->setWindowTitle("Grinvale");
        view->resize(900, 680);
        connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
        view->show();
        g_opened.push_back(view);
        return view;
    }
};

// Makes a read-only table owned by parent and fixes its size from its contents, so that the
// surrounding page does the scrolling rather than each table.
QTableWidget* KeyList(QWidget* parent, const char* name, const THowToUseForm::KeyTable& rows)
{
    auto* list = new QTableWidget(int(rows.size()), 2, parent);
    list->setObjectName(QLatin1String(name));
    list->setHorizontalHeaderLabels({"Event", "Shortcut Key"});
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setShowGrid(true);
    // Row height follows the font and has to be set before the total height is summed below: seven
    // rows of 18 pixels, for instance, add 126.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 3);
    list->setColumnWidth(0, 200);
    list->setColumnWidth(1, 200);
    for (int r = 0; r < int(rows.size()); ++r) {
        list->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(rows[std::size_t(r)].first)));
        list->setItem(r, 1, new QTableWidgetItem(QString::fromLatin1(rows[std::size_t(r)].second)));
    }
    // The two 200-pixel columns plus 4 pixels to spare, and the frame on both sides: a frame of 1
    // gives 406.
    list->setFixedWidth(404 + list->frameWidth() * 2);
    list->setFixedHeight(list->horizontalHeader()->height() + list->verticalHeader()->length() +
                         list->frameWidth() * 2);
    return list;
}

} // namespace

void THowToUseForm::PrepareWebEngine()
{
    PrepareWebEngineSandbox();
    // Qt reads this attribute while the application object is being constructed; set later, it
    // would not give the browser engine the shared contexts it needs.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. KeyList decodes the texts as Latin-1, so new rows must keep to that character set.
// The two functions below work alike.
const THowToUseForm::KeyTable& THowToUseForm::ProjectKeys()
{
    static const KeyTable rows{{"New Project", "Ctrl + N"},     {"Open Project", "Ctrl + O"},
                               {"Close Project", "Ctrl + W"},   {"Save Project as", "Ctrl + Shift + S"},
                               {"Save Project", "Ctrl + S"},    {"Print", "Ctrl + P"},
                               {"Exit", "Ctrl + Q"}};
    return rows;
}

const THowToUseForm::KeyTable& THowToUseForm::LayerKeys()
{
    static const KeyTable rows{{"Layer Delete", "Delete"},      {"Layer Rotate Left", "PgUp"},
                               {"Layer Rotate Right", "PgDn"},  {"Layer Zoom In", "Home or +"},
                               {"Layer Zoom Out", "End or -"},  {"Layer Up", "Up"},
                               {"Layer Down", "Down"},          {"Layer Left", "Left"},
                               {"Layer Right", "Right"}};
    return rows;
}

const THowToUseForm::KeyTable& THowToUseForm::ZoomKeys()
{
    static const KeyTable rows{
        {"Zoom In", "Ctrl + +"}, {"Zoom Out", "Ctrl + -"}, {"Zoom Fit", "Ctrl + 0"}, {"Preview", "Space"}};
    return rows;
}

THowToUseForm::THowToUseForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("HowToUseForm");
    setWindowTitle("How to use Grinvale");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(809, 563);

    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName("sPageControl1");
    sPageControl1->setTabPosition(QTabWidget::East);
    sPageControl1->setStyleSheet("QTabBar::tab { min-width: 90px; min-height: 50px; }");

    auto* video = new QWidget;
    video->setObjectName("VideoTutorialPage");
    auto* videoLayout = new QVBoxLayout(video);
    CppWebBrowser1 = new BrowserView(video);
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    CppWebBrowser1->setMinimumSize(665, 510);
    // Lets page scripts open windows without a user's click; those requests arrive in createWindow
    // as well.
    CppWebBrowser1->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // Keeps a page loaded from disk bound by the cross-origin rules towards remote addresses.
    CppWebBrowser1->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    videoLayout->addWidget(CppWebBrowser1);
    sPageControl1->addTab(video, "Video Tutorial");

    // The three tables one below the other; the page scrolls on a small font.
    auto* keys = new QWidget;
    keys->setObjectName("ShortcutKeyPage");
    auto* keysLayout = new QVBoxLayout(keys);
    keysLayout->setSpacing(2);
    keysLayout->setContentsMargins(6, 4, 6, 4);
    sListView1 = KeyList(keys, "sListView1", ProjectKeys());
    sListView2 = KeyList(keys, "sListView2", LayerKeys());
    sListView3 = KeyList(keys, "sListView3", ZoomKeys());
    keysLayout->addWidget(new QLabel("Project:", keys));
    keysLayout->addWidget(sListView1);
    keysLayout->addWidget(new QLabel("When the layer is selected:", keys));
    keysLayout->addWidget(sListView2);
    keysLayout->addWidget(new QLabel("Zoom:", keys));
    keysLayout->addWidget(sListView3);
    keysLayout->addStretch();
    auto* keysScroll = new QScrollArea;
    keysScroll->setObjectName("ShortcutKeyScroll");
    // The scroll area takes ownership of the page. The page's layout must already be in place at
    // this call, or its contents would not show.
    keysScroll->setWidget(keys);
    keysScroll->setWidgetResizable(true);
    keysScroll->setFrameShape(QFrame::NoFrame);
    sPageControl1->addTab(keysScroll, "Shortcut Key");

    sButton1 = new QPushButton("Close", this);
    sButton1->setObjectName("sButton1");
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(sButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sPageControl1);
    layout->addLayout(bottom);

    // Comes last because navigating uses CppWebBrowser1, which must exist by then.
    FormCreate();
}

THowToUseForm::~THowToUseForm() = default;

QString THowToUseForm::TutorialPagePath()
{
    return ProjectDir().AppDataDir + QStringLiteral("/HowToUse/how-to-use-grinvale.html");
}

void THowToUseForm::FormCreate() { Navigate(TutorialPagePath()); }

// An index outside the tabs is ignored and the current page stays: with two tabs, -1 and 2 change
// nothing.
void THowToUseForm::SelectPage(int index)
{
    if (index >= 0 && index < sPageControl1->count())
        sPageControl1->setCurrentIndex(index);
}

// Address is stored before the load begins and the load runs asynchronously, so it tells what was
// asked for, not whether the page arrived.
void THowToUseForm::Navigate(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    Address = url.toString();
    CppWebBrowser1->setUrl(url);
}

// Gives the windows opened from any instance of the dialog, not just this one. The pointers are
// not the caller's to delete and should not be kept, since a user can close a window at any time.
// Deletion on close is deferred to the event loop, so a window closed a moment ago may still be
// listed.
std::vector<QWebEngineView*> THowToUseForm::OpenedWindows() const
{
    std::vector<QWebEngineView*> views;
    for (const QPointer<QWebEngineView>& v : g_opened)
        if (v)
            views.push_back(v.data());
    return views;
}
