#pragma once
// Shared helpers of the editor tests: a main window started on temporary
// folders, a composition built straight into its stacks, and pointer events
// with explicit button states.

#include "documents/LayerRender.h"
#include "documents/PhotoData.h"
#include "views/LayerView.h"
#include "editor/HandleImage.h"
#include "editor/Unit1.h"

#include <QFrame>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace editortest {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void Press(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
inline void Drag(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
inline void Hover(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
inline void Release(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }

// Drags size handle n of the main window by (dx, dy) view pixels: press at
// its centre, one move, release.
inline void DragHandle(TForm1& f, int n, int dx, int dy)
{
    HandleImage* h = f.DotImage[n];
    const QPoint grab(6, 6);
    Press(h, grab);
    Drag(h, grab + QPoint(dx, dy));
    Release(h, grab + QPoint(dx, dy));
}

// The top-level window a shown dialog stands over, as the window system is
// told (its transient parent); null when none.
inline QWidget* ShownOver(const QWidget& dialog)
{
    const QWindow* over = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (over && w->windowHandle() == over)
            return w;
    return nullptr;
}

// Start-up values that keep a test inside its own temporary folder.
inline TForm1Startup TestStartup(const QTemporaryDir& dir)
{
    TForm1Startup s;
    s.programPath = dir.path() + "/grinvale";
    s.documentsRoot = dir.path() + "/documents";
    s.appDataRoot = dir.path() + "/appdata";
    s.settingsFile = dir.path() + "/config/Grinvale.conf";
    s.clock = [] { return QDateTime(QDate(2014, 9, 15), QTime(8, 5, 3, 42)); };
    return s;
}

// An opaque layer of one colour.
inline imaging::Layer Solid(int w, int h, std::uint32_t colour)
{
    imaging::Layer l;
    l.reset(w, h, colour, 255);
    return l;
}

// A main window started on temporary folders and shown off screen.
struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    // adjust changes the start-up folders before the window is made.
    explicit Editor(const std::function<void(TForm1Startup&)>& adjust = {})
    {
        TForm1Startup startup = TestStartup(dir);
        if (adjust)
            adjust(startup);
        form = std::make_unique<TForm1>(startup);
        form->LeftButtonDown = [] { return true; };
        // Every reading of the command clock is a second later, so commands
        // run one after the other are never taken for a double click; a test
        // holds the clock still to make one.
        for (CommandGate* gate : {&form->MailGate, &form->PreviewGate, &form->PrintGate})
            gate->NowMs = [this] { return clockStill ? nowMs : (nowMs += 1000); };
        form->show();
        QApplication::processEvents();
    }
    qint64 nowMs = 0;
    bool clockStill = false;

    LayerView* view() const { return form->ImagePan; }
    imaging::LayerStack& display() const { return form->ImagePan->layers(); }

    // Puts a record's layer into every stack at index i (appending when i is
    // the count) and renders it into the display at (x, y).
    void PutLayer(int i, const imaging::Layer& picture, PhotoData record, int x, int y)
    {
        TForm1& f = *form;
        imaging::Layer mask = picture;
        mask.alpha.fill(255);
        for (imaging::LayerStack* s : {f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get(), &display()}) {
            if (i == s->count())
                s->append();
            (*s)[i] = (s == f.ViewOriginals.get()) ? picture : mask;
        }
        if (i == int(f.Layers.size()))
            f.Layers.push_back(record);
        else
            f.Layers[std::size_t(i)] = record;
        ApplyLayerMaskCrop(f.ViewOriginals->at(i), f.ViewFeathered->at(i), record, f.ViewWork->at(0));
        ApplyLayerAdjustments(f.ViewWork->at(0), record, display()[i]);
        display()[i].fitDisplayToBitmap();
        display()[i].posX = x;
        display()[i].posY = y;
    }

    static PhotoData Record(int w, int h)
    {
        PhotoData r = DefaultPhotoData();
        r.Width = w;
        r.Height = h;
        r.Aspect = double(w) / h;
        r.CropRect = PixelBox{0, 0, w - 1, h - 1};
        return r;
    }

    // A template of tw x th (layers 0 and 2), a face slot (layer 1) and one
    // photo per size given (layers 3 and up, placed at photoPos), shown at
    // 100 %, with the last photo selected.
    void LoadComposition(int tw, int th, std::vector<QSize> photos = {}, QPoint photoPos = QPoint(40, 30))
    {
        TForm1& f = *form;
        const imaging::Layer templ = Solid(tw, th, imaging::MakePixel(200, 180, 120));
        PutLayer(0, templ, Record(tw, th), 0, 0);
        PutLayer(1, Solid(60, 80, imaging::MakePixel(250, 200, 170)), Record(60, 80), 0, 0);
        PutLayer(2, templ, Record(tw, th), 0, 0);
        for (int k = 0; k < 3; ++k)
            display()[k].locked = true;
        int i = 3;
        for (QSize s : photos)
            PutLayer(i++, Solid(s.width(), s.height(), imaging::MakePixel(40, 90, 200)), Record(s.width(), s.height()),
                     photoPos.x(), photoPos.y());
        view()->invalidate();
        f.UpdateMenuState();
        view()->setZoom(100);
        view()->setScroll(0, 0);
        f.SelectLayer(display().count() - 1);
        QApplication::processEvents();
    }

    // The widget position of a picture point.
    QPoint ViewPoint(int x, int y) const { return QPoint(view()->xBmp2Scr(x), view()->yBmp2Scr(y)); }
};

} // namespace editortest
