#pragma once
// Message boxes go through one replaceable prompter so that tests can script
// the answers and nothing ever blocks without a user. The GUI installs the
// message-box prompter at start-up; until then (and in tools without a GUI)
// the console prompter writes the text to stderr and gives the default answer.
//
// Prompts are shown on the GUI thread only. Code on a worker thread posts a
// notice with PostNotice(); it is shown on the GUI thread later.

#include <QString>

enum class PromptIcon { None, Information, Warning, Error, Question };
// YesNoDefaultNo: Yes and No with No the default button, for a question
// whose Yes costs the user something.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows text with caption and returns the answer.
    virtual PromptAnswer Ask(const QString& text, const QString& caption, PromptIcon icon,
                             PromptButtons buttons) = 0;
};

// The prompter in use (never null).
Prompter& CurrentPrompter();
// Installs p (not owned); nullptr restores the console prompter.
void SetPrompter(Prompter* p);

// Shortcut for CurrentPrompter().Ask(...).
PromptAnswer ShowPrompt(const QString& text, const QString& caption = QString(),
                        PromptIcon icon = PromptIcon::Information, PromptButtons buttons = PromptButtons::Ok);

// Thread-safe: shows the message on the GUI thread through the current
// prompter, queued behind what the GUI thread is doing. Without a running
// application object it is shown at once.
void PostNotice(const QString& text, const QString& caption, PromptIcon icon = PromptIcon::Information);
// Thread-safe: on the GUI thread (or without an application object) the
// message is shown at once, before the caller goes on; from any other thread
// it is queued for the GUI thread as PostNotice does.
void ShowNotice(const QString& text, const QString& caption, PromptIcon icon = PromptIcon::Information);

// While one lives, ShowPrompt, ShowNotice and PostNotice called on the same
// thread show nothing (ShowPrompt gives the answer of a prompt left unanswered: Ok, or
// Cancel / No). For work that must fail without a word, such as the hover
// preview of a library picture.
class QuietPrompts {
public:
    QuietPrompts();
    ~QuietPrompts();
    QuietPrompts(const QuietPrompts&) = delete;
    QuietPrompts& operator=(const QuietPrompts&) = delete;

private:
    bool previous_;
};

// A prompter for tests: records every prompt and answers from a script
// (the default answer when the script is used up: Ok, or Cancel for
// Yes/No/Cancel questions).
#include <QList>
#include <deque>

class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString text, caption;
        PromptIcon icon;
        PromptButtons buttons;
    };
    std::deque<PromptAnswer> answers;
    QList<Shown> shown;

    PromptAnswer Ask(const QString& text, const QString& caption, PromptIcon icon, PromptButtons buttons) override;
};

// Installs a prompter for the lifetime of the guard and restores the previous one.
class PrompterGuard {
public:
    explicit PrompterGuard(Prompter* p);
    ~PrompterGuard();
    PrompterGuard(const PrompterGuard&) = delete;
    PrompterGuard& operator=(const PrompterGuard&) = delete;

private:
    Prompter* previous_;
};
