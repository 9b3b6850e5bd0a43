#pragma once
// Escape that closes a window when the key comes up. Only an Escape that went
// down in the window counts: a message box over it closes on the press, and
// the release that follows reaches the window below, which must stay open.

#include <QKeyEvent>

class EscapeRelease {
public:
    // From keyPressEvent: true when the event is Escape, which is taken.
    bool TakePress(QKeyEvent* event)
    {
        if (event->key() != Qt::Key_Escape)
            return false;
        down_ = true;
        event->accept();
        return true;
    }
    // From keyReleaseEvent: true when the event is Escape, which is taken;
    // close tells whether it went down here, so that the window closes.
    bool TakeRelease(QKeyEvent* event, bool& close)
    {
        close = false;
        if (event->key() != Qt::Key_Escape)
            return false;
        event->accept();
        if (!event->isAutoRepeat()) {
            close = down_;
            down_ = false;
        }
        return true;
    }
    // A window shown again starts with no Escape down.
    void Forget() { down_ = false; }

private:
    bool down_ = false;
};
