/*
 * Routes each message to one process-wide prompter, which starts as the console one and can be
 * swapped at run time. ShowPrompt asks it directly; PostNotice queues a ShowPrompt call for the
 * application's thread, and ShowNotice picks between the two by thread. A per-thread quiet flag is
 * tested before the prompter is reached.
 */
#include "documents/Prompt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

class ConsolePrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& text, const QString& caption, PromptIcon, PromptButtons buttons) override;
};

ConsolePrompter g_console;
std::atomic<Prompter*> g_prompter{&g_console};
thread_local bool t_quiet = false;

PromptAnswer UnansweredAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::OkCancel: return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoDefaultNo: return PromptAnswer::No;
    case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
}

PromptAnswer ConsolePrompter::Ask(const QString& text, const QString& caption, PromptIcon, PromptButtons buttons)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return UnansweredAnswer(buttons);
}

} // namespace

Prompter& CurrentPrompter() { return *g_prompter.load(); }

void SetPrompter(Prompter* p) { g_prompter.store(p ? p : &g_console); }

PromptAnswer ShowPrompt(const QString& text, const QString& caption, PromptIcon icon, PromptButtons buttons)
{
    if (t_quiet)
        return UnansweredAnswer(buttons);
    return CurrentPrompter().Ask(text, caption, icon, buttons);
}

void PostNotice(const QString& text, const QString& caption, PromptIcon icon)
{
    // The flag must be read here, on the caller's thread: the queued call runs on the
    // application's thread, which has a flag of its own.
    if (t_quiet)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ShowPrompt(text, caption, icon, PromptButtons::Ok);
        return;
    }
    // The strings are captured by value because the caller's references may be gone when the call
    // runs.
    QMetaObject::invokeMethod(
        app, [text, caption, icon] { ShowPrompt(text, caption, icon, PromptButtons::Ok); }, Qt::QueuedConnection);
}

void ShowNotice(const QString& text, const QString& caption, PromptIcon icon)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        ShowPrompt(text, caption, icon, PromptButtons::Ok);
        return;
    }
    PostNotice(text, caption, icon);
}

PromptAnswer ScriptedPrompter::Ask(const QString& text, const QString& caption, PromptIcon icon,
                                   PromptButtons buttons)
{
    // Recorded before an answer is chosen, so prompts beyond the end of the script are listed too.
    shown.append({text, caption, icon, buttons});
    if (!answers.empty()) {
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == PromptButtons::YesNoCancel ? PromptAnswer::Cancel : PromptAnswer::Ok;
}

PrompterGuard::PrompterGuard(Prompter* p) : previous_(&CurrentPrompter()) { SetPrompter(p); }

// Nested guards must end in reverse order, or an older prompter is put back too early.
PrompterGuard::~PrompterGuard() { SetPrompter(previous_); }

// Keeping the earlier value lets these objects nest: the end of an inner one leaves the thread
// quiet.
QuietPrompts::QuietPrompts() : previous_(t_quiet) { t_quiet = true; }

QuietPrompts::~QuietPrompts() { t_quiet = previous_; }
