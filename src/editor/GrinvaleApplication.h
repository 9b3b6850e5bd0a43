#pragma once
// The program's application object. An exception thrown out of an event
// handler (a slot, a timer, an event of any widget) is caught here, where
// every event passes: its message is shown and the program runs on, so a
// fault in one command never ends the program without the save question.

#include <QApplication>

#include <exception>

class GrinvaleApplication : public QApplication {
    Q_OBJECT
public:
    GrinvaleApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a caught exception in the error message box, captioned with the
    // program's title: the exception's message, "Out of memory" for a failed
    // allocation, an empty message for anything that is not a std::exception.
    static void ShowException(std::exception_ptr error);
};
