#include "editor/GrinvaleApplication.h"

#include "documents/Prompt.h"

#include <new>

GrinvaleApplication::GrinvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GrinvaleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        // The event counts as handled: nothing else acts on it half-way.
        return true;
    }
}

void GrinvaleApplication::ShowException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        text = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    try {
        ShowPrompt(text, QStringLiteral("Grinvale"), PromptIcon::Error);
    } catch (...) {
        // Nothing more can be told; the program runs on.
    }
}
