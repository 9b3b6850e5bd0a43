#pragma once
// One activation of a command at a time. A second activation while the first
// is being served (from the modal window it shows, such as Ctrl+P inside the
// print preview) is dropped, and so is one that comes within the double-click
// interval after it ended: the second click of a double click, which waited
// in the queue while the first was served or came right after it.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>

#include <functional>

class CommandGate {
public:
    // A monotonic clock in milliseconds; tests replace it.
    std::function<qint64()> NowMs = [] {
        static const QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };

    // True while an activation would be dropped.
    bool Closed() const
    {
        return busy_ || (endedMs_ >= 0 && NowMs() - endedMs_ < QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    // Runs action unless the gate is closed.
    template <class Action> void Run(Action&& action)
    {
        if (Closed())
            return;
        busy_ = true;
        struct Leave {
            CommandGate* gate;
            ~Leave()
            {
                gate->busy_ = false;
                gate->endedMs_ = gate->NowMs();
            }
        } leave{this};
        action();
    }

private:
    bool busy_ = false;
    qint64 endedMs_ = -1;
};
