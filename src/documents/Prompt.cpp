#include "documents/Prompt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

class ConsolePrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& text, const QString& caption, PromptIcon, PromptButtons buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel: return PromptAnswer::Cancel;
        case PromptButtons::YesNo: return PromptAnswer::No;
        case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
        }
        return PromptAnswer::Cancel;
    }
};

ConsolePrompter g_console;
std::atomic<Prompter*> g_prompter{&g_console};

} // namespace

Prompter& CurrentPrompter() { return *g_prompter.load(); }

void SetPrompter(Prompter* p) { g_prompter.store(p ? p : &g_console); }

PromptAnswer ShowPrompt(const QString& text, const QString& caption, PromptIcon icon, PromptButtons buttons)
{
    return CurrentPrompter().Ask(text, caption, icon, buttons);
}

void PostNotice(const QString& text, const QString& caption, PromptIcon icon)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ShowPrompt(text, caption, icon, PromptButtons::Ok);
        return;
    }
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
    shown.append({text, caption, icon, buttons});
    if (!answers.empty()) {
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == PromptButtons::YesNoCancel ? PromptAnswer::Cancel : PromptAnswer::Ok;
}

PrompterGuard::PrompterGuard(Prompter* p) : previous_(&CurrentPrompter()) { SetPrompter(p); }

PrompterGuard::~PrompterGuard() { SetPrompter(previous_); }
